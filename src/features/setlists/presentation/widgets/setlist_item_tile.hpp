#pragma once

// SetlistItemTile: one entry of a setlist's list: a song (cover, bold title,
// artist, length and its own key or capo), a song whose version is gone (a
// warning row), or a break or stage note (a small rounded card). Every kind
// carries a drag handle for its list; what a tap and a long press do is the
// list's. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/eventbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>

#include "core/providers/provider_scope.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace bramet {

class AppLocalizations;

// "Artist · 3:45 - +2 - Capo: 3": the details line of a song entry.
std::string setlistSongDetails(const AppLocalizations& l10n, const SetlistItem& item);
// A break's or note's own label, trimmed, else "Break" or "Stage note".
std::string setlistNonSongTitle(const AppLocalizations& l10n, const SetlistItem& item);

class SetlistItemTile : public Gtk::EventBox {
public:
    enum class Kind { song, missingSong, nonSong };

    struct Parts {
        SetlistItem item;
        bool isSelected = false;
        // A song's position among the entries; none for breaks and notes.
        std::optional<int> liveIndex;
        bool isLive = false;
        // None: a song with a version opens live mode at `liveIndex`; others do nothing.
        std::function<void()> onTap;
        std::function<void()> onLongPress;
    };

    SetlistItemTile(ProviderScope& scope, Parts parts);

    Kind kind() const { return _kind; }
    const SetlistItem& item() const { return _parts.item; }
    bool isSelected() const { return _parts.isSelected; }
    bool isLive() const { return _parts.isLive; }
    Gtk::EventBox* handle() const { return _handle; }
    std::string title() const { return _title; }
    std::string details() const { return _details; }

    void tap();
    void longPress();

private:
    Gtk::Widget* buildSong(const AppLocalizations& l10n);
    Gtk::Widget* buildMissing(const AppLocalizations& l10n);
    Gtk::Widget* buildNonSong(const AppLocalizations& l10n);
    bool onHandle(double x, double y);

    ProviderScope& _scope;
    Parts _parts;
    Kind _kind;
    std::string _title;
    std::string _details;
    Gtk::EventBox* _handle = nullptr;
    Glib::RefPtr<Gtk::GestureMultiPress> _press;
    Glib::RefPtr<Gtk::GestureMultiPress> _secondary;
    Glib::RefPtr<Gtk::GestureLongPress> _hold;
    // The press going on was held long: its release is no tap.
    bool _held = false;
};

}  // namespace bramet
