#include "features/library/presentation/home/homepage.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <gtkmm/stylecontext.h>

#include "core/layout/scaffold_with_nav_bar.hpp"
#include "core/layout/swipe_enabled.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/after_first_frame.hpp"
#include "core/presentation/first_rows_notice.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "features/songs/presentation/providers/score_by_id.hpp"
#include "core/providers/timer_source.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/wide_form.hpp"
#include "core/theme/app_surfaces.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/collections/domain/collection_display_name.hpp"
#include "features/backup/presentation/cloud/cloud_backup_hint_banner.hpp"
#include "features/backup/presentation/cloud/cloud_backup_hint_controller.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/songs/presentation/song_adder.hpp"
#include "features/library/presentation/filters/library_filter_badge_button.hpp"
#include "features/library/presentation/home/home_cover_notices.hpp"
#include "features/library/presentation/home/home_empty_library_placeholder.hpp"
#include "features/library/presentation/home/library_sync_slot.hpp"
#include "features/library/presentation/home/home_header.hpp"
#include "features/library/presentation/home/home_texts.hpp"
#include "features/library/presentation/artist_route_args.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/library/presentation/library_tab_page.hpp"
#include "features/library/presentation/list_pull_slot.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {
namespace {

constexpr const char* kHomepageCss = R"(
.home-body { background-color: @surface; }
.home-panel { background-color: @surface_container_low; border-radius: 24px 24px 0 0;
              transition: all 250ms ease-out; }
.home-panel.flat { border-radius: 0; }
.home-error { color: @error; }
)";

AppSettings homeSettingsOf(AppSettingsNotifier& notifier) {
    const auto& value = notifier.state().get();
    return value.value() ? *value.value() : AppSettings{};
}

bool hasRows(const AsyncValue<LibraryList>& page) {
    const auto& list = page.value();
    return list && *list && !(*list)->empty();
}

std::vector<std::string> uuidsOf(const std::vector<Score>& songs) {
    std::vector<std::string> uuids;
    uuids.reserve(songs.size());
    for (const Score& s : songs) uuids.push_back(s.uuid());
    return uuids;
}

}  // namespace

Homepage::Homepage(ProviderScope& scope)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _scope(scope), _router(scope.get(appRouterProvider)), _appBar(scope) {
    // The first page is asked for before anything reads the whole library,
    // so its small query runs ahead of the big one on the database's worker.
    loadSortOnce();
    if (!scope.exists(currentCollectionScoresProvider) &&
        firstPageFits(_sortKey, _sortAscending, scope.get(libraryFiltersProvider).value().activeCount())) {
        _firstPage = scope.get(libraryFirstPageProvider).watch();
        _subscriptions += _firstPage->state().signalChanged().connect([this](const auto&) { update(); });
    }
    installScreenCss(*this, "homepage", kHomepageCss);
    // The list may come much later (a start on an empty library): its
    // styles load now, with the screen's, so its first show restyles nothing.
    ScoreLibraryList::installCss(*this);
    scope.get(listPullSlotProvider).installCss(*this);
    set_name("homepage");
    pack_start(_appBar, Gtk::PACK_SHRINK);

    // The body: the ghost header's room and the panel under one scroll;
    // the visible header, the panel's shadow and the backup hint float over it.
    _body.set_name("home_body");
    _body.get_style_context()->add_class("home-body");
    _ghost.set_name("home-ghost-header");
    _ghost.set_sensitive(false);
    _nested.pack_start(_ghost, Gtk::PACK_SHRINK);
    _panel.set_name("home_panel");
    _panel.get_style_context()->add_class("home-panel");
    _panel.get_style_context()->add_class("ink-outline");
    _spinner.set_name("home_progress");
    _spinner.set_halign(Gtk::ALIGN_CENTER);
    _spinner.set_valign(Gtk::ALIGN_CENTER);
    _spinner.set_size_request(40, 40);
    _error.set_name("home_error");
    _error.get_style_context()->add_class("home-error");
    _error.set_line_wrap(true);
    _error.property_margin() = 24;
    _welcomeHost.set_name("home_welcome_host");
    // The panel fills the column whatever it shows: only the state shown is measured.
    _panelStack.set_hhomogeneous(false);
    _panelStack.set_vhomogeneous(false);
    _panelStack.add(_spinner, "loading");
    _panelStack.add(_error, "error");
    _panelStack.add(_welcomeHost, "welcome");
    _syncingHost.set_name("home_syncing_host");
    _panelStack.add(_syncingHost, "syncing");
    _panel.pack_start(_panelStack, Gtk::PACK_EXPAND_WIDGET);
    _bleed.add(_panel);
    _nested.pack_start(_bleed, Gtk::PACK_EXPAND_WIDGET);
    _body.add(_nested);

    _visibleHeader = Gtk::make_managed<HomeHeader>(scope);
    _visibleClip.set_name("home-visible-header");
    _visibleClip.add(*_visibleHeader);
    _visibleClip.set_valign(Gtk::ALIGN_START);
    _visibleClip.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    _visibleClip.onNaturalHeight = [this](double) {
        // The new height is allocated now; fold or unfold to it after this frame.
        if (_reconcileQueued) return;
        _reconcileQueued = true;
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(_alive)] {
            if (alive.expired()) return;
            _reconcileQueued = false;
            _scroll.reconcile(_visibleClip.naturalHeight());
        });
    };
    _body.add_overlay(_visibleClip);
    _shadow.set_name("home_panel_shadow");
    _shadow.set_valign(Gtk::ALIGN_START);
    _shadow.set_size_request(-1, static_cast<int>(PanelTopShadow::kStripHeight));
    _shadow.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const auto theme = _scope.get(themeDataProvider).get();
        const color::Argb colour = theme ? (*theme)[color::ColorRole::shadow] : 0xFF000000;
        _shadowPainter.paint(cr, _shadow.get_allocated_width(), colour, _flat ? 0 : _scroll.shadowOpacity());
        return true;
    });
    _body.add_overlay(_shadow);
    _body.set_overlay_pass_through(_shadow, true);
    // The newer-backup hint is built when there is one to show.
    auto& backupHint = scope.get(cloudBackupHintProvider);
    if (backupHint.value().entry) {
        ensureBackupHint();
    } else {
        _subscriptions += backupHint.state().signalChanged().connect([this](const CloudBackupHint& hint) {
            if (hint.entry) ensureBackupHint();
        });
    }
    _body.signal_get_child_position().connect(
        [this](Gtk::Widget* child, Gdk::Rectangle& rect) {
            if (child != &_shadow) return false;
            const double headerBottom = _visibleClip.visibleHeight();
            rect.set_x(0);
            rect.set_y(static_cast<int>(std::lround(headerBottom + PanelTopShadow::kBelowHeader -
                                                    PanelTopShadow::kStripHeight)));
            rect.set_width(_body.get_allocated_width());
            rect.set_height(static_cast<int>(PanelTopShadow::kStripHeight));
            return true;
        },
        false);
    pack_start(_body, Gtk::PACK_EXPAND_WIDGET);
    // Tab goes from the app bar to the header (resume card), then the panel,
    // then the backup hint's buttons.
    if (!_backupHint) _body.set_focus_chain({&_visibleClip, &_nested});

    _scroll.onSelectionClick = [this] { ++_scope.get(homeHapticsProvider).selectionClicks; };
    _scroll.onChanged = [this] { updateHeaderGeometry(); };
    _visibleClip.signal_scroll_event().connect([this](GdkEventScroll* e) { return onListScroll(e, false); }, false);
    // Back and Esc clear a selection; the screen stays.
    _backGuard = _router.addBackGuard([this] {
        if (_selection.empty() || !get_mapped()) return false;
        clearSelection();
        return true;
    });

    _coverNotices = std::make_unique<HomeCoverNotices>(scope);
    // Started now so the header, the pill and the filters find them loading.
    scope.get(currentCollectionResumeProvider);
    scope.get(collectionsProvider);
    scope.get(tagListControllerProvider);

    const auto refresh = [this](const auto&) { update(); };
    _subscriptions += scope.get(currentCollectionScoresProvider).state().signalChanged().connect(refresh);
    // The whole library matters here only for the welcome (is it empty?):
    // each of its lists also reaches the current collection's songs, whose
    // change already updates the screen, so a second pass over the same
    // songs would only make the window wait.
    _subscriptions += scope.get(scoreListControllerProvider).state().signalChanged().connect([this](const auto&) {
        if (libraryEmpty() != _libraryEmpty) update();
    });
    _subscriptions += scope.get(collectionsProvider).state().signalChanged().connect(refresh);
    _subscriptions += scope.get(libraryRefreshingProvider).state().signalChanged().connect(refresh);
    if (auto sync = scope.share(librarySyncSlotProvider)) {
        _syncSlot = sync.get();
        _subscriptions += _syncSlot->onRunningChanged([this] { update(); });
    }
    _subscriptions += scope.get(tagListControllerProvider).state().signalChanged().connect(refresh);
    _subscriptions += scope.get(libraryFiltersProvider).state().signalChanged().connect(refresh);
    _subscriptions += scope.get(appSettingsProvider).state().signalChanged().connect(refresh);
    _subscriptions += scope.get(themeDataProvider).signalChanged().connect(refresh);
    _subscriptions += scope.get(appMessagesProvider).signalChanged().connect(refresh);
    _subscriptions += scope.get(wideLayoutProvider).signalChanged().connect(refresh);
    _subscriptions += scope.get(currentCollectionUuidProvider).state().signalChanged().connect([this](const auto&) {
        const auto next = _scope.get(currentCollectionUuidProvider).value().value();
        // Another collection opens in its own order again.
        if (next != _currentUuid && _sortOverridden) _sortOverridden = false;
        _currentUuid = next;
        update();
    });
    _currentUuid = scope.get(currentCollectionUuidProvider).value().value();

    _panelStack.show_all();
    update();
    show_all_children();
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { watchWindowFocus(); });
    watchWindowFocus();
}

Homepage::~Homepage() {
    *_alive = false;
    // A pill that never reached the list has no parent to take it.
    if (!_list) delete _pendingPill;
    _windowFocus.disconnect();
    _router.removeBackGuard(_backGuard);
}

void Homepage::setCollectionPill(Gtk::Widget& pill) {
    if (_list) return _list->setCollectionPill(pill);
    if (_pendingPill) delete _pendingPill;
    _pendingPill = &pill;
}

ScoreLibraryList& Homepage::list() { return ensureList(); }

ScoreLibraryList& Homepage::ensureList() {
    if (_list) return *_list;
    _list = std::make_unique<ScoreLibraryList>();
    // Pulled at its top, the list syncs; the header opens first.
    _list->wrapScroller([this](Gtk::ScrolledWindow& scroller) {
        return _scope.get(listPullSlotProvider).wrap(_scope, scroller, [this] { return _scroll.offset() <= 0; });
    });
    if (_syncSlot) {
        if (auto* placeholder = _syncSlot->makePlaceholder()) _list->setSyncingPlaceholder(*placeholder);
    }
    _panelStack.add(*_list, "list");
    if (auto* scroller = _list->list().get_parent()) {
        scroller->signal_scroll_event().connect([this](GdkEventScroll* e) { return onListScroll(e, true); }, false);
    }
    _list->signalLetterJump().connect([this] {
        if (_scroll.offset() < _scroll.maximum()) _scroll.collapse();
    });

    // The filter button sits at the end of the list's first row.
    _filterButton = buildLibraryFilterBadgeButton(_scope, LibraryFiltersInputs{},
                                                   [this](const LibrarySortAndFilters& v) { onFiltersChanged(v); });
    _list->setFilterButton(*_filterButton);
    // The filters offer what the songs on screen hold.
    _list->signalViewChanged().connect([this] {
        // A first view that waited for its rows: the panel turns to them now.
        if (_panelStack.get_visible_child_name() != "list") return update();
        updateFilterButton();
    });
    _list->setCoverCache(&_scope.get(coverCacheProvider));
    _list->setVersionWatch([&repository = _scope.get(scoreRepositoryProvider)](
                               const std::string& songUuid, StreamListener<std::vector<ScoreVersionSummary>> listener) {
        return repository.watchVersions(songUuid, std::move(listener));
    });
    _list->signalOpen().connect([this](const Score& song, const std::string& uuid) { openSong(song, uuid); });
    _list->signalPressed().connect([this](const Score& song, const std::string& uuid) {
        // On press, before the tap is known: the version and its cover ahead.
        prefetchScoreForViewer(_scope, uuid);
        const auto& path = song.coverArtPath();
        if (!homeSettingsOf(_scope.get(appSettingsProvider)).showCovers || !path || path->empty()) return;
        precacheCovers(_scope.get(coverCacheProvider), _scope.get(timerSourceProvider), {*path}, 80,
                       get_scale_factor(), [] {});
    });
    _list->signalOpenArtist().connect([this](const LibraryArtist& artist) {
        _router.push("/artist", ArtistRouteArgs{artist.name, true});
    });
    _list->signalAdd().connect([this] {
        AppLogger::debug("User opened Add New Score bottom sheet", "Homepage");
        _scope.get(songAdderProvider).addSong(_scope, SongSources::all);
    });
    _list->signalToggle().connect([this](const std::string& uuid) { toggleSelection(uuid); });
    _list->signalClearFilters().connect([this] {
        AppLogger::info("Filters cleared via list reset", "Homepage");
        _scope.get(libraryFiltersProvider).clear();
    });

    if (_pendingPill) _list->setCollectionPill(*std::exchange(_pendingPill, nullptr));
    _list->show_all();
    return *_list;
}

void Homepage::ensureBackupHint() {
    if (_backupHint) return;
    // It floats over the list's bottom edge. Pass-through: only its card (an
    // event box of its own) takes the pointer, never the margins around it,
    // so the rows under them stay reachable.
    _backupHint = std::make_unique<CloudBackupHintBanner>(
        _scope.get(cloudBackupHintProvider), _scope.get(appMessagesProvider),
        [this] { _router.push("/settings/backup"); });
    _backupHint->set_name("home_backup_hint");
    _backupHint->set_valign(Gtk::ALIGN_END);
    placeBackupHint();
    _body.add_overlay(*_backupHint);
    _body.set_overlay_pass_through(*_backupHint, true);
    _body.set_focus_chain({&_visibleClip, &_nested, _backupHint.get()});
}

void Homepage::placeBackupHint() {
    // The shell floats its tab bar over the page in both forms, under a
    // surface fade that washes out whatever lies in it: the card stands
    // just above the fade, so it stays crisp and clear of the bar.
    _backupHint->set_margin_start(12);
    _backupHint->set_margin_end(12);
    _backupHint->set_margin_bottom(ScaffoldWithNavBar::kFadeHeight);
}

bool Homepage::isNumbered() const {
    const auto& uuid = _scope.get(currentCollectionUuidProvider).value().value();
    const auto& list = _scope.get(collectionsProvider).value().value();
    if (!list) return false;
    for (const auto& summary : *list) {
        if (uuid && summary.collection.uuid() == *uuid && summary.collection.numbered()) return true;
    }
    return false;
}

std::string Homepage::effectiveSort() const { return effectiveSortKey(_sortKey, isNumbered(), _sortOverridden); }

bool Homepage::libraryEmpty() const {
    const auto& library = _scope.get(scoreListControllerProvider).value();
    return library.value() && (!*library.value() || (*library.value())->empty());
}

std::shared_ptr<const std::vector<Score>> Homepage::currentSongs() const {
    return _scope.get(currentCollectionScoresProvider).value().value().value_or(nullptr);
}

void Homepage::loadSortOnce() {
    if (_sortLoaded) return;
    const auto& value = _scope.get(appSettingsProvider).state().get();
    if (!value.value()) return;
    _sortKey = value.value()->sortBy;
    _sortAscending = value.value()->sortAscending;
    _sortLoaded = true;
    AppLogger::debug("Loaded persisted sort settings: sortBy=" + _sortKey +
                         ", ascending=" + (_sortAscending ? "true" : "false"),
                     "Homepage");
}

void Homepage::onFiltersChanged(const LibrarySortAndFilters& v) {
    if (isNumbered()) _sortOverridden = v.sortBy != "number";
    _sortKey = v.sortBy;
    _sortAscending = v.sortAscending;
    _scope.get(libraryFiltersProvider).set(LibraryFilters{v.selectedKeys, v.selectedVersionFilter, v.selectedTags});
    _scope.get(appSettingsProvider).updateSortPreference(v.sortAscending, v.sortBy);
    update();
}

void Homepage::update() {
    loadSortOnce();
    const AppSettings settings = homeSettingsOf(_scope.get(appSettingsProvider));
    const AppLocalizations& l10n = _scope.get(appMessagesProvider).current();
    const LibraryFilters& filters = _scope.get(libraryFiltersProvider).value();
    const auto& songs = _scope.get(currentCollectionScoresProvider).value();
    if (songs.value()) {
        _loadedOnce = true;
        _firstPage.reset();
    } else if (!_loadedOnce && !_firstPage && firstPageFits(_sortKey, _sortAscending, filters.activeCount())) {
        _firstPage = _scope.get(libraryFirstPageProvider).watch();
        _subscriptions += _firstPage->state().signalChanged().connect([this](const auto&) { update(); });
    }
    // A start may hold the whole library back until the first page is on
    // screen; with no first page to show (another order, filters, an empty
    // or failed page) there is nothing to wait for.
    if (!songs.value() && !(_firstPage && (_firstPage->value().isLoading() || hasRows(_firstPage->value())))) {
        _scope.get(libraryReadStartProvider).release();
    }

    const bool numbered = isNumbered();
    LibraryListInputs in;
    in.sortBy = effectiveSortKey(_sortKey, numbered, _sortOverridden);
    in.ascending = _sortAscending;
    in.showCovers = settings.showCovers;
    in.notation = settings.defaultChordNotation;
    in.accidentals = settings.defaultAccidentals;
    in.localeName = l10n.localeName();
    in.filters = filters;
    in.selection = _selection.asSet();
    in.tags = _scope.get(tagListControllerProvider).value().value().value_or(nullptr);
    in.numbered = numbered;
    in.theme = _scope.get(themeDataProvider).get();
    if (const auto& uuid = _currentUuid) {
        if (const auto& list = _scope.get(collectionsProvider).value().value()) {
            for (const auto& summary : *list) {
                if (summary.collection.uuid() == *uuid) {
                    in.collectionName = collectionDisplayName(in.localeName, summary.collection);
                }
            }
        }
    }
    const bool headerOff = !settings.showHomeGreeting && !settings.showHomeResume;
    _flat = headerOff || _scroll.collapsed();
    in.railAllowed = _flat;

    // The panel: the list, the first page, a progress circle, an error or the welcome.
    std::string state = "list";
    _libraryEmpty = libraryEmpty();
    const bool syncRunning = _syncSlot && _syncSlot->running();
    in.syncing = syncRunning;
    const auto& collections = _scope.get(collectionsProvider).value().value();
    const bool singleCollection = !collections || collections->size() < 2;
    if (songs.hasError()) {
        if (_loggedError != songs.errorMessage()) {
            _loggedError = songs.errorMessage();
            AppLogger::error("Failed to load library scores: " + songs.errorMessage(), "Homepage");
        }
        _error.set_text(home_texts::errorPrefix(l10n) + errorSentence(songs.errorCause(), l10n.localeName()));
        state = "error";
    } else if (!songs.value()) {
        const LibraryList page = _firstPage ? _firstPage->value().value().value_or(nullptr) : nullptr;
        if (page && !page->empty()) {
            in.songs = page;
            in.partial = true;
        } else {
            state = "loading";
        }
    } else if ((!*songs.value() || (*songs.value())->empty()) && _scope.get(libraryRefreshingProvider).value()) {
        state = "loading";
    } else if ((!*songs.value() || (*songs.value())->empty()) && _libraryEmpty && singleCollection) {
        // Songs are on their way from the other devices while a run goes on.
        state = syncRunning ? "syncing" : "welcome";
    } else {
        in.songs = *songs.value();
    }
    if (!in.songs) in.songs = std::make_shared<const std::vector<Score>>();

    if (state == "syncing" && _syncingHost.get_children().empty()) {
        if (auto* placeholder = _syncSlot->makePlaceholder()) {
            _syncingHost.pack_start(*placeholder, Gtk::PACK_EXPAND_WIDGET);
            _syncingHost.show_all();
        }
    }
    if (state == "welcome" && (_welcomeHost.get_children().empty() || _welcomeLocale != in.localeName)) {
        for (Gtk::Widget* old : _welcomeHost.get_children()) _welcomeHost.remove(*old);
        _welcomeLocale = in.localeName;
        _welcomeHost.pack_start(*Gtk::make_managed<HomeEmptyLibraryPlaceholder>(_scope), Gtk::PACK_EXPAND_WIDGET);
        _welcomeHost.show_all();
    }
    // The list, its header and its filter button are built when it first shows.
    if (state == "list") ensureList();
    if (_list) {
        _list->setInputs(std::move(in));
        updateFilterButton();
    }
    // A large library's first view is sorted away from the main loop: the
    // panel keeps what it shows (the welcome, the progress circle) until the
    // rows land, never an empty list between.
    if (state == "list" && _list->viewPending()) {
        const std::string shown = _panelStack.get_visible_child_name();
        if (!shown.empty() && shown != "list") state = shown;
    }
    if (state == "loading") {
        _spinner.start();
    } else {
        _spinner.stop();
    }
    _panelStack.set_visible_child(state);
    if (state != "loading" && !_firstContentFrame) {
        _firstContentFrame = std::make_unique<AfterFirstFrame>(_panelStack, [this] {
            if (const auto& shown = _scope.get(firstRowsNoticeProvider).shown) shown();
            // A first sync may bring thousands of songs at once: the rows'
            // fonts load while the welcome waits, not in the list's first frame.
            if (!_list) warmRowFonts();
        });
    }

    const auto theme = _scope.get(themeDataProvider).get();
    _bleed.setBleeding(theme && AppSurfaces::isInk(*theme));
    updatePanel();
    selectionChanged();
}

void Homepage::warmRowFonts() {
    const auto theme = _scope.get(themeDataProvider).get();
    auto window = get_window();
    if (!theme || !window) return;
    auto surface = window->create_similar_surface(Cairo::CONTENT_COLOR_ALPHA, 420,
                                                  static_cast<int>(ScoreRowPainter::kRowHeight));
    ScoreRowPainter::warmFonts(Cairo::Context::create(surface), *theme);
}

void Homepage::updateFilterButton() {
    const bool numbered = isNumbered();
    const LibraryFilters& filters = _scope.get(libraryFiltersProvider).value();
    const LibraryView& view = _list->view();
    LibraryFiltersInputs filterInputs;
    filterInputs.values = LibrarySortAndFilters{effectiveSortKey(_sortKey, numbered, _sortOverridden), _sortAscending,
                                                filters.keys, filters.version, filters.tags};
    filterInputs.versionFilters = view.offered;
    filterInputs.usedTagIds = view.usedTags;
    filterInputs.numbered = numbered;
    _filterButton->setInputs(std::move(filterInputs));
}

void Homepage::updatePanel() {
    auto style = _panel.get_style_context();
    if (_flat) {
        style->add_class("flat");
    } else {
        style->remove_class("flat");
    }
    _shadow.queue_draw();
}

void Homepage::updateHeaderGeometry() {
    const double factor = _scroll.heightFactor();
    const double visible = _scroll.maximum() - _scroll.offset();
    _ghost.set_size_request(-1, static_cast<int>(std::lround(std::max(0.0, visible))));
    _visibleClip.setVisibleHeight(std::max(0.0, visible));
    _visibleClip.set_opacity(factor);
    const bool flat = _flat;
    const AppSettings settings = homeSettingsOf(_scope.get(appSettingsProvider));
    _flat = (!settings.showHomeGreeting && !settings.showHomeResume) || _scroll.collapsed();
    if (flat != _flat) {
        update();
    } else {
        updatePanel();
    }
    _body.queue_resize();
}

bool Homepage::onListScroll(GdkEventScroll* event, bool overList) {
    // Before the list is built (the welcome shows) only the header folds.
    VirtualList* list = _list ? &_list->list() : nullptr;
    // GTK's own wheel step: the page height to the power 2/3.
    const double viewport = list ? list->viewportHeight() : 0;
    const double page = std::max(1.0, viewport > 0 ? viewport : _body.get_allocated_height());
    const double step = std::pow(page, 2.0 / 3.0);
    double delta = 0;
    switch (event->direction) {
        case GDK_SCROLL_UP: delta = -step; break;
        case GDK_SCROLL_DOWN: delta = step; break;
        case GDK_SCROLL_SMOOTH: delta = event->delta_y * step; break;
        default: return false;
    }
    if (delta == 0) return false;
    const double listPart = _scroll.scrollBy(delta, list ? list->offset() : 0);
    if (listPart == delta && overList) return false;  // GTK scrolls the list, with its own smoothing
    if (listPart != 0 && list) list->jumpTo(list->offset() + listPart);
    return true;
}

void Homepage::scrollBy(double delta) {
    VirtualList* list = _list ? &_list->list() : nullptr;
    const double listPart = _scroll.scrollBy(delta, list ? list->offset() : 0);
    if (listPart != 0 && list) list->jumpTo(list->offset() + listPart);
}

void Homepage::toggleSelection(const std::string& uuid) {
    const bool added = _selection.toggle(uuid);
    AppLogger::debug(std::string(added ? "Added score to selection: " : "Removed score from selection: ") + uuid +
                         ". Total selected: " + std::to_string(_selection.size()),
                     "Homepage");
    update();
}

void Homepage::selectAll() {
    const auto songs = currentSongs();
    if (!songs || songs->empty()) return;
    _selection.selectAll(uuidsOf(*songs));
    update();
}

void Homepage::clearSelection() {
    _selection.clear();
    AppLogger::debug("Selection cleared", "Homepage");
    update();
}

void Homepage::selectionChanged() {
    _scope.get(isSwipeEnabledProvider).set(_selection.empty());
    HomeSelectionBarInputs in;
    in.selection = _selection.ordered();
    in.clear = [this] { clearSelection(); };
    const auto songs = currentSongs();
    if (songs && !songs->empty()) {
        in.selectAll = [this] { selectAll(); };
        // Stops at the first song not selected: with nothing or a few
        // selected, a look at one or two songs instead of a copy of all.
        in.allSelected = !_selection.empty() && std::all_of(songs->begin(), songs->end(), [this](const Score& s) {
            return _selection.contains(s.uuid());
        });
    }
    // The bar that held the focus (Delete, Move, Cancel) goes: the focus goes
    // back to the list at the row in view, not to the next button in the bar
    // that replaces it (the stack hands it on to Settings, with its tooltip).
    if (in.selection.empty()) returnFocusToList();
    _appBar.showSelection(in);
}

void Homepage::watchWindowFocus() {
    _windowFocus.disconnect();
    _focusOnSnackBar = false;
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        _windowFocus = window->signal_set_focus().connect([this](Gtk::Widget* focus) { windowFocusMoved(focus); });
    }
}

void Homepage::windowFocusMoved(Gtk::Widget* focus) {
    if (focus) {
        _focusOnSnackBar = focus->is_ancestor(_scope.get(snackBarHostProvider));
        return;
    }
    if (!std::exchange(_focusOnSnackBar, false)) return;
    // The snack bar's Undo or Retry went with its bar and left the window
    // without a focus: it comes back to the list at the row in view. After
    // the window has dropped the old focus, which it does after this signal.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(_alive)] {
        auto held = alive.lock();
        if (!held || !*held) return;
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        if (!window || window->get_focus() || _scope.get(sheetHostProvider).hasOpenSheet()) return;
        if (!_list) return;
        auto& list = _list->list();
        if (list.get_is_drawable()) list.grab_focus();
    });
}

void Homepage::returnFocusToList() {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    if (!focus || !focus->is_ancestor(_appBar)) return;
    if (!_list) return;
    auto& list = _list->list();
    // The list puts its cursor on the first row in view as it takes the focus.
    if (list.get_mapped()) list.grab_focus();
}

bool Homepage::on_key_press_event(GdkEventKey* event) {
    // Esc clears a selection before anything goes back.
    if (event->keyval == GDK_KEY_Escape && !_selection.empty()) {
        clearSelection();
        return true;
    }
    return Gtk::Box::on_key_press_event(event);
}

void Homepage::openSong(const Score& song, const std::string& uuid) {
    _scope.get(scoreRepositoryProvider).markAsAccessed(uuid, [](Outcome<std::monostate>) {});
    const bool pdf = std::holds_alternative<PdfContent>(song.content());
    songOpened(*analyticsOf(&_scope), pdf ? SongKind::pdf : SongKind::chordpro, SongOpenedFrom::library);
    _router.push("/score/" + uuid);
}

}  // namespace bramet
