/*
 * An artist's page is built as an overlay: a scrolling header with song rows, a floating back
 * island, and a selection bar that replaces the island while songs are selected. Changes to the
 * library, filters, settings, messages or theme lead to update(), which recomputes the listing,
 * prunes the selection and refills the rows. Smaller changes, such as a cover arriving or a song
 * being toggled, go straight to fillRows(). Rows are reused by position and report their index, so
 * _listing must match the rows on screen. The route builder at the end turns route arguments into
 * the view.
 */
#include "features/library/presentation/artist_view.hpp"

#include <glibmm/markup.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include "core/presentation/widgets/progress_ring.hpp"

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/selection_bar.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/presentation/fields/artist_avatar.hpp"
#include "features/library/presentation/artist_listing.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/library/presentation/library_tab_page.hpp"
#include "features/library/presentation/library_texts.hpp"
#include "features/library/presentation/score_row_painter.hpp"
#include "features/library/presentation/song_versions_watch.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/songs/presentation/setlist_adder.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {
namespace {

// Matches the top of the large title in the scrolled column: 72 of margin, 168 of avatar and 16 of
// gap make 256. A change to one of those sizes moves the point where the bar title should appear.
constexpr double kTitleInBarAfter = 256;
constexpr int kHeaderAvatar = 168;
constexpr int kBarAvatar = 28;

// One song row, painted like the library's; tap, long press and right click.
class ArtistSongRow : public Gtk::DrawingArea {
public:
    // The height is fixed and the width is left to the parent. The row takes the keyboard focus so
    // that on_key_press_event can offer the same actions as the pointer.
    ArtistSongRow(std::function<void()> onTap, std::function<void()> onLongPress)
        : _onTap(std::move(onTap)), _onLongPress(std::move(onLongPress)) {
        set_size_request(-1, static_cast<int>(ScoreRowPainter::kRowHeight));
        set_can_focus(true);
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
        _click = Gtk::GestureMultiPress::create(*this);
        // Button 0 makes the gesture listen to every button; the handlers then tell primary from
        // secondary themselves.
        _click->set_button(0);
        // A long press has already acted by the time the button comes up, so _held keeps that
        // release from counting as a tap too.
        _click->signal_released().connect([this](int, double, double) {
            if (_click->get_current_button() == GDK_BUTTON_PRIMARY && !_held) _onTap();
            _held = false;
        });
        _click->signal_pressed().connect([this](int, double, double) {
            // Clearing the flag at each new press keeps an earlier hold, whose release may not
            // have arrived, from swallowing the next tap.
            _held = false;
            if (_click->get_current_button() == GDK_BUTTON_SECONDARY) _onLongPress();
        });
        _hold = Gtk::GestureLongPress::create(*this);
        _hold->signal_pressed().connect([this](double, double) {
            _held = true;
            _onLongPress();
        });
    }
    // Sets the accessible name to title and artist, so a caller that wants a longer name has to
    // set it after this call.
    void setContent(ScoreRowContent content, std::shared_ptr<const ThemeData> theme) {
        _content = std::move(content);
        _theme = std::move(theme);
        if (auto accessible = get_accessible()) accessible->set_name(_content.title + ", " + _content.artist);
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // Until setContent supplies a theme the row stays blank.
        if (_theme) {
            ScoreRowPainter::paint(cr, get_allocated_width(), get_allocated_height(), _content, *_theme, has_focus(),
                                   _paintCache);
        }
        return true;
    }
    // Enter, keypad Enter and space act as a tap; Menu and Shift+F10 stand in for the long press.
    // Other keys go on to GTK, which keeps focus movement working.
    bool on_key_press_event(GdkEventKey* event) override {
        if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_space) {
            _onTap();
            return true;
        }
        if (event->keyval == GDK_KEY_Menu || (event->keyval == GDK_KEY_F10 && (event->state & GDK_SHIFT_MASK))) {
            _onLongPress();
            return true;
        }
        return Gtk::DrawingArea::on_key_press_event(event);
    }
    bool on_focus_in_event(GdkEventFocus* e) override {
        // The painter is told whether the row has focus, so a change of focus needs a repaint.
        queue_draw();
        return Gtk::DrawingArea::on_focus_in_event(e);
    }
    bool on_focus_out_event(GdkEventFocus* e) override {
        queue_draw();
        return Gtk::DrawingArea::on_focus_out_event(e);
    }

private:
    std::function<void()> _onTap;
    std::function<void()> _onLongPress;
    ScoreRowContent _content;
    std::shared_ptr<const ThemeData> _theme;
    ScoreRowPaintCache _paintCache{32};
    Glib::RefPtr<Gtk::GestureMultiPress> _click;
    Glib::RefPtr<Gtk::GestureLongPress> _hold;
    bool _held = false;
};

// Keeps references to objects taken from the provider scope, so the scope and those objects must
// outlive the view. Widgets are members, except rows, avatars and the bar's parts, which are
// managed by their containers.
class ArtistView : public Gtk::Overlay {
public:
    // The order at the end matters: show_all_children comes before update(), because update() then
    // hides what does not apply yet, such as the scroller while the library loads.
    ArtistView(ProviderScope& scope, ArtistRouteArgs args)
        : _scope(scope),
          _args(std::move(args)),
          _library(scope.get(scoreListControllerProvider)),
          _filters(scope.get(libraryFiltersProvider)),
          _settings(scope.get(appSettingsProvider)),
          _messages(scope.get(appMessagesProvider)),
          _router(scope.get(appRouterProvider)),
          _theme(scope.get(themeDataProvider)),
          _covers(&scope.get(coverCacheProvider)) {
        set_name("artist_view");
        _content.set_margin_top(72);
        _avatarSlot.set_name("artist_avatar");
        _avatarSlot.set_halign(Gtk::ALIGN_CENTER);
        _content.pack_start(_avatarSlot, Gtk::PACK_SHRINK);
        _title.set_margin_top(12);  // 16 below the avatar with the column's spacing
        _title.set_name("artist_title");
        _title.set_line_wrap(true);
        _title.set_justify(Gtk::JUSTIFY_CENTER);
        _summary.set_name("artist_summary");
        _summary.get_style_context()->add_class("dim-label");
        _content.pack_start(_title, Gtk::PACK_SHRINK);
        _content.pack_start(_summary, Gtk::PACK_SHRINK);
        _noteText.set_name("artist_filter_note");
        _noteButton.set_name("artist_filter_note_action");
        _noteButton.signal_clicked().connect([this] {
            _showAll = !_showAll;
            update();
        });
        _note.set_halign(Gtk::ALIGN_CENTER);
        _note.pack_start(_noteText, Gtk::PACK_SHRINK);
        _note.pack_start(_noteButton, Gtk::PACK_SHRINK);
        // Keeps show_all_children from revealing the note. It also skips the note's children,
        // which is why update() shows the text and the button itself.
        _note.set_no_show_all(true);
        _content.pack_start(_note, Gtk::PACK_SHRINK);
        _rows.set_name("artist_songs");
        _rows.get_style_context()->add_class("artist-song-card");
        _rows.property_margin() = 8;
        _rows.set_margin_bottom(32);
        _content.pack_start(_rows, Gtk::PACK_SHRINK);
        _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        _scroller.add(_content);
        _spinner.set_halign(Gtk::ALIGN_CENTER);
        _spinner.set_valign(Gtk::ALIGN_CENTER);
        // The spinner is not packed here; update() adds it the first time it finds the library
        // loading with nothing to show.
        _body.pack_start(_scroller, Gtk::PACK_EXPAND_WIDGET);
        add(_body);

        // The back island; the small title joins it past the header.
        auto* back = makeIconButton("artist_back", "go-previous-symbolic", std::string(libraryText(locale(), "Back", "Atrás", "Indietro")),
                                    [this] { _router.back(); });
        _barTitle.get_style_context()->add_class("title-small");
        _barTitle.set_ellipsize(Pango::ELLIPSIZE_END);
        _barTitle.set_max_width_chars(28);
        _barReveal.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_RIGHT);
        _barReveal.set_transition_duration(250);
        _barAvatarSlot.set_valign(Gtk::ALIGN_CENTER);
        _barHeading.pack_start(_barAvatarSlot, Gtk::PACK_SHRINK);
        _barHeading.pack_start(_barTitle, Gtk::PACK_SHRINK);
        _barReveal.add(_barHeading);
        _island.append(*back);
        _island.append(_barReveal);
        _island.set_halign(Gtk::ALIGN_START);
        _island.set_valign(Gtk::ALIGN_START);
        _island.property_margin() = 12;
        add_overlay(_island);
        // Runs at each scroll step but touches the revealer only when the offset crosses the
        // limit, at 257 on the way down for instance.
        _scroller.get_vadjustment()->signal_value_changed().connect([this] {
            const bool past = _scroller.get_vadjustment()->get_value() > kTitleInBarAfter;
            if (past != _barReveal.get_reveal_child()) _barReveal.set_reveal_child(past);
        });

        // Taking the argument as auto lets one handler serve signals with different value types.
        // The value is ignored, since update() reads the current state itself.
        const auto refresh = [this](const auto&) { update(); };
        _subscriptions += _library.state().signalChanged().connect(refresh);
        _subscriptions += _filters.state().signalChanged().connect(refresh);
        _subscriptions += _settings.state().signalChanged().connect(refresh);
        _subscriptions += _messages.signalChanged().connect(refresh);
        _subscriptions += _theme.signalChanged().connect(refresh);
        // Returning true uses up the back request: with songs selected, the first back clears the
        // selection and the next one leaves the page. The mapped check lets a page that is not on
        // screen pass the request on.
        _guard = _router.addBackGuard([this] {
            if (_selection.empty() || !get_mapped()) return false;
            _selection.clear();
            update();
            return true;
        });
        show_all_children();
        update();
    }
    ~ArtistView() override {
        *_alive = false;
        // The guard's callback captures this view, so it must not stay registered after the view
        // is gone.
        _router.removeBackGuard(_guard);
    }

private:
    std::string locale() const { return AppLocalizations::of(_messages).localeName(); }

    // Default settings stand in while the stored ones have no value, so rows can be filled before
    // they load.
    AppSettings settings() const {
        const auto& value = _settings.state().get();
        return value.value() ? *value.value() : AppSettings{};
    }

    // Brings the whole page in line with the current providers. The listing comes first, then the
    // selection, and the rows and the bar last, because each step reads the one before.
    void update() {
        const auto& library = _library.value();
        // The spinner is for a first load only. A reload that still has its earlier value goes on
        // below and leaves the rows in view.
        if (library.isLoading() && !library.value()) {
            // The parent check keeps the spinner from being packed twice when update() runs again
            // during the load.
            if (!_spinner.get_parent()) _body.pack_start(_spinner, Gtk::PACK_EXPAND_WIDGET);
            _scroller.hide();
            _spinner.show();
            _spinner.start();
            return;
        }
        _spinner.hide();
        _scroller.show();
        const std::string l = locale();
        ArtistListingInputs in{.name = _args.name,
                               .respectFilters = _args.respectFilters,
                               .showAll = _showAll,
                               .filters = _filters.value(),
                               .names = libraryNames(l),
                               .localeName = l};
        // A library with no value that is not loading either is listed as empty, which gives the
        // "No songs" summary.
        const LibraryList songs = library.value().value_or(nullptr);
        _listing = computeArtistListing(songs ? *songs : std::vector<Score>{}, in);
        // Pruned before the bar is updated, so the count there leaves out songs that a filter or a
        // deletion has taken off the page.
        _selection = keepShown(_selection, _listing.shown);
        // The title is stored text placed inside markup, so it has to be escaped: the ampersand in
        // "A & B" would otherwise break the parsing.
        _title.set_markup("<span size='xx-large' weight='bold'>" +
                          Glib::Markup::escape_text(_listing.title).raw() + "</span>");
        _barTitle.set_text(_listing.title);
        placeAvatars(LibraryArtist::of(_listing.title, _listing.shown));
        _summary.set_text(_listing.summary);
        _note.set_visible(_listing.note.has_value());
        if (_listing.note) {
            _noteText.set_text(*_listing.note);
            _noteButton.set_label(_listing.noteAction);
            _noteText.show();
            _noteButton.show();
        }
        fillRows();
        updateSelectionBar();
    }

    // The avatars are remade only when the artist's picture would change.
    void placeAvatars(LibraryArtist artist) {
        // Since update() runs on each settings or theme change too, this early return spares the
        // avatars from being rebuilt when nothing about them differs.
        if (_avatarArtist && *_avatarArtist == artist) return;
        for (auto* slot : {&_avatarSlot, &_barAvatarSlot}) {
            // The avatars are managed widgets, so taking them out of their slot also destroys
            // them.
            for (auto* child : slot->get_children()) slot->remove(*child);
        }
        auto* large = Gtk::make_managed<ArtistAvatar>(artist, kHeaderAvatar, _covers);
        _avatarSlot.pack_start(*large, Gtk::PACK_SHRINK);
        large->show();
        auto* small = Gtk::make_managed<ArtistAvatar>(artist, kBarAvatar, _covers);
        _barAvatarSlot.pack_start(*small, Gtk::PACK_SHRINK);
        small->show();
        _avatarArtist = std::move(artist);
    }

    // Existing rows are given new content in place, missing ones are appended and surplus ones
    // removed. A refill therefore leaves the keyboard focus on the same position in the list.
    void fillRows() {
        auto theme = _theme.get();
        const AppSettings values = settings();
        const std::string unknown = libraryNames(locale()).unknownArtist;
        auto children = _rows.get_children();
        // Walks back from the end: going from 5 rows to 3 removes those at 4 and 3. The entries of
        // children below the new size stay valid for the loop that follows.
        for (std::size_t i = children.size(); i > _listing.shown.size(); --i) _rows.remove(*children[i - 1]);
        for (std::size_t i = 0; i < _listing.shown.size(); ++i) {
            const Score& song = _listing.shown[i];
            ArtistSongRow* row = nullptr;
            if (i < children.size()) {
                // The cast holds because nothing but ArtistSongRow is packed into _rows.
                row = static_cast<ArtistSongRow*>(children[i]);
            } else {
                // The callbacks capture the position, not the song. A reused row thus acts on
                // whatever song _listing holds there now, and tapped() and toggle() check the
                // range.
                row = Gtk::make_managed<ArtistSongRow>([this, i] { tapped(i); }, [this, i] { toggle(i); });
                _rows.pack_start(*row, Gtk::PACK_SHRINK);
                row->show();
            }
            ScoreRowContent content;
            content.title = song.title();
            content.artist = song.artist().value_or(unknown);
            content.coverSeed = song.title();
            content.showCovers = values.showCovers;
            const auto versions = _versions.versionsOf(song);
            content.keys = groupVersionKeys(versions, values.defaultChordNotation, values.defaultAccidentals);
            if (values.showCovers) content.cover = coverOf(song);
            content.selected = _selection.count(song.uuid()) > 0;
            // The last row gets no divider: with 3 songs, rows 0 and 1 have one and row 2 does
            // not.
            content.divider = i + 1 < _listing.shown.size();
            row->set_name("artist_song_" + song.uuid());
            // This flag and the name are taken before the content is moved into the row, after
            // which its fields can no longer be relied on.
            const bool keyed = !content.keys.empty();
            std::string name = content.title + ", " + content.artist;
            row->setContent(std::move(content), theme);
            // The key column is heard as one label, after the song.
            if (keyed) {
                name += ", " + versionKeysLabel(versions, values.defaultChordNotation, values.defaultAccidentals,
                                                versionNamesOf(locale()), locale());
                // Must follow setContent, which has just set the shorter name without the keys.
                row->get_accessible()->set_name(name);
            }
        }
        // Songs with a single version are left out of the set handed to the watch. The ids are
        // songUuid, shared by a song's versions, and not the uuid used for selection.
        std::set<std::string> listed;
        for (const Score& song : _listing.shown) {
            if (song.versionCount() > 1) listed.insert(song.songUuid());
        }
        _versions.keepOnly(listed);
    }

    // The song's cover as decoded for a row, or none (the placeholder) until it lands.
    Glib::RefPtr<Gdk::Pixbuf> coverOf(const Score& song) {
        const auto& path = song.coverArtPath();
        if (!_covers || !path || path->empty()) return {};
        // The display scale and the row's cover size are part of the request, so the same one has
        // to be used for peek, failed and request.
        const CoverImageRequest request = coverImageProvider(*path, get_scale_factor(), ScoreRowPainter::kCover);
        if (auto pixbuf = _covers->peek(request)) return pixbuf;
        // A cover that failed is not asked for again; without this check each refill of the rows
        // would start another attempt.
        if (!_covers->failed(request)) {
            // Decoding can finish after the view is destroyed. The callback therefore owns a share
            // of the _alive flag and tests it before touching this view. An empty result triggers
            // no refill.
            _covers->request(request, [this, alive = _alive](Glib::RefPtr<Gdk::Pixbuf> pixbuf) {
                if (*alive && pixbuf) fillRows();
            });
        }
        return {};
    }

    // While songs are selected a tap changes the selection; otherwise it opens the song.
    void tapped(std::size_t index) {
        if (index >= _listing.shown.size()) return;
        if (!_selection.empty()) {
            toggle(index);
            return;
        }
        const Score& song = _listing.shown[index];
        // When a filter matched a particular version, that version is opened instead of the listed
        // song: a row for "a" whose match is "b" leads to "/score/b".
        auto match = _listing.versionMatches.find(song.uuid());
        const std::string uuid = match != _listing.versionMatches.end() ? match->second : song.uuid();
        // The result is ignored and not waited for, so the song opens even if the access time
        // cannot be stored.
        _scope.get(scoreRepositoryProvider).markAsAccessed(uuid, [](Outcome<std::monostate>) {});
        const bool pdf = std::holds_alternative<PdfContent>(song.content());
        songOpened(*analyticsOf(&_scope), pdf ? SongKind::pdf : SongKind::chordpro, SongOpenedFrom::library);
        _router.push("/score/" + uuid);
    }

    // Skips update(), because the selection has no influence on the listing; the rows and the bar
    // are all that change.
    void toggle(std::size_t index) {
        if (index >= _listing.shown.size()) return;
        const std::string& uuid = _listing.shown[index].uuid();
        // erase returns how many entries it removed, so 0 means the song was not selected and has
        // to be added.
        if (!_selection.erase(uuid)) _selection.insert(uuid);
        fillRows();
        updateSelectionBar();
    }

    // The chosen songs in the order they are listed.
    void addSelectionToSetlist() {
        std::vector<std::string> versions;
        // Goes through the listing because _selection is a set ordered by uuid, which would lose
        // the order on screen.
        for (const Score& song : _listing.shown) {
            if (_selection.count(song.uuid()) > 0) versions.push_back(song.uuid());
        }
        if (versions.empty()) return;
        auto& setlists = _scope.get(setlistAdderProvider);
        setlists.addToSetlist(_scope, std::move(versions)).then(*this, [this](const std::optional<bool>& added) {
            // A missing or false answer leaves the selection as it was, so the songs need not be
            // picked again.
            if (!added.value_or(false)) return;
            _selection.clear();
            update();
        });
    }

    // Swaps the back island and the selection bar. The bar is created at the first selection, then
    // kept and merely hidden when the selection empties.
    void updateSelectionBar() {
        const bool selecting = !_selection.empty();
        if (selecting && !_selectionBar) {
            auto* add = makeIconButton("artist_add_to_setlist", "list-add-symbolic",
                                       std::string(libraryText(locale(), "Add to Setlist", "Añadir a setlist",
                                                          "Aggiungi a Scaletta")),
                                       [this] { addSelectionToSetlist(); });
            _selectionBar = Gtk::make_managed<SelectionAppBar>(
                AppLocalizations::of(_messages),
                SelectionAppBar::Parts{[this] {
                                           _selection.clear();
                                           update();
                                       },
                                       {add},
                                       [this] {
                                           // Equal sizes mean that the whole list is selected,
                                           // because update() limits the selection to shown songs.
                                           // With 3 of 5 selected this button selects 5; with 5 of
                                           // 5 it clears them.
                                           if (_selection.size() == _listing.shown.size()) {
                                               _selection.clear();
                                           } else {
                                               for (const Score& s : _listing.shown) _selection.insert(s.uuid());
                                           }
                                           update();
                                       }});
            _selectionBar->set_valign(Gtk::ALIGN_START);
            add_overlay(*_selectionBar);
            // The constructor's show_all_children ran before the bar existed, so the bar and its
            // buttons are shown here.
            _selectionBar->show_all();
        }
        if (_selectionBar) {
            _selectionBar->set_visible(selecting);
            _selectionBar->update(static_cast<int>(_selection.size()),
                                  selecting && _selection.size() == _listing.shown.size());
        }
        _island.set_visible(!selecting);
    }

    ProviderScope& _scope;
    ArtistRouteArgs _args;
    ScoreListController& _library;
    LibraryFiltersNotifier& _filters;
    AppSettingsNotifier& _settings;
    AppMessages& _messages;
    Router& _router;
    ThemeDataHolder& _theme;
    CoverCache* _covers;
    // Shared with pending cover callbacks, which may outlive the view; the destructor sets it to
    // false.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // Given a function that opens a version stream for one song, and fillRows as its callback, so
    // that the key column can follow changes in the versions.
    SongVersionsWatch _versions{[this](const std::string& songUuid,
                                       StreamListener<std::vector<ScoreVersionSummary>> listener) {
                                    return _scope.get(scoreRepositoryProvider).watchVersions(songUuid, std::move(listener));
                                },
                                [this] { fillRows(); }};
    ArtistListing _listing;
    // The artist the avatars were last built for; empty until the first listing is shown.
    std::optional<LibraryArtist> _avatarArtist;
    // The uuids of the selected songs. An empty set means the page is not in selection mode; there
    // is no separate flag for it.
    std::set<std::string> _selection;
    bool _showAll = false;
    int _guard = 0;

    Gtk::Box _body{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::ScrolledWindow _scroller;
    Gtk::Box _content{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Box _avatarSlot;
    Gtk::Label _title;
    Gtk::Label _summary;
    Gtk::Box _note{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label _noteText;
    Gtk::Button _noteButton;
    Gtk::Box _rows{Gtk::ORIENTATION_VERTICAL, 0};
    ProgressRing _spinner;
    FloatingIsland _island;
    Gtk::Revealer _barReveal;
    Gtk::Box _barHeading{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box _barAvatarSlot;
    Gtk::Label _barTitle;
    // Null until a song is first selected; the overlay then owns the widget.
    SelectionAppBar* _selectionBar = nullptr;
    // Declared last and so destroyed first, before the widgets and the listing that update() works
    // on.
    Subscriptions _subscriptions;
};

}  // namespace

// The extra may be full arguments or a bare artist name, which leaves the filters off. With
// neither, the name is empty and the page lists songs without an artist.
ArtistRouteArgs artistRouteArgsOf(const RouteState& state) {
    if (auto args = state.extraAs<ArtistRouteArgs>()) return *args;
    if (auto name = state.extraAs<std::string>()) return {*name, false};
    return {};
}

Gtk::Widget* buildArtistRoutePage(const RouteState& state, ProviderScope& scope) {
    try {
        // Asked for only to see whether it can be provided: a ProviderError here leads to the
        // placeholder page instead of a view that could not read its songs.
        scope.get(appDatabaseProvider);
    } catch (const ProviderError&) {
        return buildPlaceholderPage("ArtistView", state);
    }
    // An extra carried by the router takes precedence over the one in the state. The state is
    // copied because the parameter is const.
    auto extra = scope.get(appRouterProvider).carriedExtra().of(state);
    RouteState withExtra = state;
    if (extra.has_value()) withExtra.extra = extra;
    // Managed, so the container that receives the page takes over its ownership.
    auto* view = Gtk::manage(new ArtistView(scope, artistRouteArgsOf(withExtra)));
    view->show();
    return view;
}

}  // namespace bramet
