/*
 * Builds the live screen for the setlist named in the route, by resolving what the screen needs
 * from the provider scope and handing it over as one LiveModeServices value. A missing library or
 * timer source turns the whole page into a placeholder, while other providers the scope may lack
 * leave a null field that the view checks. Holders gathered in `keep` travel with the services,
 * because many fields are plain pointers into them. The sheet actions are added to the filled
 * services before the view takes them over.
 */
#include "features/setlists/presentation/views/live_mode_route.hpp"

#include "core/layout/pane_scope.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/claims_tap.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/keys.hpp"
#include "features/app_review/presentation/app_review_providers.hpp"
#include "features/pedals/presentation/pedal_input_services.hpp"
#include "core/services/screen_awake.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "core/providers/steady_clock.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/setlists/presentation/providers/live_index_notifier.hpp"
#include "features/setlists/presentation/providers/setlist_detail_controller.hpp"
#include "features/setlists/presentation/views/live_mode_route_parts.hpp"
#include "features/setlists/presentation/views/live_mode_view.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

Gtk::Widget* buildLiveModeRoutePage(const RouteState& state, ProviderScope& scope) {
    auto uuid = state.param("id");
    // A missing and an empty id are treated alike, so no provider below is asked for a blank
    // setlist uuid.
    if (!uuid || uuid->empty()) return buildEmptyPage();
    try {
        // The results are dropped: these calls only find out whether the scope can supply both
        // repositories, before the unguarded lookups further down and in the callbacks rely on
        // them.
        scope.share(setlistRepositoryProvider);
        scope.share(scoreRepositoryProvider);
    } catch (const ProviderError&) {
        // A scope without a library (router tests): nothing to read.
        return buildPlaceholderPage("LiveModeView", state);
    }
    std::any extra = scope.get(appRouterProvider).carriedExtra().of(state);
    int initialIndex = 0;
    // The pointer form of any_cast yields null for an empty or differently typed extra, so
    // anything but an int leaves the start at entry 0 instead of throwing.
    if (const int* index = std::any_cast<int>(&extra)) initialIndex = *index;

    // Owners of objects that the services hold only as plain pointers. The list has to end up in
    // the services, or nothing here would keep those objects alive after the return.
    std::vector<std::shared_ptr<void>> keep;
    auto* timers = liveOptionalGet(scope, timerSourceProvider, keep);
    if (!timers) return buildPlaceholderPage("LiveModeView", state);
    // The page's millisecond `now` and the view's `clock` both read this one clock, so their times
    // can be compared.
    auto clock = scope.share(steadyClockProvider);
    keep.push_back(clock);
    auto* appSettings = &scope.get(appSettingsProvider);
    const PedalInputServices pedals = pedalInputServicesOf(scope, keep);
    LivePageServices pages{
        .timers = *timers,
        .messages = scope.get(appMessagesProvider),
        .theme = scope.get(themeDataProvider),
        .keys = pedals.keys,
        .midi = pedals.midi,
        .router = pedals.router,
        .pedalBindings = pedals.bindings,
        .now = [clock] { return std::chrono::duration_cast<std::chrono::milliseconds>(clock->now().time_since_epoch()); },
        .claims = liveOptionalGet(scope, tapClaimsProvider, keep),
        .sheets = liveOptionalGet(scope, sheetHostProvider, keep),
        .snackBars = liveOptionalGet(scope, snackBarHostProvider, keep),
        .settings = &scope.get(viewerSettingsProvider),
        .makeViewer = liveModeViewerMaker(scope, keep),
    };
    // Stays null without a preferences store, which switches off two things: the review service is
    // not requested, and the view does not ask about coaching.
    std::shared_ptr<PreferencesStore> preferences;
    try {
        preferences = scope.share(preferencesStoreProvider);
    } catch (const ProviderError&) {
    }
    auto liveIndex = scope.share(liveIndexProvider, *uuid);
    // The view's destructor searches the kept holders for this very address, to keep the index
    // alive until its delayed release has run.
    keep.push_back(liveIndex);
    // A live screen of this setlist shows an entry now: this page replaces it
    // (the window crossed between its narrow and wide form) and goes on there,
    // not at the entry the first navigation carried.
    if (const auto& held = liveIndex->state().get()) initialIndex = *held;
    auto controller = scope.share(setlistDetailControllerProvider, *uuid);
    keep.push_back(controller);
    auto analytics = analyticsOf(&scope);
    const std::string setlistUuid = *uuid;
    LiveModeServices services{
        .pages = pages,
        .router = scope.get(appRouterProvider),
        .items = [&scope, setlistUuid](bool fresh) -> std::shared_ptr<SetlistItemsHolder> {
            // The first read uses the scope's shared holder. A retry passes `fresh` and gets a new
            // holder with its own subscription, not the one that reported the error.
            if (!fresh) return scope.share(setlistDetailProvider, setlistUuid);
            auto& repository = scope.get(setlistRepositoryProvider);
            return std::make_shared<SetlistItemsHolder>([&repository, setlistUuid](auto listener) {
                return repository.watchSetlistItems(setlistUuid, std::move(listener));
            });
        },
        .setlists = liveOptionalGet(scope, setlistsProvider, keep),
        .controller = controller.get(),
        .liveIndex = liveIndex.get(),
        .syncHolds = liveOptionalGet(scope, syncHoldsProvider, keep),
        .session = scope.share(playSessionTrackerProvider),
        .review = preferences ? scope.share(appReviewServiceProvider) : nullptr,
        // Only where a window root exists: building one here would make a second root.
        .awake = scope.exists(rootOverlayProvider) || scope.exists(screenAwakeProvider)
                     ? liveOptionalGet(scope, screenAwakeProvider, keep)
                     : nullptr,
        .lifecycle = liveOptionalGet(scope, appLifecycleProvider, keep),
        .preferences = preferences,
        .clock = [clock] { return clock->now(); },
        .makeBackButton = [&scope](std::function<void()> action) -> Gtk::Widget* {
            return Gtk::make_managed<PaneAwareBackButton>(scope, std::move(action));
        },
        .listening = nullptr,
        .hooks = {},
        .keep = {},
    };
    services.covers = &scope.get(coverCacheProvider);
    // Asked at each call instead of copied, so a changed setting counts from the next call on.
    services.showCovers = [appSettings] { return appSettings->showCovers().get(); };
    services.hooks.liveModeStarted = [analytics] { analytics->track(AnalyticsEvent::liveModeStarted); };
    services.hooks.songOpened = [analytics](bool pdf) {
        songOpened(*analytics, pdf ? SongKind::pdf : SongKind::chordpro, SongOpenedFrom::setlist);
    };
    // Fills `listening` and the sheet hooks, so it must run before the services are moved into the
    // view.
    addLiveModeSheetHooks(scope, setlistUuid, controller, services);
    services.library = liveOptionalGet(scope, scoreListControllerProvider, keep);
    services.scores = scope.share(scoreRepositoryProvider);
    services.cache = liveOptionalGet(scope, scoreMemoryCacheProvider, keep);
    services.scoreById = [&scope](const std::string& version) -> std::shared_ptr<ScoreByIdStream> {
        try {
            return scope.share(scoreByIdProvider, version);
        } catch (const ProviderError&) {
            return nullptr;
        }
    };
    try {
        services.scoreSettings = scope.share(scoreSettingsRepositoryProvider);
    } catch (const ProviderError&) {
    }
    // Moved only after the last optional lookup: a holder pushed to the local list later would not
    // reach the view.
    services.keep = std::move(keep);
    auto* view = Gtk::make_managed<LiveModeView>(setlistUuid, initialIndex, std::move(services));
    view->show();
    return view;
}

}  // namespace bramet
