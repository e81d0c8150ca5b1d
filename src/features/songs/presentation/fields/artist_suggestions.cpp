/*
 * Shows artists matching the text of an entry in a sliding card under the wrapped widget. Text
 * changes, loss of focus and library changes all lead to one recomputation, which compares the new
 * list with the one shown and rebuilds the rows when they differ. Arrow keys move a highlight
 * while the focus stays in the entry, and Enter or a click writes the chosen name back into it.
 * That write is itself a text change, so it passes through the same recomputation.
 */
#include "features/songs/presentation/fields/artist_suggestions.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "features/songs/presentation/fields/artist_avatar.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/songs/presentation/fields/field_sheet_texts.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

ArtistSuggestions::ArtistSuggestions(Deps deps, Gtk::Entry& entry, Gtk::Widget& wrapped)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _deps(std::move(deps)), _entry(entry) {
    set_name("artist_suggestions");
    pack_start(wrapped, Gtk::PACK_SHRINK);
    _area.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    _area.set_transition_duration(200);
    _card.get_style_context()->add_class("bramet-suggestion-card");
    _card.set_margin_top(8);
    _area.add(_card);
    pack_start(_area, Gtk::PACK_SHRINK);

    // Listening only: the field keeps the focus and its place in Tab order.
    _connections.add(_entry.signal_focus_in_event().connect([this](GdkEventFocus*) {
        // Focus alone does not open the list; it waits for the next change of the text or the
        // library.
        _hasFocus = true;
        return false;
    }));
    _connections.add(_entry.signal_focus_out_event().connect([this](GdkEventFocus*) {
        _hasFocus = false;
        // With the flag now false the new list is empty, which closes the card.
        recompute();
        return false;
    }));
    _connections.add(_entry.signal_changed().connect([this] { recompute(); }));
    // Connected ahead of the entry's own handler, so that a key handled here, such as Enter on a
    // highlighted row, never reaches the entry.
    _connections.add(_entry.signal_key_press_event().connect(sigc::mem_fun(*this, &ArtistSuggestions::onKey), false));
    if (_deps.library) {
        _connections.add(_deps.library->signalChanged().connect(sigc::mem_fun(*this, &ArtistSuggestions::onLibrary)));
        onLibrary(_deps.library->get());
    }
    signal_realize().connect([this] { installFieldSheetCss(*this); });
    show_all();
}

void ArtistSuggestions::onLibrary(const AsyncValue<LibraryList>&) {
    // Made again when next asked for: the editor opens without going through the library's artists.
    _index.reset();
    recompute();
}

void ArtistSuggestions::recompute() {
    std::vector<LibraryArtist> next;
    if (_hasFocus) {
        // Built on first need and then kept between keystrokes. An index made while the library
        // had no value is empty, and stays so until onLibrary drops it.
        if (!_index) {
            // An empty list while the library loads.
            const AsyncValue<LibraryList>* library = _deps.library ? &_deps.library->get() : nullptr;
            _index = library && library->value() && *library->value() ? ArtistSuggestionIndex(**library->value())
                                                                      : ArtistSuggestionIndex();
        }
        next = _index->suggest(_entry.get_text().raw());
    }
    // An unchanged list keeps its rows and the highlight, so typing on does not lose the user's
    // place.
    if (next == _shown) return;
    _shown = std::move(next);
    // The old index would point into a different list.
    _highlighted = -1;
    rebuildRows();
}

void ArtistSuggestions::rebuildRows() {
    // The rows are managed by the card, so removing them lets them go; the pointers in _rows must
    // be cleared before anything uses them again.
    for (auto* row : _rows) _card.remove(*row);
    _rows.clear();
    const AppLocalizations& l = _deps.messages.current();
    for (std::size_t i = 0; i < _shown.size(); ++i) {
        const LibraryArtist& artist = _shown[i];
        auto* row = Gtk::make_managed<Gtk::Button>();
        row->set_name("artist_suggestion_" + artist.name);
        row->set_relief(Gtk::RELIEF_NONE);
        // A tap must not pull the focus out of the field (that would hide the list).
        row->set_can_focus(false);
        row->set_focus_on_click(false);
        row->get_style_context()->add_class("bramet-suggestion-row");
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        content->pack_start(*Gtk::make_managed<ArtistAvatar>(artist, 36, _deps.covers), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->set_valign(Gtk::ALIGN_CENTER);
        auto* name = Gtk::make_managed<Gtk::Label>();
        // The label parses markup, so a name such as "A & B" has to be escaped or it would not be
        // valid.
        name->set_markup("<b>" + Glib::Markup::escape_text(artist.name) + "</b>");
        name->set_xalign(0);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        name->set_lines(1);
        auto* count = Gtk::make_managed<Gtk::Label>(field_texts::songCount(l, artist.songCount));
        count->set_xalign(0);
        count->get_style_context()->add_class("bramet-secondary-text");
        texts->pack_start(*name, Gtk::PACK_SHRINK);
        texts->pack_start(*count, Gtk::PACK_SHRINK);
        content->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        row->add(*content);
        row->get_accessible()->set_name(artist.name + ", " + field_texts::songCount(l, artist.songCount));
        // The position is enough, because _shown and the rows are replaced together.
        row->signal_clicked().connect([this, i] { pick(i); });
        _card.pack_start(*row, Gtk::PACK_SHRINK);
        _rows.push_back(row);
    }
    _card.show_all();
    _area.set_reveal_child(!_shown.empty());
}

// Goes over all rows, so the previous highlight is cleared without having to be known.
void ArtistSuggestions::highlight(int index) {
    _highlighted = index;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        auto context = _rows[i]->get_style_context();
        if (static_cast<int>(i) == index) {
            context->add_class("highlighted");
        } else {
            context->remove_class("highlighted");
        }
    }
}

bool ArtistSuggestions::onKey(GdkEventKey* event) {
    // Without suggestions the arrows and Enter keep their usual meaning in the entry.
    if (_shown.empty()) return false;
    const int count = static_cast<int>(_shown.size());
    switch (event->keyval) {
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            // Starts from -1 and wraps: with three rows, Down gives 0, 1, 2 and then 0 again.
            highlight(_highlighted + 1 >= count ? 0 : _highlighted + 1);
            return true;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            // Both no highlight (-1) and the first row (0) lead to the last row, 2 of three.
            highlight(_highlighted <= 0 ? count - 1 : _highlighted - 1);
            return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            // Enter with nothing highlighted is left to the entry, so the typed text stands as it
            // is.
            if (_highlighted < 0) return false;
            pick(static_cast<std::size_t>(_highlighted));
            return true;
        default:
            return false;
    }
}

void ArtistSuggestions::pick(std::size_t index) {
    if (index >= _shown.size()) return;
    // A copy is needed: set_text fires the change signal, and recompute may replace _shown, which
    // would leave a reference dangling.
    const std::string name = _shown[index].name;
    _entry.set_text(name);
    // Puts the cursor after the last character, ready for more typing.
    _entry.set_position(-1);
}

}  // namespace bramet
