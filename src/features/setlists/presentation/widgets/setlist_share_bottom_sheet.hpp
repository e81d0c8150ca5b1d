#pragma once

// SetlistShareBottomSheet: "Share setlist": the booklet print, the ChordPro
// zip, the lyrics to the clipboard and the Bramet transfer file, as action
// cards ("setlist_share_print", "setlist_share_chordpro",
// "setlist_share_lyrics", "setlist_share_bramet"). They work on the entries
// as the screen showed them; the two files are written on a worker while
// the sheet shows a spinner and every card waits, then handed to save-as.
// Print and copy close the sheet at once. Failures end as an "Error: " snack
// bar. Main thread only.
//
//   SetlistShareBottomSheet::show(scope, shownItems, setlist);

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace Gtk {
class Spinner;
}

namespace bramet {

class BrametBottomSheetActionCard;

class SetlistShareBottomSheet : public Gtk::Box {
public:
    // Opens the sheet and returns at once; completes when it closes.
    static Pending<std::optional<bool>> show(ProviderScope& scope, std::vector<SetlistItem> items, Setlist setlist);

    SetlistShareBottomSheet(ProviderScope& scope, SheetRef<bool> sheet, std::vector<SetlistItem> items,
                            Setlist setlist);
    ~SetlistShareBottomSheet() override;

    bool busy() const { return _busy; }
    // Some song has ChordPro text / something can be printed (text, or a PDF on this machine).
    bool hasChordPro() const;
    bool hasPrintable() const;

    void openPrint();
    void shareChordPro();
    void copyLyrics();
    void shareBrametFile();

private:
    void setBusy(bool busy);

    ProviderScope& _scope;
    SheetRef<bool> _sheet;
    std::vector<SetlistItem> _items;
    Setlist _setlist;
    bool _busy = false;
    std::vector<std::pair<BrametBottomSheetActionCard*, bool>> _cards;  // card, enabled when idle
    Gtk::Spinner* _spinner = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
