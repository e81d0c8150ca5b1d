#pragma once

// ArtistSuggestions: wraps an artist field and, while that field has the
// focus, lists under it up to three artists of the library that match what
// is typed, so a tap (or Up, Down and Enter) takes an artist's name as it is
// already written. The library's artists are grouped once per library list,
// not per keystroke. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/revealer.h>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/songs/domain/utils/library/suggest_artists.hpp"
#include "features/songs/presentation/score_list_controller.hpp"

namespace bramet {

class AppMessages;
class CoverCache;

class ArtistSuggestions : public Gtk::Box {
public:
    struct Deps {
        Observable<AsyncValue<LibraryList>>* library = nullptr;  // none: no suggestions
        AppMessages& messages;
        CoverCache* covers = nullptr;
    };

    // `wrapped` is the caller's field widget, holding `entry`.
    ArtistSuggestions(Deps deps, Gtk::Entry& entry, Gtk::Widget& wrapped);

    const std::vector<LibraryArtist>& shown() const { return _shown; }
    int highlighted() const { return _highlighted; }
    // Takes the artist's name into the field, the caret at its end.
    void pick(std::size_t index);

private:
    void onLibrary(const AsyncValue<LibraryList>& library);
    void recompute();
    void rebuildRows();
    void highlight(int index);
    bool onKey(GdkEventKey* event);

    Deps _deps;
    Gtk::Entry& _entry;
    bool _hasFocus = false;
    std::optional<ArtistSuggestionIndex> _index;  // made on the first suggestion asked for
    std::vector<LibraryArtist> _shown;
    int _highlighted = -1;
    Gtk::Revealer _area;
    Gtk::Box _card{Gtk::ORIENTATION_VERTICAL};
    std::vector<Gtk::Widget*> _rows;
    Subscriptions _connections;
};

}  // namespace bramet
