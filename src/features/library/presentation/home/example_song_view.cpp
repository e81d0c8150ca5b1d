/*
 * Fills an in-memory database with one song and then shows the song screen on top of it, in a
 * chain of asynchronous steps. prepare() loads the text in a database job, its callback parses and
 * saves the score, and stored() builds the private scope and swaps the progress ring for the page.
 * The view can be destroyed between steps, so each callback checks the shared _closed flag before
 * touching it. A failed load or save is logged and ends the chain in notOpened().
 */
#include "features/library/presentation/home/example_song_view.hpp"

#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/timer_source.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/keys.hpp"
#include "core/router/wide_form.hpp"
#include "core/services/crash_reporting_service.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"
#include "features/library/presentation/home/example_song.hpp"
#include "features/library/presentation/home/home_header.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {
namespace {

// Overrides a provider with the instance the app's scope holds, so the example and the app work on
// the same object instead of the example's scope creating a second one.
template <typename T>
void shareFromApp(ProviderScope::Overrides& overrides, ProviderScope& app, const Provider<T>& provider) {
    overrides.push_back(provider.overrideWithValue(app.share(provider)));
}

// A new song from the example's text: its header facts as fields, the rest as content.
Score exampleScore(const std::string& text) {
    const auto meta = ChordProMetadataParser().extract(text);
    // A fact missing from the text is passed on as unset, except for title and artist, which
    // become empty strings.
    return Score::create(TextContent{meta.body}, meta.title.value_or(""),
                         Score::CreateOptions{.artist = meta.artist.value_or(""),
                                              .musicalKey = meta.key,
                                              .bpm = meta.bpm,
                                              .durationSec = meta.durationSec,
                                              .timeSignature = meta.timeSignature,
                                              .mediaLinks = meta.mediaLinks});
}

}  // namespace

ExampleSongView::ExampleSongView(ProviderScope& appScope)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _app(appScope) {
    set_name("example_song_view");
    _progress.set_name("example_song_progress");
    _progress.set_size_request(40, 40);
    _progress.set_halign(Gtk::ALIGN_CENTER);
    _progress.set_valign(Gtk::ALIGN_CENTER);
    pack_start(_progress, Gtk::PACK_EXPAND_WIDGET);
    _progress.start();
    show_all_children();
    // Comes last, because the chain it starts ends by removing the ring packed above.
    prepare();
}

// The flag is set first so that callbacks still pending return at once; they hold their own share
// of it and can read it after the view is gone. Resetting _scope drops only the view's share, and
// the page's share keeps the scope alive until its widgets are destroyed.
ExampleSongView::~ExampleSongView() {
    *_closed = true;
    // The page keeps the scope (and through it the database) until GTK has
    // destroyed the page's widgets; then both go.
    _scope.reset();
    // Built on *_database, so it goes before the view lets go of the database.
    _repository.reset();
    _database.reset();
}

void ExampleSongView::prepare() {
    // Held as a shared pointer that the job captures by value, so the worker needs neither the
    // view nor the app's scope to read it.
    const auto source = _app.share(exampleSongSourceProvider);
    // The in-memory database opens with the app's schema at its first job,
    // on its own worker; the asset is read there too, off the main thread.
    _database = std::make_shared<AppDatabase>(openInMemoryConnection());
    _database->runThen(
        [source](DatabaseSession&) {
            if (source->load) return source->load(source->assetKey);
            return FileAssetBundle().loadString(source->assetKey);
        },
        [this, closed = _closed](Outcome<std::string> text) {
            // Must stay ahead of any member access: `this` may be dangling by now, while `closed`
            // is the lambda's own copy of the pointer.
            if (*closed) return;
            if (!text.ok()) {
                AppLogger::error("Example song could not be prepared: " + text.errorMessage(), "Example");
                notOpened();
                return;
            }
            Score score = exampleScore(text.value());
            // Read before the score is moved into saveScore below, since the second callback needs
            // it.
            const std::string uuid = score.uuid();
            // Stored in a member because the save finishes after this callback has returned.
            _repository = std::make_shared<SqliteScoreRepository>(*_database);
            _repository->saveScore(std::move(score), [this, closed, uuid](Outcome<std::monostate> saved) {
                // Checked again, as the view may have been closed while the score was being saved.
                if (*closed) return;
                if (!saved.ok()) {
                    AppLogger::error("Example song could not be stored: " + saved.errorMessage(), "Example");
                    notOpened();
                    return;
                }
                stored(uuid);
            });
        });
}

void ExampleSongView::notOpened() {
    // An empty page would say nothing: the user is told in the app's bar.
    try {
        const AppLocalizations& l = _app.get(appMessagesProvider).current();
        showAutoSnackBar(_app.get(snackBarHostProvider), _app.get(timerSourceProvider),
                         {.text = pick(l, {"The example song could not be opened", "No se pudo abrir la canción de ejemplo",
                                           "Impossibile aprire il brano di esempio"})});
    } catch (const std::exception& e) {
        // Reaching the app's texts, bar or timers can throw. Logging it here keeps a failed
        // message from escaping into the callback that reported the first failure.
        AppLogger::warning(std::string("no message for the example song: ") + e.what(), "Example");
    }
}

// Runs once the score is in the database. The overrides either replace a service for the example
// or share the app's instance. The scope is flat, so a provider left out of this list is created
// afresh by its own factory rather than found in the app's scope; anything the song screen must
// have in common with the app has to be added here.
void ExampleSongView::stored(const std::string& uuid) {
    ProviderScope::Overrides overrides;
    overrides.push_back(appDatabaseProvider.overrideWithValue(_database));
    overrides.push_back(viewerReadDatabaseProvider.overrideWithValue(nullptr));
    auto analytics = std::make_shared<NoopAnalyticsService>();
    overrides.push_back(analyticsServiceProvider.overrideWithValue(analytics));
    shareFromApp(overrides, _app, crashReportingServiceProvider);
    overrides.push_back(isExampleSongProvider.overrideWithValue(std::make_shared<ExampleSongFlag>(ExampleSongFlag{true})));
    // The window's plumbing is the app's: the example is a page of its router.
    shareFromApp(overrides, _app, appRouterProvider);
    shareFromApp(overrides, _app, themeDataProvider);
    shareFromApp(overrides, _app, logoPicturesProvider);
    shareFromApp(overrides, _app, appMessagesProvider);
    shareFromApp(overrides, _app, windowKeysProvider);
    shareFromApp(overrides, _app, sheetHostProvider);
    shareFromApp(overrides, _app, snackBarHostProvider);
    shareFromApp(overrides, _app, rootOverlayProvider);
    shareFromApp(overrides, _app, timerSourceProvider);
    shareFromApp(overrides, _app, wideLayoutProvider);
    shareFromApp(overrides, _app, appLifecycleProvider);
    shareFromApp(overrides, _app, coverCacheProvider);
    shareFromApp(overrides, _app, homeClockProvider);
    _scope = std::make_shared<ProviderScope>(std::move(overrides));
    _uuid = uuid;

    // Filled in by hand as if the router had matched "score/:id", because no route is pushed for
    // the inner page. For uuid "abc" the location, path and matched location are all "/score/abc"
    // and the id parameter is "abc".
    RouteState state;
    state.location = "/score/" + uuid;
    state.uri.path = state.location;
    state.pattern = "score/:id";
    state.routeId = "score";
    state.params["id"] = uuid;
    state.matchedLocation = state.location;
    state.pageKey = "example_score";
    _page = buildRoutePage(state, *_scope);
    // Ties a share of the scope to the page's GTK object. GObject frees such data when the object
    // is finalised, after its dispose has destroyed the child widgets, so they can still use the
    // scope and its database after the view's destructor has run.
    g_object_set_data_full(G_OBJECT(_page->gobj()), "bramet-example-scope", new std::shared_ptr<ProviderScope>(_scope),
                           [](gpointer held) { delete static_cast<std::shared_ptr<ProviderScope>*>(held); });
    // The ring is a member of the view, so this only takes it out of the box; it is destroyed with
    // the view.
    remove(_progress);
    pack_start(*_page, Gtk::PACK_EXPAND_WIDGET);
    _page->show();
}

// The view is managed, so the container it is added to takes ownership. It keeps a reference to
// `scope`, which must therefore outlive it.
Gtk::Widget* buildExampleSongPage(const RouteState&, ProviderScope& scope) {
    auto* view = Gtk::manage(new ExampleSongView(scope));
    view->show();
    return view;
}

}  // namespace bramet
