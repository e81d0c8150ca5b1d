#pragma once

// KeySelectionBottomSheet: picks a song's key on a grid of the twelve roots,
// major or minor, spelled with sharps or flats, named in the app's chord
// notation (German shown in letters), and can propose the key the song's
// chords suggest. Stores nothing. Main thread only.
//
//   KeySelectionBottomSheet::show(deps, "Bbm", text).then(*this, [](auto key) {
//       if (key) field.set_text(*key);   // "" means Remove
//   });

#include <array>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include "features/songs/presentation/key_badge.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/songs/presentation/fields/field_sheet_deps.hpp"
#include "features/songs/presentation/fields/field_sheet_values.hpp"

namespace bramet {

class KeyTile;

class KeySelectionBottomSheet : public Gtk::Box {
public:
    // Completes with none when dismissed, "" for Remove, else the key.
    static Pending<std::optional<std::string>> show(FieldSheetDeps deps, const std::string& givenKey,
                                                    const std::string& songText);

    KeySelectionBottomSheet(FieldSheetDeps deps, SheetRef<std::string> sheet, const std::string& givenKey,
                            std::string songText);

    const KeySelection& selection() const { return _selection; }
    std::string resultKey() const;
    // The key the header's badge shows, empty while it is hidden.
    std::string badgeText() const;

private:
    void buildGrid(Gtk::Box& body);
    void buildSegments(Gtk::Box& body);
    void select(int root);
    void detectKey();
    void refresh();
    void apply();
    ChordNotation notation() const;

    FieldSheetDeps _deps;
    SheetRef<std::string> _sheet;
    std::string _songText;
    KeySelection _selection;
    bool _refreshing = false;
    Gtk::Label* _badge = nullptr;      // without a theme holder
    KeyBadge* _keyBadge = nullptr;     // with one
    Gtk::Box* _badgeHolder = nullptr;
    std::array<KeyTile*, 12> _tiles{};
    Gtk::RadioButton* _major = nullptr;
    Gtk::RadioButton* _minor = nullptr;
    Gtk::RadioButton* _sharps = nullptr;
    Gtk::RadioButton* _flats = nullptr;
    Gtk::Button* _remove = nullptr;
    Gtk::Button* _apply = nullptr;
    Subscriptions _connections;
};

}  // namespace bramet
