/*
 * Turns the shared query and the search controller's state into the page the user sees. Typing
 * writes the query, the controller answers through its state signal, and one refresh picks the
 * body to show and, when there are results, rebuilds the cards and the song rows from a private
 * copy of them. Cards and closing button float over a virtual list whose top and bottom insets
 * keep room for them, so sizes are measured after each refill and positions follow the list's
 * offset. Song texts are read lazily while rows are painted.
 */
#include "features/search/presentation/search_view.hpp"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <pangomm/attrlist.h>
#include <pangomm/layout.h>

#include "core/domain/analytics/analytics_shortcuts.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/focus_ring.hpp"
#include "core/presentation/widgets/style_colors.hpp"
#include "core/theme/app_icon.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "core/router/wide_form.hpp"
#include "core/theme/cairo_color.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/collections/domain/collection.hpp"
#include "features/collections/presentation/collection_holders.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/library/presentation/artist_route_args.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/library/presentation/library_texts.hpp"
#include "features/library/presentation/score_row_painter.hpp"
#include "features/search/presentation/search_providers.hpp"
#include "features/search/presentation/search_row_painter.hpp"
#include "features/search/presentation/voice_input_service.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

constexpr double kSongRowExtent = SearchRowPainter::kRowExtent;
constexpr double kStrip = 54;        // the first header starts below the floating top bar
// The 16 is the gap placeOverlay leaves above the button and the 100 is what stays free below it;
// measureCards adds the button's own height.
constexpr double kFooterRoom = 16 + 100;  // around the closing button: room for the search field
constexpr int kHeaderRow = 0;
constexpr int kSongRow = 1;

// Blank text gives an empty string, and spaces between words stay. For " let it be \n" the first
// kept index is 1 and the last is 9, so 9 characters are copied.
std::string trimmedQuery(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The search page's own look, once per screen, beside the shared buttons'.
void installSearchCss(Gtk::Widget& anyWidget) {
    installFieldSheetCss(anyWidget);
    auto screen = anyWidget.get_screen();
    // The mark on the screen object outlives the page, so a second visit returns here instead of
    // stacking another provider on the same screen.
    if (!screen || g_object_get_data(G_OBJECT(screen->gobj()), "bramet-search-css")) return;
    g_object_set_data(G_OBJECT(screen->gobj()), "bramet-search-css", GINT_TO_POINTER(1));
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(".search-accent { color: @primary; }");
    // One below the application priority, so rules installed at that priority win over this one.
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
}

// One painted row of the artist card (the library's artist row).
class ArtistCardRow : public Gtk::DrawingArea {
public:
    // The row keeps the theme and texts it was made with and listens to no signal; on a change
    // fillCards throws it away and makes a new one.
    ArtistCardRow(ArtistRowContent content, std::shared_ptr<const ThemeData> theme, std::function<void()> onTap)
        : _content(std::move(content)), _theme(std::move(theme)), _onTap(std::move(onTap)) {
        set_size_request(-1, static_cast<int>(ScoreRowPainter::kRowHeight));
        // Drawing areas take no focus by default, and the arrow keys and Tab need these rows as
        // stops.
        set_can_focus(true);
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
        _click = Gtk::GestureMultiPress::create(*this);
        _click->signal_released().connect([this](int, double, double) { _onTap(); });
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // Without a theme the content is left out, but the focus ring below is still drawn.
        if (_theme)
            ScoreRowPainter::paintArtist(cr, get_allocated_width(), get_allocated_height(), _content, *_theme,
                                         has_focus(), _cache);
        if (is_focus())
            paintFocusRing(cr, styleColor(*this, "primary"), 0, 0, get_allocated_width(), get_allocated_height());
        return true;
    }
    bool on_key_press_event(GdkEventKey* e) override {
        // Enter, keypad Enter and Space act like a click. Other keys go on to the base class and,
        // unhandled there, up to the card holder, where onCardKey treats the arrows and Esc.
        if (e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter || e->keyval == GDK_KEY_space) {
            _onTap();
            return true;
        }
        return Gtk::DrawingArea::on_key_press_event(e);
    }
    bool on_focus_in_event(GdkEventFocus* e) override {
        // The ring is part of on_draw, so a focus change shows only after a new paint.
        queue_draw();
        return Gtk::DrawingArea::on_focus_in_event(e);
    }
    bool on_focus_out_event(GdkEventFocus* e) override {
        queue_draw();
        return Gtk::DrawingArea::on_focus_out_event(e);
    }

private:
    ArtistRowContent _content;
    ScoreRowPaintCache _cache{8};
    std::shared_ptr<const ThemeData> _theme;
    std::function<void()> _onTap;
    // Kept as a member because the gesture has to live as long as the row for clicks to arrive.
    Glib::RefPtr<Gtk::GestureMultiPress> _click;
};

// One line of the virtual list, either a section header or a song. A header carries text and a
// null song, so code must look at the header flag before it follows the pointer.
struct SongListRow {
    bool header = false;
    std::string text;              // header: "Scores · 3"
    const Score* song = nullptr;   // into the shown results
    std::string collectionName;    // "In other collections" only
    bool divider = true;
};

// The page's widgets and their wiring. The field and the body stack are members but are not packed
// here: buildSearchRoutePage puts the stack into this box and the field into the floating island.
class SearchView : public Gtk::Box {
public:
    // The order matters: the controller exists before update() reads its state, build() makes the
    // list before update() fills it, and the signals are connected before the first update() so
    // that no later change is missed.
    explicit SearchView(ProviderScope& scope)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
          _scope(scope),
          _query(scope.get(searchQueryProvider)),
          _messages(scope.get(appMessagesProvider)),
          _theme(scope.get(themeDataProvider)),
          _collections(scope.get(collectionsProvider)),
          _currentCollection(scope.get(currentCollectionUuidProvider)),
          _router(scope.get(appRouterProvider)),
          _keys(scope.get(windowKeysProvider)) {
        set_name("search_view");
        // A scope without the memory cache gives a null pointer here, and the controller then
        // warms nothing.
        SearchResultsController::Parts parts{_query,
                                             scope.get(scoreRepositoryProvider),
                                             scope.get(setlistRepositoryProvider),
                                             scope.get(scoreListControllerProvider),
                                             scope.get(timerSourceProvider),
                                             scope.exists(scoreMemoryCacheProvider)
                                                 ? &scope.get(scoreMemoryCacheProvider)
                                                 : nullptr};
        // The controller plans a search while it is constructed, so a query left from an earlier
        // visit is looked up again without a keystroke.
        _search = std::make_unique<SearchResultsController>(parts);
        scope.get(voiceInputServiceProvider);  // made on first use; never started here
        installSearchCss(*this);
        build();
        const auto refresh = [this](const auto&) { update(); };
        _subscriptions += _search->state().signalChanged().connect([this](const AsyncValue<SearchResults>& value) {
            // While a new search is loading, the earlier results stay on screen and keep the texts
            // already read. Once data or an error arrives the texts are dropped, before update(),
            // so that the next paint reads them again.
            if (!value.isLoading()) _loaded.clear();  // an edited song shows its new text
            update();
        });
        // A change of collections, theme or language needs no new search; update() builds the same
        // results again with the new names, colours or sections.
        _subscriptions += _collections.state().signalChanged().connect(refresh);
        _subscriptions += _currentCollection.state().signalChanged().connect(refresh);
        _subscriptions += _theme.signalChanged().connect(refresh);
        _subscriptions += _messages.signalChanged().connect([this](const auto&) { applyTexts(); update(); });
        applyTexts();
        update();
        // Runs whenever the page is mapped, so coming back to it also puts the cursor in the
        // field.
        signal_map().connect([this] { _field.grab_focus(); });
        // The window's keys run ahead of the focused widget and Esc there goes
        // back; on this screen Esc clears the query and brings the focus home
        // first, so the widget in focus is asked before the window goes back.
        _escapeId = _keys.addFirst([this](const GdkEventKey& e) { return escapeInside(e); });
    }

    // A text read may answer after the page is gone, and the cleared flag makes its callback
    // return before it touches a member. The key handler holds this object too and has to leave
    // the window's keys here.
    ~SearchView() override {
        *_alive = false;
        _keys.remove(_escapeId);
    }

    Gtk::Entry& field() { return _field; }

private:
    std::string locale() const { return AppLocalizations::of(_messages).localeName(); }
    // The language is read at the time of the call, so a text already placed in a widget does not
    // follow a change by itself: applyTexts() renews the fixed ones and update() the rebuilt ones.
    std::string t(std::string_view en, std::string_view es, std::string_view it) const {
        return std::string(libraryText(locale(), en, es, it));
    }

    // Runs once, from the constructor. It makes and connects the widgets and leaves their texts to
    // applyTexts(), which can run again on a language change.
    void build() {
        _field.set_name("search_field");
        _field.set_has_frame(false);
        _field.set_hexpand(true);
        _field.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
        _field.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
        // Set before the change handler is connected, so restoring the kept query does not count
        // as typing.
        _field.set_text(_query.get());
        _field.signal_changed().connect([this] {
            // The field does not start a search itself: the controller listens to the shared query
            // and applies its own waiting time.
            _query.set(_field.get_text());
            updateClearIcon();
        });
        _field.signal_icon_release().connect([this](Gtk::EntryIconPosition pos, const GdkEventButton*) {
            if (pos == Gtk::ENTRY_ICON_SECONDARY) clear();
        });
        _field.signal_key_press_event().connect(
            [this](GdkEventKey* e) {
                // Esc works in two steps here: the first press empties a field with text, the next
                // one, on an empty field, leaves the page.
                if (e->keyval == GDK_KEY_Escape) {
                    if (!_field.get_text().empty()) clear();
                    else _router.back();
                    return true;
                }
                // When there is nothing to focus the answer is false, and the entry handles the
                // key in its usual way.
                if (e->keyval == GDK_KEY_Down) return focusFirstResult();
                // Tab goes on into the results (cards, song rows, the closing
                // button), then on to Back; the page would go to Back first.
                if (e->keyval == GDK_KEY_Tab && !(e->state & GDK_SHIFT_MASK)) return focusFirstResult();
                return false;
            },
            false);

        // The body: placeholder, spinner, error, no results, or the results.
        _stack.set_name("search_body");
        _stack.set_margin_start(16);
        _stack.set_margin_end(16);
        // The children added below are chosen by name in update(), and focusFirstResult() compares
        // the name "results", so a renamed page has to be changed there too.
        _stack.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);

        auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
        empty->set_name("search_empty");
        empty->set_valign(Gtk::ALIGN_CENTER);
        auto* emptyIcon = Gtk::make_managed<AppIcon>("search", 64);
        emptyIcon->get_style_context()->add_class("search-accent");
        emptyIcon->set_opacity(0.5);
        _emptyText.set_justify(Gtk::JUSTIFY_CENTER);
        _emptyText.set_line_wrap(true);
        empty->pack_start(*emptyIcon, Gtk::PACK_SHRINK);
        empty->pack_start(_emptyText, Gtk::PACK_SHRINK);
        _stack.add(*empty, "empty");

        _spinner.set_name("search_loading");
        _spinner.set_halign(Gtk::ALIGN_CENTER);
        _spinner.set_valign(Gtk::ALIGN_CENTER);
        _stack.add(_spinner, "loading");

        _error.set_name("search_error");
        _error.set_line_wrap(true);
        _error.set_justify(Gtk::JUSTIFY_CENTER);
        _stack.add(_error, "error");

        auto* none = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        none->set_name("search_no_results");
        none->set_valign(Gtk::ALIGN_CENTER);
        auto* noneIcon = Gtk::make_managed<AppIcon>("search_off", 64);
        noneIcon->get_style_context()->add_class("search-accent");
        noneIcon->set_opacity(0.5);
        _noneTitle.get_style_context()->add_class("title-large");
        _noneText.set_line_wrap(true);
        _noneText.set_justify(Gtk::JUSTIFY_CENTER);
        _noneText.get_style_context()->add_class("dim-label");
        _noneButton.set_name("search_online");
        _noneButton.set_halign(Gtk::ALIGN_CENTER);
        _noneButton.get_style_context()->add_class("bramet-tonal-button");
        _noneButton.signal_clicked().connect([this] { searchOnline(); });
        none->pack_start(*noneIcon, Gtk::PACK_SHRINK);
        none->pack_start(_noneTitle, Gtk::PACK_SHRINK);
        none->pack_start(_noneText, Gtk::PACK_SHRINK);
        none->pack_start(_noneButton, Gtk::PACK_SHRINK);
        _stack.add(*none, "none");

        // Results: one scrolling list. The songs are rows of a virtual list
        // (thousands cost what the visible ones do); the small artist and
        // setlist cards and the closing button are widgets laid over the
        // list's free room above and below its rows, moved with its offset.
        _results.set_name("search_results");
        _songs = Gtk::make_managed<VirtualList>();
        _songs->set_name("search_song_list");
        _songs->setRowExtent(kSongRowExtent);
        // The list picks a painter by the kind number that fillSongs() gives for each row; both
        // kinds share the one row extent set above.
        _songs->setRowPainter(kHeaderRow, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t i,
                                                 const VirtualList::RowState& s) { paintHeader(cr, i, s); });
        _songs->setRowPainter(kSongRow, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t i,
                                               const VirtualList::RowState& s) { paintSong(cr, i, s); });
        _songs->signalActivated().connect([this](std::size_t row) { openRow(row); });
        _songs->signal_key_press_event().connect(
            [this](GdkEventKey* e) {
                // Up on the first song leaves the list for the card right above it, or for the
                // field when there are no cards. Without this the cursor would stop at the top, as
                // the list knows nothing of the widgets laid over it.
                if (e->keyval == GDK_KEY_Up && _songs->cursor() && *_songs->cursor() <= firstSongRow()) {
                    if (!_cardRows.empty()) focusCardRow(_cardRows.size() - 1);
                    else _field.grab_focus();
                    return true;
                }
                if (e->keyval == GDK_KEY_Escape) {
                    _field.grab_focus();
                    return true;
                }
                return false;
            },
            false);
        // The cards and the button do not scroll by themselves. A new allocation makes the overlay
        // ask placeOverlay() again, with the new offset.
        _songs->signalOffsetChanged().connect([this](double) {
            _results.queue_allocate();
            _fade.queue_draw();
        });
        // A new width can wrap the cards differently and change their height, so the insets are
        // measured again.
        _songs->signalViewportChanged().connect([this](double, double) { measureCards(); });
        _songScroller = &ScrollCanvas::inScroller(*_songs);
        _results.add(*_songScroller);

        _cards.set_name("search_cards");
        _cards.set_margin_start(0);
        _cardsHolder.set_name("search_cards_holder");
        // The holder is there to receive events; without a visible window it paints no background
        // over the list.
        _cardsHolder.set_visible_window(false);
        _cardsHolder.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
        _cardsHolder.add(_cards);
        // The wheel over a card scrolls the one list.
        _cardsHolder.signal_scroll_event().connect([this](GdkEventScroll* e) { return forwardScroll(e); }, false);
        // Key events climb from the focused row to this holder, so one handler serves artist and
        // setlist rows alike.
        _cardsHolder.signal_key_press_event().connect([this](GdkEventKey* e) { return onCardKey(e); }, false);
        _results.add_overlay(_cardsHolder);

        _moreButton.set_name("search_online_more");
        _moreButton.get_style_context()->add_class("bramet-text-button");
        _moreButton.signal_clicked().connect([this] { searchOnline(); });
        _moreButton.signal_scroll_event().connect([this](GdkEventScroll* e) { return forwardScroll(e); }, false);
        // The list does not know the button, so Tab could put the focus on it while it is scrolled
        // out of sight; its whole room is brought into view instead.
        _moreButton.signal_focus_in_event().connect([this](GdkEventFocus*) {
            _songs->revealRange(footerTop(), footerTop() + kFooterRoom);
            return false;
        });
        _results.add_overlay(_moreButton);

        // Both ends of the list fade into the page, under the floating bars.
        _fade.set_name("search_fade");
        _fade.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
            paintFade(cr);
            return true;
        });
        _results.add_overlay(_fade);
        _results.set_overlay_pass_through(_fade, true);
        // The overlay's pass-through lets events by its own child window
        // only: the drawing area's window would still take every click on
        // the results under it.
        _fade.signal_realize().connect([this] {
            if (auto window = _fade.get_window()) gdk_window_set_pass_through(window->gobj(), TRUE);
        });
        // Connected ahead of the default handler, so a true answer settles the position. The fade
        // gets false and falls back to the overlay's normal placement over the full area.
        _results.signal_get_child_position().connect(
            [this](Gtk::Widget* child, Gdk::Rectangle& rect) { return placeOverlay(child, rect); }, false);
        // Tab walks the cards, then the song rows, then the closing button.
        _results.set_focus_chain({&_cardsHolder, _songScroller, &_moreButton});
        _stack.add(_results, "results");
        _stack.set_vexpand(true);
    }

    // Covers the texts that live as long as the page. Section headers, counts and cards are left
    // out because update() makes them anew.
    void applyTexts() {
        _field.set_placeholder_text(t("Search scores and setlists", "Busca entre partituras y setlists",
                                      "Cerca tra spartiti e scalette"));
        _emptyText.set_text(t("Search by title, artist or setlist name",
                              "Busca por título, artista o nombre de la setlist",
                              "Cerca per titolo, artista o nome della scaletta"));
        _noneTitle.set_text(t("No results", "Sin resultados", "Nessun risultato"));
        _noneText.set_text(t("You can look for it on the web and add it to your library",
                             "Puedes buscarla en la web y añadirla a la biblioteca",
                             "Puoi cercarlo sul web e aggiungerlo alla libreria"));
        setButton(_noneButton, t("Search online", "Buscar online", "Cerca online"));
        setButton(_moreButton, t("Not what you were looking for? Search online", "¿No es lo que buscas? Busca online",
                                 "Non è quello che cerchi? Cerca online"));
        // The clear icon's tooltip is translated as well, and this sets it again if the icon is
        // showing.
        updateClearIcon();
    }

    // A button holds a single child, so the old content is taken out before the new box goes in.
    // The box is shown explicitly because a language change can replace it long after the page
    // itself was shown.
    static void setButton(Gtk::Button& button, const std::string& text) {
        if (button.get_child()) button.remove();
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* icon = Gtk::make_managed<AppIcon>("travel_explore", 18);
        box->pack_start(*icon, Gtk::PACK_SHRINK);
        box->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
        box->show_all();
        button.add(*box);
    }

    // The icon exists only while there is text to clear, and it is the one whose release calls
    // clear().
    void updateClearIcon() {
        if (_field.get_text().empty()) {
            _field.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
        } else {
            _field.set_icon_from_icon_name("edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
            _field.set_icon_tooltip_text(t("Clear search", "Borrar búsqueda", "Svuota ricerca"),
                                         Gtk::ENTRY_ICON_SECONDARY);
        }
    }

    // Emptying a field with text already reaches the query through the change handler. A field
    // that is empty signals nothing, and the direct set covers that case.
    void clear() {
        _field.set_text("");
        _query.set("");
        _field.grab_focus();
    }

    // The text goes along as the route's argument, without outer blanks: " let it be " arrives as
    // "let it be".
    void searchOnline() { _router.push("/web-import", trimmedQuery(_query.get())); }

    // Answers whether the focus moved, which the field's key handler passes on as "key used".
    // Cards come before songs because they stand above them.
    bool focusFirstResult() {
        if (_stack.get_visible_child_name() != "results") return false;
        if (!_cardRows.empty()) {
            focusCardRow(0);
            return true;
        }
        // Setlists alone can fill the results, so the list may have no rows and then nothing to
        // put the cursor on.
        if (_songs->rowCount() == 0) return false;
        _songs->grab_focus();
        _songs->setCursor(firstSongRow());
        return true;
    }

    // Gives 0 for an empty list too, which is no valid row; the callers that set the cursor check
    // the row count first.
    std::size_t firstSongRow() const {
        for (std::size_t i = 0; i < _rows->size(); ++i)
            if (!(*_rows)[i].header) return i;
        return 0;
    }

    // Returns true when a widget of this page used the key, which keeps the window from going
    // back. From the closing button no handler here takes Esc, so the window acts on it as usual.
    bool escapeInside(const GdkEventKey& event) {
        // A current grab means a menu or similar is open, and Esc belongs to that first.
        if (event.keyval != GDK_KEY_Escape || !get_mapped() || gtk_grab_get_current()) return false;
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        Gtk::Widget* focus = window ? window->get_focus() : nullptr;
        // The field floats over the page, outside this box.
        if (!focus || (focus != &_field && focus != this && !focus->is_ancestor(*this))) return false;
        // GTK takes a pointer to a changeable event, so it gets a copy. The event travels from the
        // focused widget upwards and meets the Esc handlers of the field, the song list or the
        // card holder.
        GdkEventKey copy = event;
        return gtk_window_propagate_key_event(window->gobj(), &copy);
    }

    void focusCardRow(std::size_t index) {
        if (index < _cardRows.size()) _cardRows[index]->grab_focus();
    }

    // Up and Down walk the card rows and step over into the field above and
    // the song rows below.
    bool onCardKey(GdkEventKey* e) {
        // Esc goes to the field without clearing it; a second Esc, now in the field, empties the
        // query.
        if (e->keyval == GDK_KEY_Escape) {
            _field.grab_focus();
            return true;
        }
        if (e->keyval != GDK_KEY_Up && e->keyval != GDK_KEY_Down) return false;
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        Gtk::Widget* focus = window ? window->get_focus() : nullptr;
        // The number of rows stands for "not found", and the key is then left alone. A row also
        // counts when the focus is on a widget inside it.
        std::size_t at = _cardRows.size();
        for (std::size_t i = 0; focus && i < _cardRows.size(); ++i)
            if (focus == _cardRows[i] || focus->is_ancestor(*_cardRows[i])) at = i;
        if (at == _cardRows.size()) return false;
        if (e->keyval == GDK_KEY_Up) {
            if (at == 0) _field.grab_focus();
            else focusCardRow(at - 1);
            return true;
        }
        if (at + 1 < _cardRows.size()) {
            focusCardRow(at + 1);
        } else if (_songs->rowCount() > 0) {
            _songs->grab_focus();
            _songs->setCursor(firstSongRow());
        }
        return true;
    }

    // Scroll events over the cards or the button would not reach the list below, so they are
    // turned into an offset here.
    bool forwardScroll(GdkEventScroll* e) {
        double dy = 0;
        if (e->direction == GDK_SCROLL_SMOOTH) dy = e->delta_y;
        else if (e->direction == GDK_SCROLL_UP) dy = -1;
        else if (e->direction == GDK_SCROLL_DOWN) dy = 1;
        // Sideways scrolling has no vertical part and is passed on unused.
        if (dy == 0) return false;
        // GTK's own step for one wheel notch.
        const double step = std::pow(std::max(1.0, _songs->viewportHeight()), 2.0 / 3.0);
        _songs->jumpTo(_songs->offset() + dy * step);
        return true;
    }

    // Content y of the closing button's room, right under the last row.
    double footerTop() const { return _songs->geometry().rowTop(_songs->rowCount()); }

    // Keeps the list's free room equal to what lies over it. Cards 200 high and a button 40 high
    // give a top inset of 54 + 200 = 254 and a bottom inset of 116 + 40 = 156. It has to run after
    // every refill of the cards.
    void measureCards() {
        const int width = _results.get_allocated_width();
        double cards = 0;
        // Hidden cards take no room, and a width of 1 is what GTK reports before the first
        // allocation, when a height for that width would mean nothing.
        if (_cardsHolder.get_visible() && width > 1) {
            int min = 0, nat = 0;
            _cardsHolder.get_preferred_height_for_width(width, min, nat);
            cards = nat;
        }
        int bmin = 0, bnat = 0;
        _moreButton.get_preferred_height(bmin, bnat);
        _buttonHeight = bnat;
        const double top = kStrip + cards;
        const double bottom = kFooterRoom + bnat;
        // Insets are passed on only when they differ, because this method is itself called from
        // the list's viewport signal.
        if (top != _songs->geometry().topInset || bottom != _songs->geometry().bottomInset) {
            _cardsHeight = cards;
            _songs->setInsets(top, bottom);
        }
        // Needed with equal insets as well: the button's text may have a new width, or the offset
        // may have changed with new results.
        _results.queue_allocate();
    }

    // Turns positions in the scrolled content into positions in the overlay by taking off the
    // list's offset. At offset 100 the cards, which start at 54, are placed at -46 and so are
    // partly scrolled out.
    bool placeOverlay(Gtk::Widget* child, Gdk::Rectangle& rect) {
        const int width = _results.get_allocated_width();
        const double offset = _songs->offset();
        if (child == &_cardsHolder) {
            rect.set_x(0);
            rect.set_y(static_cast<int>(std::lround(kStrip - offset)));
            rect.set_width(width);
            rect.set_height(std::max(1, static_cast<int>(std::lround(_cardsHeight))));
            return true;
        }
        if (child == &_moreButton) {
            int min = 0, nat = 0;
            _moreButton.get_preferred_width(min, nat);
            // A long translation is cut to the page's width, so the left edge does not go below 0.
            // On a page 400 wide a button of 260 starts at 70.
            nat = std::min(nat, width);
            rect.set_x((width - nat) / 2);
            // The 16 has to match the gap counted in kFooterRoom.
            rect.set_y(static_cast<int>(std::lround(footerTop() + 16 - offset)));
            rect.set_width(nat);
            rect.set_height(std::max(1, _buttonHeight));
            return true;
        }
        return false;
    }

    // Cover colour over the list's ends: opaque within 40 px of an edge, 65 %
    // at 60 px, clear from 80 px in, as fractions of the height.
    void paintFade(const Cairo::RefPtr<Cairo::Context>& cr) {
        auto theme = _theme.get();
        if (!theme) return;
        // At least 1, because the colour stops divide by it before the area has a real size.
        const double height = std::max(1, _fade.get_allocated_height());
        const double width = _fade.get_allocated_width();
        const color::Argb surface = (*theme)[color::ColorRole::surface];
        const double r = ((surface >> 16) & 0xFF) / 255.0, g = ((surface >> 8) & 0xFF) / 255.0,
                     b = (surface & 0xFF) / 255.0;
        // Pixels become fractions of the height: at 800 high, 40 px is 0.05 and 80 px is 0.1. In a
        // very low window the result would leave the range from 0 to 1, hence the clamp.
        const auto at = [height](double px) { return std::clamp(px / height, 0.0, 1.0); };
        auto gradient = Cairo::LinearGradient::create(0, 0, 0, height);
        gradient->add_color_stop_rgba(0, r, g, b, 1);
        gradient->add_color_stop_rgba(at(40), r, g, b, 1);
        gradient->add_color_stop_rgba(at(60), r, g, b, 0.65);
        gradient->add_color_stop_rgba(at(80), r, g, b, 0);
        gradient->add_color_stop_rgba(at(height - 80), r, g, b, 0);
        gradient->add_color_stop_rgba(at(height - 60), r, g, b, 0.65);
        gradient->add_color_stop_rgba(at(height - 40), r, g, b, 1);
        gradient->add_color_stop_rgba(1, r, g, b, 1);
        cr->set_source(gradient);
        cr->rectangle(0, 0, width, height);
        cr->fill();
    }

    // Brings the whole body in line with the query and the search state, and can be called at any
    // time. The checks go from the strongest reason to the weakest: blank query, error, nothing
    // found, results.
    void update() {
        const std::string query = _query.get();
        // Asked before the state, so a cleared field shows the hint at once, whatever the last
        // search left behind.
        if (trimmedQuery(query).empty()) {
            _stack.set_visible_child("empty");
            return;
        }
        const auto& state = _search->state().get();
        // Has to come before the look at the value, since an error state carries the earlier
        // results along.
        if (state.hasError()) {
            // A plain sentence for a known trouble, SQLite's words without the statement otherwise.
            const auto& failure = _search->failure();
            _error.set_text(t("Error: ", "Error: ", "Errore: ") +
                            (failure ? userErrorText(failure, locale(), "") : state.errorMessage()));
            _stack.set_visible_child("error");
            return;
        }
        // Songs or setlists are needed for the results page; matching artists alone do not open
        // it.
        if (!state.value() || (state.value()->scores.empty() && state.value()->setlists.empty())) {
            // A query still waiting shows the spinner, never a premature "No results".
            _stack.set_visible_child(state.isLoading() ? "loading" : "none");
            return;
        }
        const SearchResults& results = *state.value();
        // Two non-empty results are equal when they share one match cache. A loading state carries
        // the earlier value and so compares equal, which keeps the scroll position while the user
        // types on or the library changes.
        const bool same = _shownResults && *_shownResults == results;
        // A copy of our own, since the controller's state is replaced with the next search. The
        // song rows point into it, so fillSongs() has to run after each replacement before a row
        // is read again.
        _shownResults = std::make_shared<SearchResults>(results);
        if (!same) _songs->jumpTo(0);  // new results start at their top
        // Built from the copy and not from the state's value, because the sections hold pointers
        // to its songs.
        const auto sections = songSections(*_shownResults);
        fillCards(*_shownResults, sections);
        fillSongs(sections);
        _stack.set_visible_child("results");
        // Last, because the card height is known only once the cards are refilled.
        measureCards();
    }

    // The query these results were found with, not what is in the field now: while a longer query
    // is loading, the old rows keep the marks that fit them.
    std::string highlight(const SearchResults& results) const {
        return results.query.empty() ? _query.get() : results.query;
    }

    // A group of songs under one header. The pointers lead into the results given to
    // songSections() and hold only as long as that value.
    struct SongSection {
        std::string title;
        std::vector<const Score*> songs;
        bool labelled = false;  // the collection's name after the artist
    };

    // "Scores" (the current collection) and "In other collections", only
    // with more than one collection; while the collections load there are
    // none, and a version without a collection belongs to the default one.
    std::vector<SongSection> songSections(const SearchResults& results) {
        std::size_t collectionCount = 0;
        if (const auto& list = _collections.value().value()) collectionCount = list->size();
        // Until the current collection is known, the default one takes its place.
        std::string current(defaultCollectionUuid);
        if (const auto& uuid = _currentCollection.value().value()) current = *uuid;
        SongSection here{t("Scores", "Partituras", "Spartiti"), {}, false};
        SongSection others{t("In other collections", "En otras colecciones", "In altre raccolte"), {}, true};
        for (const auto& song : results.scores) {
            const std::string collection = song.collectionUuid().value_or(std::string(defaultCollectionUuid));
            // With two collections and the first one current, songs from first, second, first give
            // two here and one in the others. With one collection or none loaded, all go to the
            // first section. The rank order is kept within each section.
            if (collectionCount > 1 && collection != current) others.songs.push_back(&song);
            else here.songs.push_back(&song);
        }
        std::vector<SongSection> sections;
        // Empty sections are dropped, so the first one in the answer can be the "other
        // collections" section.
        if (!here.songs.empty()) sections.push_back(std::move(here));
        if (!others.songs.empty()) sections.push_back(std::move(others));
        return sections;
    }

    // Rebuilds everything above the song rows: artists, setlists and the first song section's
    // header, in that order. Each part is left out when it has nothing to show.
    void fillCards(const SearchResults& results, const std::vector<SongSection>& sections) {
        // The children come as a separate vector, so taking them out during the loop does not
        // disturb it.
        for (auto* child : _cards.get_children()) {
            _cards.remove(*child);
            delete child;
        }
        // These pointers led to the rows just deleted.
        _cardRows.clear();
        const std::string locale = this->locale();
        auto theme = _theme.get();
        // Enters a row in the walking order and scrolls it into view on focus. It is called as the
        // rows are packed, which gives _cardRows the top-to-bottom order that onCardKey() relies
        // on.
        const auto reveal = [this](Gtk::Widget& row) {
            row.signal_focus_in_event().connect([this, &row](GdkEventFocus*) {
                int x = 0, y = 0;
                // The row's place within the cards plus the strip above them is its place in the
                // list's content: a row at 120 that is 72 high asks for 174 to 246.
                if (row.translate_coordinates(_cards, 0, 0, x, y))
                    _songs->revealRange(kStrip + y, kStrip + y + row.get_allocated_height());
                return false;
            });
            _cardRows.push_back(&row);
        };
        if (!results.artists.empty()) {
            _cards.pack_start(*header("mic", t("Artists", "Artistas", "Artisti"),
                                      results.artists.size(), "search_header_artists"),
                              Gtk::PACK_SHRINK);
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            card->set_name("search_artists");
            card->get_style_context()->add_class("card");
            for (std::size_t i = 0; i < results.artists.size(); ++i) {
                // Copied, because the tap callback keeps it after the results have been replaced.
                const LibraryArtist artist = results.artists[i];
                ArtistRowContent row;
                row.artist = artist;
                // Only the painted name is filled in. The route still gets the empty name, which
                // is how the artist page is asked for songs without an artist.
                if (row.artist.name.empty()) row.artist.name = libraryNames(locale).unknownArtist;
                row.songCount = librarySongCount(locale, static_cast<std::size_t>(artist.songCount));
                row.divider = i + 1 < results.artists.size();
                row.highlight = highlight(results);
                auto* item = Gtk::make_managed<ArtistCardRow>(
                    row, theme, [this, artist] { _router.push("/artist", ArtistRouteArgs{artist.name, false}); });
                item->set_name("search_artist_" + std::to_string(i));
                card->pack_start(*item, Gtk::PACK_SHRINK);
                reveal(*item);
            }
            _cards.pack_start(*card, Gtk::PACK_SHRINK);
        }
        if (!results.setlists.empty()) {
            _cards.pack_start(*header("queue_music", t("Setlists", "Setlists", "Scalette"),
                                      results.setlists.size(), "search_header_setlists"),
                              Gtk::PACK_SHRINK);
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            card->set_name("search_setlists");
            card->get_style_context()->add_class("card");
            for (std::size_t i = 0; i < results.setlists.size(); ++i) {
                SetlistListItem::Parts parts;
                parts.setlist = results.setlists[i];
                parts.highlightQuery = highlight(results);
                parts.showDivider = i + 1 < results.setlists.size();
                // The uuid is stored in the callback by value, so a later tap does not depend on
                // the results still being there.
                parts.onTap = [this, uuid = results.setlists[i].uuid] { openSetlist(uuid); };
                auto* item = Gtk::make_managed<SetlistListItem>(_scope, std::move(parts));
                item->set_name("search_setlist_" + std::to_string(i));
                card->pack_start(*item, Gtk::PACK_SHRINK);
                reveal(*item);
            }
            _cards.pack_start(*card, Gtk::PACK_SHRINK);
        }
        // The first song section's header sits above the rows, with the cards.
        if (!sections.empty()) {
            // An unlabelled first section is the current collection's; otherwise only other
            // collections had matches, and icon and widget name follow that.
            const bool first = sections.front().labelled == false;
            _cards.pack_start(*header(first ? "music_note" : "collections_bookmark", sections.front().title,
                                      sections.front().songs.size(),
                                      first ? "search_header_scores" : "search_header_other_collections"),
                              Gtk::PACK_SHRINK);
        }
        // The new children were made after the page was shown and would stay hidden without this.
        _cards.show_all();
        _cardsHolder.set_visible(!_cards.get_children().empty());
    }

    // Builds the widget form of a section header. paintHeader() draws the same layout inside the
    // list, so margins, icon size and spacing have to be changed in both.
    Gtk::Widget* header(const std::string& icon, const std::string& title, std::size_t count,
                        const std::string& name) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        box->set_name(name);
        box->set_margin_top(24);
        box->set_margin_bottom(8);
        box->set_margin_start(8);
        box->set_margin_end(8);
        auto* image = Gtk::make_managed<AppIcon>(icon, 18);
        auto* label = Gtk::make_managed<Gtk::Label>();
        // The title goes in as markup for the bold face, so it is escaped first.
        label->set_markup("<b>" + Glib::Markup::escape_text(title + " · " + std::to_string(count)) + "</b>");
        box->pack_start(*image, Gtk::PACK_SHRINK);
        box->pack_start(*label, Gtk::PACK_SHRINK);
        return box;
    }

    // Flattens the sections into list rows. Three songs here and two in other collections give six
    // rows, with the one painted header at index 3.
    void fillSongs(const std::vector<SongSection>& sections) {
        // Names by collection uuid, looked up for labelled sections; a collection without a name
        // gets the default collection's text.
        std::map<std::string, std::string> names;
        if (const auto& list = _collections.value().value()) {
            for (const auto& c : *list)
                names[c.collection.uuid()] =
                    c.collection.name().value_or(t("My scores", "Mis partituras", "I miei spartiti"));
        }
        auto rows = std::make_shared<std::vector<SongListRow>>();
        for (std::size_t s = 0; s < sections.size(); ++s) {
            const SongSection& section = sections[s];
            // The first header is shown above the list, with the cards.
            if (s > 0) rows->push_back({true, section.title + " · " + std::to_string(section.songs.size()), nullptr, {}, false});
            for (std::size_t i = 0; i < section.songs.size(); ++i) {
                SongListRow row;
                row.song = section.songs[i];
                // No line under a section's last song, so a divider does not run into the next
                // header.
                row.divider = i + 1 < section.songs.size();
                if (section.labelled) {
                    auto it = names.find(row.song->collectionUuid().value_or(std::string(defaultCollectionUuid)));
                    if (it != names.end()) row.collectionName = it->second;
                }
                rows->push_back(std::move(row));
            }
        }
        // Replaced before the model is set, so the painters and openRow() look up indexes in the
        // same rows the list is about to count.
        _rows = rows;
        // The last function gives each row its key: the song's uuid, or the header text with "h:"
        // in front so that it cannot be taken for a song.
        _songs->setModel<SongListRow>(
            rows, [](const SongListRow& r) { return r.header ? kHeaderRow : kSongRow; },
            // What a screen reader says: the row as painted, collection and
            // the quoted line included (once the song's text is read).
            [this, unknown = t("Unknown Artist", "Artista desconocido", "Artista sconosciuto")](const SongListRow& r) {
                if (r.header) return r.text;
                std::string name = r.song->title() + ", " + r.song->artist().value_or(unknown);
                if (!r.collectionName.empty()) name += " · " + r.collectionName;
                // Uses only texts already read by painting; asking for a row's name starts no read
                // of its own.
                auto it = _loaded.find(r.song->uuid());
                if (_shownResults && it != _loaded.end() && it->second)
                    if (auto match = _shownResults->textMatchFor(*it->second))
                        name += ", \u201C" + match->snippet + "\u201D";
                return name;
            },
            [](const SongListRow& r) { return r.header ? "h:" + r.text : r.song->uuid(); });
        _songs->queue_draw();
    }

    void paintHeader(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, const VirtualList::RowState& state) {
        auto theme = _theme.get();
        // A row asked for beyond the current rows is skipped, not read.
        if (!theme || index >= _rows->size()) return;
        auto layout = create_pango_layout("");
        Pango::FontDescription font = get_style_context()->get_font();
        font.set_weight(Pango::WEIGHT_BOLD);
        layout->set_font_description(font);
        layout->set_text((*_rows)[index].text);
        int w = 0, h = 0;
        layout->get_pixel_size(w, h);
        // Laid out as the headers above the list: icon, 8 px, the bold title; 8 px below.
        const double top = state.height - 8 - h;
        paintAppIcon(cr->cobj(), "collections_bookmark", 8, top + (h - 18) / 2.0, 18,
                     (*theme)[color::ColorRole::onSurface]);
        setSourceArgb(cr->cobj(), (*theme)[color::ColorRole::onSurface]);
        cr->move_to(8 + 18 + 8, top);
        layout->show_in_cairo_context(cr);
    }

    // Painting is also what starts the reading of a song's text, through loaded(). Until that
    // arrives there is no quoted line, as textMatchFor() gives nothing for a record without its
    // text.
    void paintSong(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, const VirtualList::RowState& state) {
        auto theme = _theme.get();
        if (!theme || !_shownResults || index >= _rows->size()) return;
        const SongListRow& row = (*_rows)[index];
        const Score& song = loaded(*row.song, index);
        ScoreRowContent content;
        content.title = song.title();
        content.artist = song.artist().value_or(t("Unknown Artist", "Artista desconocido", "Artista sconosciuto"));
        if (!row.collectionName.empty()) content.artistNote = " · " + row.collectionName;
        content.coverSeed = song.title();
        content.divider = row.divider;
        content.dividerIndent = 16;
        content.highlight = highlight(*_shownResults);
        // The row under the keyboard cursor gets the same tint as the one under the pointer.
        SearchRowPainter::paint(cr, state.width, content, _shownResults->textMatchFor(song), *theme,
                                state.hovered || state.cursor, _paintCache);
    }

    // The search gives records without their texts; a row's text is read
    // when the row is first painted, and the row is painted again with it.
    const Score& loaded(const Score& song, std::size_t row) {
        // A record that came with its content is used as it is. For the others the map has three
        // states: no entry means not asked, null means asked, and a record means read.
        if (!std::holds_alternative<UnloadedContent>(song.content())) return song;
        auto it = _loaded.find(song.uuid());
        if (it != _loaded.end()) return it->second ? *it->second : song;
        // Entered before the request, so repaints in the meantime do not ask for the same song
        // again.
        _loaded[song.uuid()] = nullptr;
        std::weak_ptr<bool> alive = _alive;
        const std::string uuid = song.uuid();
        // The memory cache gets the first 30 songs by rank, the same bound the controller uses, so
        // scrolling through a long list does not fill it.
        const bool warm = rankOf(uuid) < SearchResultsController::kWarmCache;
        _scope.get(scoreRepositoryProvider).getScoreById(uuid, [this, alive, uuid, row, warm](Outcome<std::optional<Score>> outcome) {
            // On a failed read or a missing song the null entry stays, and the row goes on showing
            // the record without its text until the map is cleared.
            if (alive.expired() || !outcome.ok() || !outcome.value()) return;
            auto full = std::make_shared<const Score>(std::move(*outcome.value()));
            _loaded[uuid] = full;
            if (warm && _scope.exists(scoreMemoryCacheProvider)) _scope.get(scoreMemoryCacheProvider).put(full);
            // The rows may have changed while the text was read. The single row is repainted only
            // if it still shows this song; otherwise the whole list is.
            if (row < _rows->size() && !(*_rows)[row].header && (*_rows)[row].song->uuid() == uuid) _songs->queueDrawRow(row);
            else _songs->queue_draw();
        });
        return song;
    }

    // The place in the results' rank order, looked for among the first 30 only. Later songs give
    // SIZE_MAX, which fails the caller's comparison just like a song that is not there.
    std::size_t rankOf(const std::string& uuid) const {
        if (!_shownResults) return SIZE_MAX;
        for (std::size_t i = 0; i < _shownResults->scores.size() && i < SearchResultsController::kWarmCache; ++i)
            if (_shownResults->scores[i].uuid() == uuid) return i;
        return SIZE_MAX;
    }

    // In the wide form a setlist opens in the setlists pane, which this
    // full-screen page would cover: the page gives way (the query stays for
    // the next visit). Deferred: the row asking is part of this page.
    void openSetlist(const std::string& uuid) {
        const std::string path = "/setlists/" + uuid;
        if (!_scope.get(wideLayoutProvider).get()) {
            _router.push(path);
            return;
        }
        // The callback holds the router and not this page, because the page may be gone by the
        // time it runs.
        Router* router = &_router;
        Glib::signal_idle().connect_once([router, path] { router->go(path); });
    }

    // Reached by activating a list row; headers are rows too but lead nowhere.
    void openRow(std::size_t index) {
        if (!_rows || index >= _rows->size() || (*_rows)[index].header) return;
        const Score& song = *(*_rows)[index].song;
        // The answer is dropped on purpose: the song opens without waiting for the mark to be
        // stored.
        _scope.get(scoreRepositoryProvider).markAsAccessed(song.uuid(), [](Outcome<std::monostate>) {});
        const bool pdf = std::holds_alternative<PdfContent>(song.content());
        songOpened(*analyticsOf(&_scope), pdf ? SongKind::pdf : SongKind::chordpro, SongOpenedFrom::search);
        _router.push("/score/" + song.uuid());
    }

    // The scope and the holders below are references, so they have to outlive the page.
    ProviderScope& _scope;
    SearchQueryNotifier& _query;
    AppMessages& _messages;
    ThemeDataHolder& _theme;
    CollectionsHolder& _collections;
    CurrentCollectionUuidHolder& _currentCollection;
    Router& _router;
    WindowKeys& _keys;
    int _escapeId = 0;
    std::unique_ptr<SearchResultsController> _search;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::map<std::string, std::shared_ptr<const Score>> _loaded;  // null while reading
    // Null until the first results are shown, then the owner of the songs that _rows and the
    // painters point to.
    std::shared_ptr<SearchResults> _shownResults;
    // Starts as an empty vector, so row lookups work before the first results.
    std::shared_ptr<const std::vector<SongListRow>> _rows = std::make_shared<std::vector<SongListRow>>();
    ScoreRowPaintCache _paintCache{64};

public:
    Gtk::Entry _field;
    Gtk::Stack _stack;
    Gtk::Label _emptyText;
    Gtk::Spinner _spinner;
    Gtk::Label _error;
    Gtk::Label _noneTitle;
    Gtk::Label _noneText;
    Gtk::Button _noneButton;
    Gtk::Overlay _results;
    Gtk::ScrolledWindow* _songScroller = nullptr;
    Gtk::EventBox _cardsHolder;
    Gtk::Box _cards{Gtk::ORIENTATION_VERTICAL};
    std::vector<Gtk::Widget*> _cardRows;  // artist and setlist rows, top to bottom
    // The height last measured, kept for placeOverlay(), which runs during allocation and does not
    // measure the cards again.
    double _cardsHeight = 0;
    int _buttonHeight = 0;
    VirtualList* _songs = nullptr;
    Gtk::Button _moreButton;
    Gtk::DrawingArea _fade;
    // The last member, so it is destroyed first, ahead of the widgets and the controller its
    // callbacks use.
    Subscriptions _subscriptions;
};

}  // namespace

// Puts the page together: title bar above, the results filling the middle and the field in the
// floating island. The view still owns the field and the stack as members, although they sit in
// different parents.
Gtk::Widget* buildSearchRoutePage(const RouteState&, ProviderScope& scope) {
    Router& router = scope.get(appRouterProvider);
    const auto& l10n = AppLocalizations::of(scope.get(appMessagesProvider));
    auto* view = Gtk::make_managed<SearchView>(scope);
    // A function and not a string, because the title is needed now and again after each language
    // change.
    auto title = [](const AppLocalizations& l) {
        return std::string(
            libraryText(l.localeName(), "Search your library", "Buscar en la biblioteca", "Cerca nella libreria"));
    };
    auto* bar = Gtk::make_managed<SubPageAppBar>(l10n, title(l10n), [&router] { router.back(); });
    // The language may change while the page is open, as the rest of the page does.
    auto& messages = scope.get(appMessagesProvider);
    // The messages outlive the page, so the connection is tied to the bar and ends when the bar is
    // destroyed.
    messages.signalChanged().connect(sigc::track_obj(
        [bar, title, &messages](const auto&) { bar->setTitle(title(AppLocalizations::of(messages))); }, *bar));
    // The field floats at the bottom; the body of the view fills the page.
    auto* island = Gtk::make_managed<FloatingIsland>();
    island->set_name("search_bar_hero");
    view->field().set_size_request(-1, 40);
    view->field().set_width_chars(40);
    island->set_halign(Gtk::ALIGN_CENTER);
    island->append(view->field());
    view->pack_start(view->_stack, Gtk::PACK_EXPAND_WIDGET);
    auto* page = Gtk::make_managed<FloatingScaffold>(*view, bar, island);
    page->set_name("search_view_scaffold");
    page->show_all();
    return page;
}

}  // namespace bramet
