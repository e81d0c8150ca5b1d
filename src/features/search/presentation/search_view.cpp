#include "features/search/presentation/search_view.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <pangomm/attrlist.h>
#include <pangomm/layout.h>

#include "core/domain/analytics/analytics_shortcuts.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/score_memory_cache.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/cairo_color.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/collections/domain/collection.hpp"
#include "features/collections/presentation/collection_holders.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/scores/data/score_repository.hpp"
#include "features/scores/presentation/library/artist_route_args.hpp"
#include "features/scores/presentation/library/library_providers.hpp"
#include "features/scores/presentation/library/library_texts.hpp"
#include "features/scores/presentation/library/score_row_painter.hpp"
#include "features/search/presentation/search_providers.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

constexpr double kSnippetHeight = 26;
constexpr double kSongRowExtent = ScoreRowPainter::kRowHeight + kSnippetHeight;
constexpr int kHeaderRow = 0;
constexpr int kSongRow = 1;

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

Pango::Color pangoColor(color::Argb argb) {
    Pango::Color c;
    c.set_red(static_cast<guint16>(((argb >> 16) & 0xff) * 257));
    c.set_green(static_cast<guint16>(((argb >> 8) & 0xff) * 257));
    c.set_blue(static_cast<guint16>((argb & 0xff) * 257));
    return c;
}

// One painted row of the artist card (the library's artist row).
class ArtistCardRow : public Gtk::DrawingArea {
public:
    ArtistCardRow(ScoreRowContent content, std::shared_ptr<const ThemeData> theme, std::function<void()> onTap)
        : _content(std::move(content)), _theme(std::move(theme)), _onTap(std::move(onTap)) {
        set_size_request(-1, static_cast<int>(ScoreRowPainter::kRowHeight));
        set_can_focus(true);
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
        _click = Gtk::GestureMultiPress::create(*this);
        _click->signal_released().connect([this](int, double, double) { _onTap(); });
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        if (_theme)
            ScoreRowPainter::paint(cr, get_allocated_width(), get_allocated_height(), _content, *_theme, has_focus());
        return true;
    }
    bool on_key_press_event(GdkEventKey* e) override {
        if (e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter || e->keyval == GDK_KEY_space) {
            _onTap();
            return true;
        }
        return Gtk::DrawingArea::on_key_press_event(e);
    }
    bool on_focus_in_event(GdkEventFocus* e) override {
        queue_draw();
        return Gtk::DrawingArea::on_focus_in_event(e);
    }
    bool on_focus_out_event(GdkEventFocus* e) override {
        queue_draw();
        return Gtk::DrawingArea::on_focus_out_event(e);
    }

private:
    ScoreRowContent _content;
    std::shared_ptr<const ThemeData> _theme;
    std::function<void()> _onTap;
    Glib::RefPtr<Gtk::GestureMultiPress> _click;
};

struct SongListRow {
    bool header = false;
    std::string text;              // header: "Scores · 3"
    const Score* song = nullptr;   // into the shown results
    std::string collectionName;    // "In other collections" only
    bool divider = true;
};

class SearchView : public Gtk::Box {
public:
    explicit SearchView(ProviderScope& scope)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
          _scope(scope),
          _query(scope.get(searchQueryProvider)),
          _messages(scope.get(appMessagesProvider)),
          _theme(scope.get(themeDataProvider)),
          _collections(scope.get(collectionsProvider)),
          _currentCollection(scope.get(currentCollectionUuidProvider)),
          _router(scope.get(appRouterProvider)) {
        set_name("search_view");
        SearchResultsController::Parts parts{_query,
                                             scope.get(scoreRepositoryProvider),
                                             scope.get(setlistRepositoryProvider),
                                             scope.get(scoreListControllerProvider),
                                             scope.get(timerSourceProvider),
                                             scope.exists(scoreMemoryCacheProvider)
                                                 ? &scope.get(scoreMemoryCacheProvider)
                                                 : nullptr};
        _results = std::make_unique<SearchResultsController>(parts);
        build();
        const auto refresh = [this](const auto&) { update(); };
        _subscriptions += _results->state().signalChanged().connect([this](const AsyncValue<SearchResults>& value) {
            if (!value.isLoading()) _loaded.clear();  // an edited song shows its new text
            update();
        });
        _subscriptions += _collections.state().signalChanged().connect(refresh);
        _subscriptions += _currentCollection.state().signalChanged().connect(refresh);
        _subscriptions += _theme.signalChanged().connect(refresh);
        _subscriptions += _messages.signalChanged().connect([this](const auto&) { applyTexts(); update(); });
        applyTexts();
        update();
        signal_map().connect([this] { _field.grab_focus(); });
    }

    ~SearchView() override { *_alive = false; }

    Gtk::Entry& field() { return _field; }

private:
    std::string locale() const { return AppLocalizations::of(_messages).localeName(); }
    std::string t(std::string_view en, std::string_view es, std::string_view it) const {
        return std::string(libraryText(locale(), en, es, it));
    }

    void build() {
        _field.set_name("search_field");
        _field.set_has_frame(false);
        _field.set_hexpand(true);
        _field.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
        _field.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
        _field.set_text(_query.get());
        _field.signal_changed().connect([this] {
            _query.set(_field.get_text());
            updateClearIcon();
        });
        _field.signal_icon_release().connect([this](Gtk::EntryIconPosition pos, const GdkEventButton*) {
            if (pos == Gtk::ENTRY_ICON_SECONDARY) clear();
        });
        _field.signal_key_press_event().connect(
            [this](GdkEventKey* e) {
                if (e->keyval == GDK_KEY_Escape) {
                    if (!_field.get_text().empty()) clear();
                    else _router.back();
                    return true;
                }
                if (e->keyval == GDK_KEY_Down) return focusFirstResult();
                return false;
            },
            false);

        // The body: placeholder, spinner, error, no results, or the results.
        _stack.set_name("search_body");
        _stack.set_margin_start(16);
        _stack.set_margin_end(16);
        _stack.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);

        auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
        empty->set_name("search_empty");
        empty->set_valign(Gtk::ALIGN_CENTER);
        auto* emptyIcon = Gtk::make_managed<Gtk::Image>();
        emptyIcon->set_from_icon_name("system-search-symbolic", Gtk::ICON_SIZE_DIALOG);
        emptyIcon->set_pixel_size(64);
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
        auto* noneIcon = Gtk::make_managed<Gtk::Image>();
        noneIcon->set_from_icon_name("edit-find-replace-symbolic", Gtk::ICON_SIZE_DIALOG);
        noneIcon->set_pixel_size(64);
        noneIcon->set_opacity(0.5);
        _noneTitle.get_style_context()->add_class("title-large");
        _noneText.set_line_wrap(true);
        _noneText.set_justify(Gtk::JUSTIFY_CENTER);
        _noneText.get_style_context()->add_class("dim-label");
        _noneButton.set_name("search_online");
        _noneButton.set_halign(Gtk::ALIGN_CENTER);
        _noneButton.get_style_context()->add_class("suggested-action");
        _noneButton.signal_clicked().connect([this] { searchOnline(); });
        none->pack_start(*noneIcon, Gtk::PACK_SHRINK);
        none->pack_start(_noneTitle, Gtk::PACK_SHRINK);
        none->pack_start(_noneText, Gtk::PACK_SHRINK);
        none->pack_start(_noneButton, Gtk::PACK_SHRINK);
        _stack.add(*none, "none");

        // Results: the small artist and setlist cards above, the songs on a
        // virtual list below (thousands of rows cost what the visible ones do).
        _resultsBox.set_name("search_results");
        _resultsBox.set_margin_top(54);  // the first header starts below the floating top bar
        _cards.set_name("search_cards");
        _cardsScroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        _cardsScroller.set_propagate_natural_height(true);
        _cardsScroller.set_max_content_height(300);
        _cardsScroller.add(_cards);
        _resultsBox.pack_start(_cardsScroller, Gtk::PACK_SHRINK);
        _songs = Gtk::make_managed<VirtualList>();
        _songs->set_name("search_song_list");
        _songs->setRowExtent(kSongRowExtent);
        _songs->setInsets(0, 100);  // room for the floating search field
        _songs->setRowPainter(kHeaderRow, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t i,
                                                 const VirtualList::RowState& s) { paintHeader(cr, i, s); });
        _songs->setRowPainter(kSongRow, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t i,
                                               const VirtualList::RowState& s) { paintSong(cr, i, s); });
        _songs->signalActivated().connect([this](std::size_t row) { openRow(row); });
        _songs->signal_key_press_event().connect(
            [this](GdkEventKey* e) {
                if (e->keyval == GDK_KEY_Up && _songs->cursor() && *_songs->cursor() <= firstSongRow()) {
                    _field.grab_focus();
                    return true;
                }
                if (e->keyval == GDK_KEY_Escape) {
                    _field.grab_focus();
                    return true;
                }
                return false;
            },
            false);
        _resultsBox.pack_start(ScrollCanvas::inScroller(*_songs), Gtk::PACK_EXPAND_WIDGET);
        _moreButton.set_name("search_online_more");
        _moreButton.set_relief(Gtk::RELIEF_NONE);
        _moreButton.set_halign(Gtk::ALIGN_CENTER);
        _moreButton.set_margin_top(16);
        _moreButton.set_margin_bottom(100);  // room for the floating search field
        _moreButton.signal_clicked().connect([this] { searchOnline(); });
        _resultsBox.pack_start(_moreButton, Gtk::PACK_SHRINK);
        _stack.add(_resultsBox, "results");
        _stack.set_vexpand(true);
    }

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
        updateClearIcon();
    }

    static void setButton(Gtk::Button& button, const std::string& text) {
        if (auto* old = button.get_child()) button.remove();
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("web-browser-symbolic", Gtk::ICON_SIZE_BUTTON);
        box->pack_start(*icon, Gtk::PACK_SHRINK);
        box->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
        box->show_all();
        button.add(*box);
    }

    void updateClearIcon() {
        if (_field.get_text().empty()) {
            _field.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
        } else {
            _field.set_icon_from_icon_name("edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
            _field.set_icon_tooltip_text(t("Clear search", "Borrar búsqueda", "Svuota ricerca"),
                                         Gtk::ENTRY_ICON_SECONDARY);
        }
    }

    void clear() {
        _field.set_text("");
        _query.set("");
        _field.grab_focus();
    }

    void searchOnline() { _router.push("/web-import", trimmed(_query.get())); }

    bool focusFirstResult() {
        if (_stack.get_visible_child_name() != "results") return false;
        if (!_cards.get_children().empty()) {
            for (auto* card : _cards.get_children())
                if (card->child_focus(Gtk::DIR_TAB_FORWARD)) return true;
        }
        if (_songs->rowCount() == 0) return false;
        _songs->grab_focus();
        _songs->setCursor(firstSongRow());
        return true;
    }

    std::size_t firstSongRow() const {
        for (std::size_t i = 0; i < _rows->size(); ++i)
            if (!(*_rows)[i].header) return i;
        return 0;
    }

    void update() {
        const std::string query = _query.get();
        if (trimmed(query).empty()) {
            _stack.set_visible_child("empty");
            return;
        }
        const auto& state = _results->state().get();
        if (state.hasError()) {
            _error.set_text(t("Error: ", "Error: ", "Errore: ") + state.errorMessage());
            _stack.set_visible_child("error");
            return;
        }
        if (!state.value() || (state.value()->scores.empty() && state.value()->setlists.empty())) {
            // A query still waiting shows the spinner, never a premature "No results".
            _stack.set_visible_child(state.isLoading() ? "loading" : "none");
            return;
        }
        const SearchResults& results = *state.value();
        _shownResults = std::make_shared<SearchResults>(results);
        fillCards(*_shownResults);
        fillSongs(*_shownResults);
        _stack.set_visible_child("results");
    }

    std::string highlight(const SearchResults& results) const {
        return results.query.empty() ? _query.get() : results.query;
    }

    void fillCards(const SearchResults& results) {
        for (auto* child : _cards.get_children()) {
            _cards.remove(*child);
            delete child;
        }
        const std::string locale = this->locale();
        auto theme = _theme.get();
        if (!results.artists.empty()) {
            _cards.pack_start(*header("system-users-symbolic", t("Artists", "Artistas", "Artisti"),
                                      results.artists.size(), "search_header_artists"),
                              Gtk::PACK_SHRINK);
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            card->set_name("search_artists");
            card->get_style_context()->add_class("card");
            for (std::size_t i = 0; i < results.artists.size(); ++i) {
                const LibraryArtist artist = results.artists[i];
                ScoreRowContent row;
                row.title = artist.name.empty() ? libraryNames(locale).unknownArtist : artist.name;
                row.artist = librarySongCount(locale, static_cast<std::size_t>(artist.songCount));
                row.coverSeed = row.title;
                row.divider = i + 1 < results.artists.size();
                auto* item = Gtk::make_managed<ArtistCardRow>(
                    row, theme, [this, artist] { _router.push("/artist", ArtistRouteArgs{artist.name, false}); });
                item->set_name("search_artist_" + std::to_string(i));
                card->pack_start(*item, Gtk::PACK_SHRINK);
            }
            _cards.pack_start(*card, Gtk::PACK_SHRINK);
        }
        if (!results.setlists.empty()) {
            _cards.pack_start(*header("view-list-symbolic", t("Setlists", "Setlists", "Scalette"),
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
                auto* item = Gtk::make_managed<SetlistListItem>(_scope, std::move(parts));
                card->pack_start(*item, Gtk::PACK_SHRINK);
            }
            _cards.pack_start(*card, Gtk::PACK_SHRINK);
        }
        _cards.show_all();
        _cardsScroller.set_visible(!results.artists.empty() || !results.setlists.empty());
    }

    Gtk::Widget* header(const std::string& icon, const std::string& title, std::size_t count,
                        const std::string& name) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        box->set_name(name);
        box->set_margin_top(24);
        box->set_margin_bottom(8);
        box->set_margin_start(8);
        box->set_margin_end(8);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
        image->set_pixel_size(18);
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_markup("<b>" + Glib::Markup::escape_text(title + " · " + std::to_string(count)) + "</b>");
        box->pack_start(*image, Gtk::PACK_SHRINK);
        box->pack_start(*label, Gtk::PACK_SHRINK);
        return box;
    }

    void fillSongs(const SearchResults& results) {
        // Collections: while they load there are none and the current one is the default.
        std::map<std::string, std::string> names;
        std::size_t collectionCount = 0;
        if (const auto& list = _collections.value().value()) {
            collectionCount = list->size();
            for (const auto& c : *list)
                names[c.collection.uuid()] = c.collection.name().value_or(t("My scores", "Mis partituras", "I miei spartiti"));
        }
        std::string current(defaultCollectionUuid);
        if (const auto& uuid = _currentCollection.value().value()) current = *uuid;
        std::vector<const Score*> here, others;
        for (const auto& song : results.scores) {
            const std::string collection = song.collectionUuid().value_or(std::string(defaultCollectionUuid));
            if (collectionCount > 1 && collection != current) others.push_back(&song);
            else here.push_back(&song);
        }
        auto rows = std::make_shared<std::vector<SongListRow>>();
        const auto section = [&](const std::vector<const Score*>& songs, const std::string& title, bool labelled) {
            if (songs.empty()) return;
            rows->push_back({true, title + " · " + std::to_string(songs.size()), nullptr, {}, false});
            for (std::size_t i = 0; i < songs.size(); ++i) {
                SongListRow row;
                row.song = songs[i];
                row.divider = i + 1 < songs.size();
                if (labelled) {
                    auto it = names.find(songs[i]->collectionUuid().value_or(std::string(defaultCollectionUuid)));
                    if (it != names.end()) row.collectionName = it->second;
                }
                rows->push_back(std::move(row));
            }
        };
        section(here, t("Scores", "Partituras", "Spartiti"), false);
        section(others, t("In other collections", "En otras colecciones", "In altre raccolte"), true);
        _rows = rows;
        _songs->setModel<SongListRow>(
            rows, [](const SongListRow& r) { return r.header ? kHeaderRow : kSongRow; },
            [](const SongListRow& r) { return r.header ? r.text : r.song->title(); },
            [](const SongListRow& r) { return r.header ? "h:" + r.text : r.song->uuid(); });
        _songs->queue_draw();
    }

    void paintHeader(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, const VirtualList::RowState& state) {
        auto theme = _theme.get();
        if (!theme || index >= _rows->size()) return;
        auto layout = create_pango_layout("");
        Pango::FontDescription font = get_style_context()->get_font();
        font.set_weight(Pango::WEIGHT_BOLD);
        layout->set_font_description(font);
        layout->set_text((*_rows)[index].text);
        int w = 0, h = 0;
        layout->get_pixel_size(w, h);
        setSourceArgb(cr->cobj(), (*theme)[color::ColorRole::onSurface]);
        cr->move_to(8, state.height - 8 - h);
        layout->show_in_cairo_context(cr);
    }

    void paintSong(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, const VirtualList::RowState& state) {
        auto theme = _theme.get();
        if (!theme || !_shownResults || index >= _rows->size()) return;
        const SongListRow& row = (*_rows)[index];
        const Score& song = loaded(*row.song, index);
        auto match = _shownResults->textMatchFor(song);
        ScoreRowContent content;
        content.title = song.title();
        content.artist = song.artist().value_or(t("Unknown Artist", "Artista desconocido", "Artista sconosciuto"));
        if (!row.collectionName.empty()) content.artist += " · " + row.collectionName;
        content.coverSeed = song.title();
        content.divider = false;
        cr->save();
        ScoreRowPainter::paint(cr, state.width, ScoreRowPainter::kRowHeight, content, *theme,
                               state.hovered || state.cursor, _paintCache);
        cr->restore();
        if (match) paintSnippet(cr, *match, state.width, *theme);
        if (row.divider) {
            setSourceArgb(cr->cobj(), (*theme)[color::ColorRole::outlineVariant]);
            cr->rectangle(16, state.height - 1, state.width - 32, 1);
            cr->fill();
        }
    }

    // The quoted line under the row, the matched words in bold on the
    // primary container; the text is set as plain text so "<" or "&" stay literal.
    void paintSnippet(const Cairo::RefPtr<Cairo::Context>& cr, const ScoreTextMatch& match, double width,
                      const ThemeData& theme) {
        auto layout = create_pango_layout("");
        const std::string text = "“" + match.snippet + "”";
        layout->set_text(text);
        layout->set_width(static_cast<int>((width - 32 - ScoreRowPainter::kCover) * PANGO_SCALE));
        layout->set_ellipsize(Pango::ELLIPSIZE_END);
        Pango::FontDescription font = get_style_context()->get_font();
        font.set_style(Pango::STYLE_ITALIC);
        font.set_size(10 * PANGO_SCALE);
        layout->set_font_description(font);
        const auto at = text.find(match.matched);
        if (!match.matched.empty() && at != std::string::npos) {
            Pango::AttrList attrs;
            auto bold = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
            bold.set_start_index(static_cast<unsigned>(at));
            bold.set_end_index(static_cast<unsigned>(at + match.matched.size()));
            attrs.insert(bold);
            const auto bg = pangoColor(theme[color::ColorRole::primaryContainer]);
            auto back = Pango::Attribute::create_attr_background(bg.get_red(), bg.get_green(), bg.get_blue());
            back.set_start_index(static_cast<unsigned>(at));
            back.set_end_index(static_cast<unsigned>(at + match.matched.size()));
            attrs.insert(back);
            layout->set_attributes(attrs);
        }
        setSourceArgb(cr->cobj(), theme[color::ColorRole::onSurfaceVariant]);
        cr->move_to(16 + ScoreRowPainter::kCover + 12, ScoreRowPainter::kRowHeight - 6);
        layout->show_in_cairo_context(cr);
    }

    // The search gives records without their texts; a row's text is read
    // when the row is first painted, and the row is painted again with it.
    const Score& loaded(const Score& song, std::size_t row) {
        if (!std::holds_alternative<UnloadedContent>(song.content())) return song;
        auto it = _loaded.find(song.uuid());
        if (it != _loaded.end()) return it->second ? *it->second : song;
        _loaded[song.uuid()] = nullptr;
        std::weak_ptr<bool> alive = _alive;
        const std::string uuid = song.uuid();
        const bool warm = rankOf(uuid) < SearchResultsController::kWarmCache;
        _scope.get(scoreRepositoryProvider).getScoreById(uuid, [this, alive, uuid, row, warm](Outcome<std::optional<Score>> outcome) {
            if (alive.expired() || !outcome.ok() || !outcome.value()) return;
            auto full = std::make_shared<const Score>(std::move(*outcome.value()));
            _loaded[uuid] = full;
            if (warm && _scope.exists(scoreMemoryCacheProvider)) _scope.get(scoreMemoryCacheProvider).put(full);
            if (row < _rows->size() && !(*_rows)[row].header && (*_rows)[row].song->uuid() == uuid) _songs->queueDrawRow(row);
            else _songs->queue_draw();
        });
        return song;
    }

    std::size_t rankOf(const std::string& uuid) const {
        if (!_shownResults) return SIZE_MAX;
        for (std::size_t i = 0; i < _shownResults->scores.size() && i < SearchResultsController::kWarmCache; ++i)
            if (_shownResults->scores[i].uuid() == uuid) return i;
        return SIZE_MAX;
    }

    void openRow(std::size_t index) {
        if (!_rows || index >= _rows->size() || (*_rows)[index].header) return;
        const Score& song = *(*_rows)[index].song;
        _scope.get(scoreRepositoryProvider).markAsAccessed(song.uuid(), [](Outcome<std::monostate>) {});
        const bool pdf = std::holds_alternative<PdfContent>(song.content());
        songOpened(*analyticsOf(&_scope), pdf ? SongKind::pdf : SongKind::chordpro, SongOpenedFrom::search);
        _router.push("/score/" + song.uuid());
    }

    ProviderScope& _scope;
    SearchQueryNotifier& _query;
    AppMessages& _messages;
    ThemeDataHolder& _theme;
    CollectionsHolder& _collections;
    CurrentCollectionUuidHolder& _currentCollection;
    Router& _router;
    std::unique_ptr<SearchResultsController> _results;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::map<std::string, std::shared_ptr<const Score>> _loaded;  // null while reading
    std::shared_ptr<SearchResults> _shownResults;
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
    Gtk::Box _resultsBox{Gtk::ORIENTATION_VERTICAL};
    Gtk::ScrolledWindow _cardsScroller;
    Gtk::Box _cards{Gtk::ORIENTATION_VERTICAL};
    VirtualList* _songs = nullptr;
    Gtk::Button _moreButton;
    Subscriptions _subscriptions;
};

}  // namespace

Gtk::Widget* buildSearchRoutePage(const RouteState&, ProviderScope& scope) {
    Router& router = scope.get(appRouterProvider);
    const auto& l10n = AppLocalizations::of(scope.get(appMessagesProvider));
    auto* view = Gtk::make_managed<SearchView>(scope);
    auto* bar = Gtk::make_managed<SubPageAppBar>(
        l10n, std::string(libraryText(l10n.localeName(), "Search your library", "Buscar en la biblioteca",
                                      "Cerca nella libreria")),
        [&router] { router.back(); });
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
