#pragma once

// SetlistPauseSheet: edits a break (its text and its length in minutes) or
// a stage note (its text). Completes with the changed entry on Save, none
// when cancelled or dismissed; stores nothing itself. Main thread only.

#include <optional>

#include <gtkmm/box.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace bramet {

class AppLocalizations;
class DurationStepper;
class LabeledTextField;

class SetlistPauseSheet : public Gtk::Box {
public:
    static Pending<std::optional<SetlistItem>> show(SheetHost& sheets, const AppLocalizations& l10n,
                                                    SetlistItem item);

    SetlistPauseSheet(const AppLocalizations& l10n, SetlistItem item, SheetRef<SetlistItem> sheet);

    int minutes() const { return _minutes; }
    // The entry Save would give.
    SetlistItem edited() const;

private:
    void refreshStepper();

    const AppLocalizations& _l10n;
    SetlistItem _item;
    SheetRef<SetlistItem> _sheet;
    int _minutes = 15;
    LabeledTextField* _label = nullptr;
    DurationStepper* _stepper = nullptr;
};

}  // namespace bramet
