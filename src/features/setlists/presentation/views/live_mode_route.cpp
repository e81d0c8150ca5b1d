#include "features/setlists/presentation/views/live_mode_route.hpp"

#include "core/layout/pane_scope.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/storage_error_texts.hpp"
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
#include "features/songs/domain/models/setlist_settings_key.hpp"
#include "features/viewer/presentation/chords/chord_diagram_services.hpp"
#include "features/editor/presentation/views/score_editor_page.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/listening/presentation/score_listening.hpp"
#include "features/song/presentation/share/score_share_bottom_sheet.hpp"
#include "core/providers/steady_clock.hpp"
#include "features/viewer/presentation/providers/sheet_cover_result.hpp"
#include "features/viewer/presentation/layout/section_labels.hpp"
#include "features/viewer/presentation/paint/sheet_theme.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_settings_bottom_sheet.hpp"
#include "features/setlists/presentation/providers/live_index_notifier.hpp"
#include "features/setlists/presentation/providers/setlist_detail_controller.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "features/setlists/presentation/views/live_mode_view.hpp"
#include "features/setlists/presentation/widgets/live/live_texts.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// A holder the scope may not have (router tests); kept alive in `keep`.
template <typename T>
T* liveOptionalGet(ProviderScope& scope, const Provider<T>& provider, std::vector<std::shared_ptr<void>>& keep) {
    try {
        auto shared = scope.share(provider);
        keep.push_back(shared);
        return shared.get();
    } catch (const ProviderError&) {
        return nullptr;
    }
}

// A page's sheet in the app's colours, reading style and section language,
// following the theme and the language while the page lives (a stage in the
// dark must not get a white sheet).
template <typename Messages>
void followSheetLook(InteractiveScoreViewer& viewer, ThemeDataHolder& theme, Messages& messages) {
    auto apply = [&viewer, &theme, &messages] {
        SheetScope scope;
        scope.language = sectionLanguageFor(messages.current().localeName());
        if (const auto& data = theme.get()) {
            viewer.setPalette(sheetPaletteOf(*data), data->isDark());
            scope = withReadingStyle(scope, *data);
        }
        viewer.setScope(scope);
    };
    apply();
    theme.signalChanged().connect(sigc::track_obj([apply](const auto&) { apply(); }, viewer));
    messages.signalChanged().connect(sigc::track_obj([apply](const auto&) { apply(); }, viewer));
}

// The reading surface of one page: the song screen's, with live mode's
// clock, pedals and keys.
std::function<std::unique_ptr<InteractiveScoreViewer>(InteractiveViewerInputs)> viewerMaker(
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
    keep.insert(keep.end(), {scope.share(sheetTextMeasurerProvider), scope.share(chordNameCacheProvider),
                             scope.share(dailyFeatureCounterProvider), scope.share(themeDataProvider),
                             scope.share(appMessagesProvider), scope.share(coverCacheProvider),
                             scope.share(viewerSettingsProvider), scope.share(appSettingsProvider)});
    auto clock = scope.share(steadyClockProvider);
    keep.push_back(clock);
    auto* timers = viewer.timers;
    const PedalInputServices pedals = pedalInputServicesOf(scope, keep);
    auto* pinching = liveOptionalGet(scope, isPinchingProvider, keep);
    auto session = scope.share(playSessionTrackerProvider);
    auto* appSettings = &scope.get(appSettingsProvider);
    auto analytics = analyticsOf(&scope);
    const PlatformChannels* channels = &scope.get(platformChannelsProvider);
    return [viewer, clock, timers, pedals, pinching, session, appSettings, analytics,
            channels](InteractiveViewerInputs inputs) -> std::unique_ptr<InteractiveScoreViewer> {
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
        services.defaultPdfContinuous = [appSettings] {
            const auto& value = appSettings->state().get().value();
            return value && value->defaultPdfContinuous;
        };
        services.featureUsed = [analytics](bool metronome) {
            featureUsed(*analytics, metronome ? AppFeature::metronome : AppFeature::autoscroll);
        };
        auto made = std::make_unique<InteractiveScoreViewer>(std::move(services), std::move(inputs));
        followSheetLook(*made, viewer.sheet.theme, viewer.sheet.messages);
        return made;
    };
}

// A version read again from the library before an action (it may be gone).
void withVersion(ProviderScope& scope, const std::string& uuid, std::function<void(std::shared_ptr<const Score>)> then) {
    std::shared_ptr<ScoreRepository> scores = scope.share(scoreRepositoryProvider);
    scores->getScoreById(uuid, [then = std::move(then)](Outcome<std::optional<Score>> read) {
        if (!read.ok() || !read.value()) return;
        then(std::make_shared<const Score>(std::move(*read.value())));
    });
}

}  // namespace

Gtk::Widget* buildLiveModeRoutePage(const RouteState& state, ProviderScope& scope) {
    auto uuid = state.param("id");
    if (!uuid || uuid->empty()) return buildEmptyPage();
    try {
        scope.share(setlistRepositoryProvider);
        scope.share(scoreRepositoryProvider);
    } catch (const ProviderError&) {
        // A scope without a library (router tests): nothing to read.
        return buildPlaceholderPage("LiveModeView", state);
    }
    std::any extra = scope.get(appRouterProvider).carriedExtra().of(state);
    int initialIndex = 0;
    if (const int* index = std::any_cast<int>(&extra)) initialIndex = *index;

    std::vector<std::shared_ptr<void>> keep;
    auto* timers = liveOptionalGet(scope, timerSourceProvider, keep);
    if (!timers) return buildPlaceholderPage("LiveModeView", state);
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
        .makeViewer = viewerMaker(scope, keep),
    };
    std::shared_ptr<PreferencesStore> preferences;
    try {
        preferences = scope.share(preferencesStoreProvider);
    } catch (const ProviderError&) {
    }
    auto liveIndex = scope.share(liveIndexProvider, *uuid);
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
    services.showCovers = [appSettings] { return appSettings->showCovers().get(); };
    services.hooks.liveModeStarted = [analytics] { analytics->track(AnalyticsEvent::liveModeStarted); };
    services.hooks.songOpened = [analytics](bool pdf) {
        songOpened(*analytics, pdf ? SongKind::pdf : SongKind::chordpro, SongOpenedFrom::setlist);
    };
    try {
        services.listening = std::make_shared<ScoreListening>(scoreListeningServicesOf(scope));
    } catch (const ProviderError&) {
    }
    if (auto listening = services.listening) {
        std::weak_ptr<ScoreListening> weak = listening;
        services.hooks.listen = [&scope, weak](const std::string& version) {
            withVersion(scope, version, [weak](std::shared_ptr<const Score> score) {
                if (auto held = weak.lock()) held->openListening(*score);
            });
        };
        services.hooks.manageListening = [&scope, weak](const std::string& version) {
            withVersion(scope, version, [weak](std::shared_ptr<const Score> score) {
                if (auto held = weak.lock()) held->manageListening(*score);
            });
        };
    }
    services.hooks.share = [&scope](const std::string& version) {
        withVersion(scope, version, [&scope](std::shared_ptr<const Score> score) {
            ScoreShareBottomSheet::show(scope, score);
        });
    };
    services.hooks.edit = [&scope](const std::string& version) {
        scope.get(appRouterProvider).push("/score/" + version + "/edit");
    };
    auto hooks = services.hooks;
    services.hooks.settings = [&scope, setlistUuid, controller, hooks](
                                  const std::string& version, std::optional<SetlistItem> item,
                                  std::shared_ptr<Observable<bool>> lyricsOnly) {
        const auto& l10n = scope.get(appMessagesProvider).current();
        std::vector<ViewerSheetAction> actions;
        const bool entry = item.has_value();
        if (entry) {
            actions.push_back({.key = "live_edit", .icon = "edit", .label = pick(l10n, live_texts::edit),
                               .onTap = [hooks, version] { if (hooks.edit) hooks.edit(version); }});
        } else {
            actions.push_back({.key = "live_listen", .icon = "headphones", .label = pick(l10n, live_texts::listen),
                               .onTap = [hooks, version] { if (hooks.listen) hooks.listen(version); }});
        }
        actions.push_back({.key = "live_share", .icon = "share", .label = pick(l10n, live_texts::share),
                           .onTap = [hooks, version] { if (hooks.share) hooks.share(version); }});
        std::shared_ptr<Observable<bool>> sheetLyrics;
        if (entry) {
            // The switch writes the setlist's flag; the pages follow the stored flag.
            sheetLyrics = std::make_shared<Observable<bool>>(lyricsOnly ? lyricsOnly->get() : false);
            auto* snackBars = scope.peek(snackBarHostProvider).get();
            auto* timers = scope.peek(timerSourceProvider).get();
            auto& messages = scope.get(appMessagesProvider);
            sheetLyrics->signalChanged().connect([controller, snackBars, timers, &messages](bool on) {
                controller->setLyricsOnly(on, [snackBars, timers, &messages](Outcome<std::monostate> done) {
                    if (done.ok()) return;
                    AppLogger::error("Lyrics only not stored: " + done.errorMessage(), "Live");
                    if (snackBars && timers) {
                        showAutoSnackBar(*snackBars, *timers,
                                         {.text = pick(messages.current(), live_texts::errorPrefix) +
                                                  errorSentence(done.error(), messages.current().localeName())});
                    }
                });
            });
            actions.push_back({.key = "live_lyrics_only", .icon = "notes", .label = pick(l10n, live_texts::lyricsOnly),
                               .onTap = [sheetLyrics] { sheetLyrics->set(!sheetLyrics->get()); },
                               .toggled = sheetLyrics});
        }
        ViewerSettingsSheetArgs args{.scoreUuid = version, .actions = std::move(actions)};
        if (entry) {
            args.setlistSettingsKey = SetlistSettingsKey::of(setlistUuid, version);
            args.setlistItem = item;
            args.score = item->score ? std::make_shared<const Score>(*item->score) : nullptr;
            args.showTextControls = !item->score || std::holds_alternative<TextContent>(item->score->content());
            // A refused write is said over the sheet, and the sheet goes back
            // to the stored values: the next opening would show those.
            args.onItemUpdated = [&scope, controller](const SetlistItem& changed, std::function<void(bool)> stored) {
                controller->updateItem(changed, [&scope, stored](Outcome<std::monostate> done) {
                    if (!done.ok()) showSetlistError(scope, done.error());
                    if (stored) stored(done.ok());
                });
            };
            args.lyricsOnly = sheetLyrics;
        }
        ViewerSettingsBottomSheet::show(scope, std::move(args));
    };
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
    services.keep = std::move(keep);
    auto* view = Gtk::make_managed<LiveModeView>(setlistUuid, initialIndex, std::move(services));
    view->show();
    return view;
}

}  // namespace bramet
