/*
 * Builds the factory that live mode calls for each page's score viewer. Services are looked up
 * once, when the factory is made, and the closure it returns hands the same ones to every viewer,
 * so pages share settings, clock, timers and play session. Shared handles to many of them go into
 * the caller's keep list, which therefore has to outlive the factory and its viewers. Each new
 * viewer is given the current palette and section language before it is returned, then follows
 * later changes of either.
 */
#include "features/setlists/presentation/views/live_mode_route_parts.hpp"

#include "core/platform/platform_channels.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/providers/steady_clock.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/pedals/presentation/pedal_input_services.hpp"
#include "features/viewer/presentation/chords/chord_diagram_services.hpp"
#include "features/viewer/presentation/providers/sheet_cover_result.hpp"
#include "features/viewer/presentation/layout/section_labels.hpp"
#include "features/viewer/presentation/paint/sheet_theme.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/setlists/presentation/widgets/live/live_page_services.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// A page's sheet in the app's colours, reading style and section language,
// following the theme and the language while the page lives (a stage in the
// dark must not get a white sheet).
template <typename Messages>
void followSheetLook(InteractiveScoreViewer& viewer, ThemeDataHolder& theme, Messages& messages) {
    // Captures references, not copies, so each run reads the theme and language of that moment.
    // The viewer, theme and messages must therefore outlive every call.
    auto apply = [&viewer, &theme, &messages] {
        SheetScope scope;
        scope.language = sectionLanguageFor(messages.current().localeName());
        // With no theme data yet, the viewer keeps the palette it has and the scope carries only
        // the language; the theme signal runs this again later.
        if (const auto& data = theme.get()) {
            viewer.setPalette(sheetPaletteOf(*data), data->isDark());
            scope = withReadingStyle(scope, *data);
        }
        viewer.setScope(scope);
    };
    // The signals only report later changes, so the first look has to be applied by hand.
    apply();
    // track_obj ties the slot to the viewer: when a page is destroyed its connection goes too, and
    // a later theme change can't call into a dead viewer.
    theme.signalChanged().connect(sigc::track_obj([apply](const auto&) { apply(); }, viewer));
    messages.signalChanged().connect(sigc::track_obj([apply](const auto&) { apply(); }, viewer));
}

}  // namespace

std::function<std::unique_ptr<InteractiveScoreViewer>(InteractiveViewerInputs)> liveModeViewerMaker(
    ProviderScope& scope, std::vector<std::shared_ptr<void>>& keep) {
    ChordProSheetView::Services sheet{scope.get(sheetTextMeasurerProvider), scope.get(chordNameCacheProvider),
                                      scope.get(dailyFeatureCounterProvider), scope.get(themeDataProvider),
                                      scope.get(appMessagesProvider), scope.get(coverCacheProvider)};
    sheet.coverResults = sheetCoverSourceOf(scope);
    ChordProViewer::Services viewer{.sheet = sheet,
                                    .settings = scope.get(viewerSettingsProvider),
                                    .appSettings = &scope.get(appSettingsProvider).state(),
                                    .preferences = liveOptionalGet(scope, preferencesStoreProvider, keep),
                                    .snackBars = liveOptionalGet(scope, snackBarHostProvider, keep),
                                    .timers = liveOptionalGet(scope, timerSourceProvider, keep),
                                    .chordDiagrams = chordDiagramServicesOf(scope)};
    // The service structs are filled from plain scope lookups; these shared handles are what holds
    // the providers' objects for as long as the caller keeps the list.
    keep.insert(keep.end(), {scope.share(sheetTextMeasurerProvider), scope.share(chordNameCacheProvider),
                             scope.share(dailyFeatureCounterProvider), scope.share(themeDataProvider),
                             scope.share(appMessagesProvider), scope.share(coverCacheProvider),
                             scope.share(viewerSettingsProvider), scope.share(appSettingsProvider)});
    auto clock = scope.share(steadyClockProvider);
    keep.push_back(clock);
    auto* timers = viewer.timers;
    const PedalInputServices pedals = pedalInputServicesOf(scope, keep);
    auto* pinching = liveOptionalGet(scope, isPinchingProvider, keep);
    // Viewers receive this as a raw pointer, so the closure's shared copy is what holds the
    // tracker on their behalf.
    auto session = scope.share(playSessionTrackerProvider);
    auto* appSettings = &scope.get(appSettingsProvider);
    auto analytics = analyticsOf(&scope);
    const PlatformChannels* channels = &scope.get(platformChannelsProvider);
    return [viewer, clock, timers, pedals, pinching, session, appSettings, analytics,
            channels](InteractiveViewerInputs inputs) -> std::unique_ptr<InteractiveScoreViewer> {
        // The viewer takes its timers by reference, so without a timer source none can be built
        // and the caller gets null, which it must handle.
        if (!timers) return nullptr;
        InteractiveScoreViewer::Services services{
            .viewer = viewer,
            .timers = *timers,
            .now = [clock] { return std::chrono::duration_cast<PlaybackDuration>(clock->now().time_since_epoch()); },
            .preferences = viewer.preferences,
            .channels = channels,
            .keys = pedals.keys,
            .midi = pedals.midi,
            .router = pedals.router,
            .pinching = pinching,
            .session = session.get(),
        };
        services.pedalBindings = pedals.bindings;
        // Read at each call, so a changed setting counts without rebuilding the factory; while the
        // settings have no value the answer is false.
        services.defaultPdfContinuous = [appSettings] {
            const auto& value = appSettings->state().get().value();
            return value && value->defaultPdfContinuous;
        };
        // One flag covers both features: true counts a metronome use, false an autoscroll use.
        services.featureUsed = [analytics](bool metronome) {
            featureUsed(*analytics, metronome ? AppFeature::metronome : AppFeature::autoscroll);
        };
        auto made = std::make_unique<InteractiveScoreViewer>(std::move(services), std::move(inputs));
        followSheetLook(*made, viewer.sheet.theme, viewer.sheet.messages);
        return made;
    };
}

}  // namespace bramet
