#pragma once

// One entry of a playlist on the import screen: its cover placeholder with a
// check or no-entry mark, the song, its artist and type with a note for
// entries that are in the library, cannot be imported or failed, and its
// status at the end. Tapping it (or Space) toggles its choice while the list
// is editable. `show` changes only what differs, so a status change repaints
// one tile. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/eventbox.h>

#include "core/theme/theme_providers.hpp"
#include "features/ug_import/domain/parsers/ug_page_data.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_state.hpp"

namespace Gtk {
class Box;
class Image;
class Label;
class Stack;
}  // namespace Gtk

namespace bramet {

class AppMessages;
class CoverCache;

class UgPlaylistEntryTile : public Gtk::EventBox {
public:
    struct Look {
        UgPlaylistItemStatus status = UgPlaylistItemStatus::waiting;
        bool selected = false;
        bool editable = false;
        bool operator==(const Look&) const = default;
    };

    UgPlaylistEntryTile(const AppMessages& messages, CoverCache* covers, ThemeDataHolder* theme,
                        const UGPlaylistEntry& entry, std::function<void()> onToggle);

    void show(Look look);
    const Look& look() const { return *_look; }

private:
    bool tappable() const;

    const AppMessages& _messages;
    UGPlaylistEntry _entry;
    std::function<void()> _onToggle;
    std::optional<Look> _look;
    Gtk::Box* _mark = nullptr;
    Gtk::Image* _markIcon = nullptr;
    Gtk::Label* _subtitle = nullptr;
    Gtk::Stack* _trailing = nullptr;
};

}  // namespace bramet
