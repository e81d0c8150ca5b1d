/*
 * Builds the song screen for a route or a library pane by collecting holders from the
 * ProviderScope into one ScoreDetailServices value and handing that to a ScoreDetailView. The
 * route entry checks the id and the repository, then calls the view builder, which fills the
 * viewer services, the reading services and the hooks in turn. Holders that the scope may lack
 * become null pointers or empty functions, and the features built on them drop out. Much of what
 * is passed on is a raw pointer or a reference, so the shared owners are gathered in one list that
 * travels inside the services and lives as long as the view.
 */
#include "features/song/presentation/score_detail_route.hpp"

#include "features/pedals/presentation/pedal_input_services.hpp"

#include "core/presentation/widgets/claims_tap.hpp"
#include "core/layout/pane_scope.hpp"
#include "features/annotations/data/annotation_repository.hpp"
#include "features/viewer/presentation/annotations/annotation_texts.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/keys.hpp"
#include "core/router/route_state.hpp"
#include "core/services/metronome_haptics.hpp"
#include "core/services/screen_awake.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/editor/presentation/views/score_editor_page.hpp"
#include "features/library/presentation/home/example_song.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/listening/presentation/score_listening.hpp"
#include "features/song/presentation/share/score_share_bottom_sheet.hpp"
#include "features/song/presentation/score_cover_page.hpp"
#include "features/song/presentation/song_texts.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_settings_bottom_sheet.hpp"
#include "features/songs/presentation/setlist_adder.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "core/providers/steady_clock.hpp"
#include "features/viewer/presentation/chords/chord_diagram_services.hpp"
#include "features/viewer/presentation/metronome/bpm_input_sheet.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "features/viewer/presentation/providers/sheet_cover_result.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// A holder the scope may not have (router tests); kept alive in `keep`.
template <typename T>
T* optionalGet(ProviderScope& scope, const Provider<T>& provider, std::vector<std::shared_ptr<void>>& keep) {
    // A missing provider shows itself as a ProviderError, which is turned into null here; other
    // exceptions pass through. The caller must test the result before using it.
    try {
        auto shared = scope.share(provider);
        // The returned pointer is raw, so this entry is what keeps the object alive. It is valid
        // only as long as the list, or the list it is later moved into, exists.
        keep.push_back(shared);
        return shared.get();
    } catch (const ProviderError&) {
        return nullptr;
    }
}

// The Settings action: the viewer settings sheet, with Share and Setlist
// first unless the song is the example song.
std::function<void(std::shared_ptr<const Score>, bool)> settingsOpener(ProviderScope& scope) {
    // The scope is captured by reference here and in the sheet actions below, so it has to outlive
    // the returned function and a sheet that is still open.
    return [&scope](std::shared_ptr<const Score> score, bool example) {
        // Without a loaded score there is no uuid to load settings for, so the tap does nothing.
        if (!score) return;
        const AppLocalizations& l10n = scope.get(appMessagesProvider).current();
        std::vector<ViewerSheetAction> actions;
        if (!example) {
            // The action holds its own reference to the score, so Share works on the version the
            // sheet was opened for even if the screen has moved on to another one.
            actions.push_back(ViewerSheetAction{.key = "score_detail_share",
                                                .icon = "share",
                                                .label = pick(l10n, song_texts::share),
                                                .onTap = [&scope, score] { ScoreShareBottomSheet::show(scope, score); }});
            actions.push_back(ViewerSheetAction{
                .key = "score_detail_add_to_setlist",
                .icon = "playlist_add",
                .label = pick(l10n, song_texts::setlist),
                .onTap = [&scope, uuid = score->uuid()] {
                    scope.get(setlistAdderProvider).addToSetlist(scope, {uuid});
                }});
        }
        // For the example song the action list is empty, and only the settings themselves are
        // shown. Text controls depend on the kind of content: a score that holds TextContent gets
        // them, a PDF does not.
        ViewerSettingsBottomSheet::show(
            scope, ViewerSettingsSheetArgs{.scoreUuid = score->uuid(),
                                           .score = score,
                                           .actions = std::move(actions),
                                           .showTextControls = std::holds_alternative<TextContent>(score->content())});
    };
}

// The reading surface's PDF paging, usage counts and tempo sheet.
ScoreDetailServices::Reading readingOf(ProviderScope& scope, std::vector<std::shared_ptr<void>>& keep) {
    ScoreDetailServices::Reading reading;
    // The clock is shared into the lambda below by value, so a copy of `now` that ends up in the
    // tempo sheet keeps the clock alive by itself.
    auto clock = scope.share(steadyClockProvider);
    keep.push_back(clock);
    auto now = [clock] {
        // A steady clock counts from an arbitrary start. The result is good for measuring the
        // distance between two readings, not as a time of day.
        return std::chrono::duration_cast<PlaybackDuration>(clock->now().time_since_epoch());
    };
    reading.pinching = optionalGet(scope, isPinchingProvider, keep);
    // The play session is fetched without a fallback, unlike the holders around it: a scope that
    // lacks it makes the whole build throw a ProviderError.
    reading.session = scope.share(playSessionTrackerProvider);
    auto* appSettings = optionalGet(scope, appSettingsProvider, keep);
    if (appSettings) {
        // The setting is read at each call and not once at build time, so a change made while the
        // screen is open is seen. As long as the settings have no value yet, the answer is false.
        reading.defaultPdfContinuous = [appSettings] {
            const auto& value = appSettings->state().get().value();
            return value && value->defaultPdfContinuous;
        };
    }
    auto analytics = analyticsOf(&scope);
    // One callback serves two counters: true counts the metronome, false the autoscroll. The
    // analytics handle is captured by value and does not depend on the list of kept holders.
    reading.featureUsed = [analytics](bool metronome) {
        featureUsed(*analytics, metronome ? AppFeature::metronome : AppFeature::autoscroll);
    };
    // Without a repository the pointer stays null, and the view passes that null on to the reading
    // surface.
    try {
        reading.annotations = scope.share(annotationRepositoryProvider);
    } catch (const ProviderError&) {
    }
    // The last save of a version's ink may fail after its screen has gone:
    // the bar goes to the app's host, if it is still there.
    std::weak_ptr<SnackBarHost> snackBars;
    // Weak pointers are used because this callback can run late: a strong one would keep the host
    // and its timers alive after the app has let go of them.
    std::weak_ptr<TimerSource> snackTimers;
    // The two are fetched in order, and a ProviderError at either leaves the rest expired. If only
    // the host is found, the timers cannot be locked later, and the callback returns without a
    // bar.
    try {
        snackBars = scope.share(snackBarHostProvider);
        snackTimers = scope.share(timerSourceProvider);
    } catch (const ProviderError&) {
    }
    std::weak_ptr<AppMessages> inkMessages = scope.share(appMessagesProvider);
    reading.inkNotSaved = [snackBars, snackTimers, inkMessages] {
        // The locked pointers own their objects until the callback returns, so none of the three
        // can disappear between the test and the use.
        auto host = snackBars.lock();
        auto timers = snackTimers.lock();
        auto messages = inkMessages.lock();
        if (!host || !timers || !messages) return;
        showAutoSnackBar(*host, *timers, SnackBar{.text = pick(messages->current(), annotation_texts::notSaved)});
    };
    auto* sheets = optionalGet(scope, sheetHostProvider, keep);
    auto* timers = optionalGet(scope, timerSourceProvider, keep);
    auto* haptics = optionalGet(scope, metronomeHapticsProvider, keep);
    // Not added to the list here, because the caller has already put the messages into it before
    // calling this function. Keep that order if the calls are moved.
    auto* messages = &scope.get(appMessagesProvider);
    // Both the host and the timers are needed to show the sheet. If one is missing, editBpm stays
    // empty. The haptics may be null and are passed on as they are.
    if (sheets && timers) {
        reading.editBpm = [sheets, haptics, messages, timers, analytics, now](
                              int bpm, std::optional<std::string> signature,
                              std::function<void(std::optional<int>)> answer) {
            // The sheet answers later, through the callback: `answer` receives the chosen tempo,
            // or an empty optional when there is none.
            BpmInputBottomSheet::show(
                *sheets,
                BpmInputSheetView::Deps{.l10n = messages->current(),
                                        .timers = *timers,
                                        .now = now,
                                        .haptics = haptics,
                                        .featureUsed = [analytics] { featureUsed(*analytics, AppFeature::metronome); }},
                bpm, std::move(signature))
                .then([answer](const std::optional<int>& chosen) { answer(chosen); });
        };
    }
    return reading;
}

}  // namespace

// Collects the services in a fixed order: the required holders first, then the optional ones, then
// the hooks, and last the list of owners. A required provider that is missing throws out of this
// function before a widget exists.
Gtk::Widget* buildScoreDetailView(ProviderScope& scope, const std::string& scoreId) {
    const bool example = isExampleSong(scope);
    std::vector<std::shared_ptr<void>> keep;
    std::shared_ptr<ScoreRepository> scores = scope.share(scoreRepositoryProvider);
    ChordProSheetView::Services sheet{scope.get(sheetTextMeasurerProvider), scope.get(chordNameCacheProvider),
                                      scope.get(dailyFeatureCounterProvider), scope.get(themeDataProvider),
                                      scope.get(appMessagesProvider), scope.get(coverCacheProvider)};
    sheet.coverResults = sheetCoverSourceOf(scope);
    sheet.claims = optionalGet(scope, tapClaimsProvider, keep);
    ChordProViewer::Services viewer{.sheet = sheet,
                                    .settings = scope.get(viewerSettingsProvider),
                                    .appSettings = &scope.get(appSettingsProvider).state(),
                                    .preferences = optionalGet(scope, preferencesStoreProvider, keep),
                                    .snackBars = optionalGet(scope, snackBarHostProvider, keep),
                                    .timers = optionalGet(scope, timerSourceProvider, keep),
                                    .chordDiagrams = chordDiagramServicesOf(scope)};
    // The structs above hold references and plain pointers to these objects, for example the
    // settings reference and the address of the app settings' state. Sharing them here makes the
    // view a co-owner, so they cannot be released while it still uses them. A new reference member
    // in the services needs its provider added to this list.
    keep.insert(keep.end(), {scope.share(sheetTextMeasurerProvider), scope.share(chordNameCacheProvider),
                             scope.share(dailyFeatureCounterProvider), scope.share(themeDataProvider),
                             scope.share(appMessagesProvider), scope.share(coverCacheProvider),
                             scope.share(viewerSettingsProvider), scope.share(appSettingsProvider),
                             scope.share(platformChannelsProvider)});
    std::shared_ptr<PreferencesStore> preferences;
    try {
        // The viewer services hold the same store as a plain pointer; the screen gets a shared one
        // of its own, which stays null when the scope has no store.
        preferences = scope.share(preferencesStoreProvider);
    } catch (const ProviderError&) {
    }
    auto analytics = analyticsOf(&scope);
    Router& router = scope.get(appRouterProvider);
    const PedalInputServices pedals = pedalInputServicesOf(scope, keep);
    ScoreDetailServices services{
        .viewer = viewer,
        .scores = scores,
        .cache = optionalGet(scope, scoreMemoryCacheProvider, keep),
        .scoreById = [&scope](const std::string& uuid) -> std::shared_ptr<ScoreByIdStream> {
            // Resolved when the view asks for a version and not now, since the screen can change
            // the version it shows. A null answer means there is no stream, and the view then has
            // only the memory cache to look in.
            try {
                return scope.share(scoreByIdProvider, uuid);
            } catch (const ProviderError&) {
                return nullptr;
            }
        },
        .tags = optionalGet(scope, tagListControllerProvider, keep),
        .channels = &scope.get(platformChannelsProvider),
        .router = router,
        .keys = pedals.keys,
        .midi = pedals.midi,
        .makeBackButton = [&scope](std::function<void()> action) -> Gtk::Widget* {
            // A managed widget belongs to the container it is added to, here the top bar's left
            // island, so the view does not delete it.
            return Gtk::make_managed<PaneAwareBackButton>(scope, std::move(action));
        },
        // Only where a window root exists: building one here would make a second root.
        .awake = scope.exists(rootOverlayProvider) || scope.exists(screenAwakeProvider)
                     ? optionalGet(scope, screenAwakeProvider, keep)
                     : nullptr,
        .lifecycle = optionalGet(scope, appLifecycleProvider, keep),
        .preferences = preferences,
        .diagrams = viewer.chordDiagrams,
        .versionsUsed = [analytics] { featureUsed(*analytics, AppFeature::versions); },
        .clock = [clock = scope.share(steadyClockProvider)] { return clock->now(); },
        .example = example,
        .reading = readingOf(scope, keep),
        .hooks = {},
        .keep = {},
    };
    // For the example song the cover and editor hooks stay empty. The view tests the cover hook
    // before it calls it, so a tap on the cover then does nothing.
    if (!example) services.hooks.cover = scoreCoverOpener(scope);
    // The editor answers the version to show after its save.
    if (!example) services.hooks.editor = scoreEditorOpener(scope);
    services.hooks.settings = settingsOpener(scope);
    // Listening needs the timers (the Listen hold, the hint, the players' checks).
    if (viewer.timers) {
        // A scope without the listening providers still gets a working screen: `listening` stays
        // null, and neither listen hook is set below.
        try {
            services.listening = std::make_shared<ScoreListening>(scoreListeningServicesOf(scope));
        } catch (const ProviderError&) {
        }
    }
    if (auto* listening = services.listening.get()) {
        // The hook captures a plain pointer, which stays valid because the services that hold the
        // hook also own the listening object. The null test covers a call made before a score is
        // loaded.
        services.hooks.listen = [listening](std::shared_ptr<const Score> score) {
            if (score) listening->openListening(*score);
        };
        services.hooks.manageListening = [listening](std::shared_ptr<const Score> score) {
            if (score) listening->manageListening(*score);
        };
    }
    // Filled in here because readingOf works without the pedal services, while the bindings come
    // from the same call as the keys and midi above.
    services.reading.pedalBindings = pedals.bindings;
    // This has to come after the last use of `keep`. Owners pushed after the move would die at the
    // end of this function and leave dangling pointers in the services.
    services.keep = std::move(keep);
    auto* view = Gtk::make_managed<ScoreDetailView>(scoreId, std::move(services));
    view->show();
    return view;
}

// Picks one of three pages: an empty one when the route has no id, a placeholder when the scope
// has no score repository, and otherwise the real screen.
Gtk::Widget* buildScoreDetailRoutePage(const RouteState& state, ProviderScope& scope) {
    auto uuid = state.param("id");
    if (!uuid) return buildEmptyPage();
    try {
        // The result is dropped on purpose: the call only tests whether the repository can be had.
        // The builder below shares it without a catch, so without this test the error would leave
        // the route.
        scope.share(scoreRepositoryProvider);
    } catch (const ProviderError&) {
        // A scope without a library (router tests): nothing to read.
        return buildPlaceholderPage("ScoreDetailView", state);
    }
    return buildScoreDetailView(scope, *uuid);
}

}  // namespace bramet
