/*
 * Gathers the services that the listening sheet and the listening layer work with, out of a
 * provider scope. A service the scope may lack is fetched through shareIfThere(), and the features
 * that need it are then left unset instead of failing. The sheet's services are callbacks that
 * capture shared pointers, so they keep working after the scope is gone. The layer's services hold
 * bare pointers, with a list beside them that keeps the objects alive.
 */
#include "features/listening/presentation/listening_providers.hpp"

#include <gtkmm/window.h>

#include "core/data/services/app_file_cleanup_service.hpp"
#include "core/data/services/local_file_service.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/worker_task.hpp"
#include "core/services/native_file_chooser.hpp"
#include "core/theme/app_surfaces.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/listening/presentation/score_listening.hpp"
#include "features/listening/presentation/youtube_picker_view.hpp"
#include "l10n/app_messages_provider.hpp"
#include "core/providers/app_data_folder_provider.hpp"

namespace bramet {

namespace {

// A holder the scope may lack (test scopes); none then.
template <typename T>
std::shared_ptr<T> shareIfThere(ProviderScope& scope, const Provider<T>& provider) {
    // Only a ProviderError becomes null; anything else thrown while a service is being built still
    // reaches the caller.
    try {
        return scope.share(provider);
    } catch (const ProviderError&) {
        return nullptr;
    }
}

}  // namespace

const Provider<MediaTitleLookup> mediaTitleLookupProvider{
    "mediaTitleLookup", [](ProviderScope&) { return std::make_shared<MediaTitleLookup>(); }};

// The parent window is looked up once, when the chooser is built. Without a root overlay the
// parent stays null.
const Provider<FileChooser> mediaFileChooserProvider{"mediaFileChooser", [](ProviderScope& scope) {
    GtkWindow* parent = nullptr;
    if (auto root = shareIfThere(scope, rootOverlayProvider)) {
        // GTK returns the topmost widget even when it is not a window, hence the cast before its C
        // pointer is taken.
        if (auto* top = dynamic_cast<Gtk::Window*>(root->get_toplevel())) parent = top->gobj();
    }
    return std::make_shared<NativeFileChooser>(parent);
}};

const Provider<YoutubeMiniPlayerSettings> youtubeMiniPlayerSettingsProvider{
    "youtubeMiniPlayerSettings", [](ProviderScope&) { return std::make_shared<YoutubeMiniPlayerSettings>(); }};

const Provider<YoutubePickerSettings> youtubePickerSettingsProvider{
    "youtubePickerSettings", [](ProviderScope&) { return std::make_shared<YoutubePickerSettings>(); }};

// Without a theme the style keeps its default values.
MediaBadgeStyle mediaBadgeStyleOf(const std::shared_ptr<const ThemeData>& theme) {
    MediaBadgeStyle style;
    if (theme) {
        style.brightness = theme->inputs.brightness;
        style.ink = AppSurfaces::isInk(*theme);
    }
    return style;
}

MediaBadgeStyle mediaBadgeStyleOf(ProviderScope& scope) {
    auto holder = shareIfThere(scope, themeDataProvider);
    return mediaBadgeStyleOf(holder ? holder->get() : nullptr);
}

// Callbacks are set only when everything they use is there: the message needs the snack bar host
// and the timers, the video picker also needs the sheet host and the messages. The chooser and the
// title lookup are required, so a scope without them throws here.
MediaLinksSheetServices mediaLinksSheetServicesOf(ProviderScope& scope) {
    MediaLinksSheetServices services;
    services.readClipboardText = &readSystemClipboardText;

    auto chooser = scope.share(mediaFileChooserProvider);
    services.pickAudio = [chooser, appData = appDataFolderOf(scope)](std::function<void(std::optional<PickedAudioResult>, std::exception_ptr)> done) {
        chooser->pickFile(LocalAudioFileService::audioExtensions(), [chooser, appData, done](std::optional<ChosenFile> chosen) {
            // The answer has three forms: none with no error for a cancelled choice or one without
            // a path, none with an error for a failed copy, and a result with no error for a
            // finished one.
            if (!chosen || !chosen->path) return done(std::nullopt, nullptr);
            // The copy may be long (a rehearsal recording): off the main thread.
            Task<PickedAudioResult> copied = runOnWorkerThread([chooser, appData, path = *chosen->path, name = chosen->name] {
                // Runs on the worker, after the chooser's callback may have returned. The path,
                // name and folder are therefore copies, and the captured pointer keeps the chooser
                // alive.
                return LocalAudioFileService(*chooser, [appData] { return appData; }).copyAudio(path, name);
            });
            copied.onDone([copied, done] {
                if (copied.failed()) {
                    try {
                        // Throws the copy's error again so that it can be passed on as a pointer.
                        // The return in the handler keeps the success answer below from being
                        // given as well.
                        copied.result();
                    } catch (...) {
                        return done(std::nullopt, std::current_exception());
                    }
                }
                done(copied.result(), nullptr);
            });
        });
    };

    auto lookup = scope.share(mediaTitleLookupProvider);
    services.needsTitle = [lookup](const ScoreMediaLink& link) { return lookup->needsTitle(link); };
    services.titleOf = [lookup](const ScoreMediaLink& link, MediaLinksSheetServices::TextAnswer answer) {
        Task<std::optional<std::string>> title = lookup->titleOf(link);
        title.onDone([title, answer] {
            // A failed lookup answers the same as a title that was not found, so the sheet has one
            // case to handle.
            if (title.failed()) return answer(std::nullopt);
            answer(title.result());
        });
    };

    auto snackBars = shareIfThere(scope, snackBarHostProvider);
    auto timers = shareIfThere(scope, timerSourceProvider);
    if (snackBars && timers) {
        services.showMessage = [snackBars, timers](const std::string& text) {
            showAutoSnackBar(*snackBars, *timers, {.text = text, .duration = std::chrono::milliseconds(4000)});
        };
    }

    // A copy a stored link still names stays: the repository checks its rows first.
    if (auto scores = shareIfThere(scope, scoreRepositoryProvider)) {
        services.discardAudioCopy = [scores](const std::string& path) {
            scores->discardAudioCopy(path, [](Outcome<bool> removed) {
                // A failed removal is logged and not shown: the user's own action does not depend
                // on it.
                if (!removed.ok()) AppLogger::warning("An unkept audio copy stays: " + removed.errorMessage(), "Media");
            });
        };
    }
    auto sheets = shareIfThere(scope, sheetHostProvider);
    auto messages = shareIfThere(scope, appMessagesProvider);
    if (sheets && messages && timers) {
        auto picker = scope.share(youtubePickerSettingsProvider);
        services.pickYoutubeVideo = [sheets, messages, timers, picker](const std::string& query,
                                                                        MediaLinksSheetServices::TextAnswer answer) {
            // The messages are read at the moment the picker opens, so it uses the language
            // current then, not the one from when the services were built.
            YoutubePickerView::show(*sheets, messages->current(), query, *picker, *timers)
                .then([answer](const std::optional<std::string>& id) { answer(id); });
        };
    }
    services.watchAddressOf = [](const std::string& id) { return "https://www.youtube.com/watch?v=" + id; };
    return services;
}

// The platform channels and the messages are required and throw when the scope lacks them, while
// the sheet host, snack bars, timers and lifecycle may be missing.
ScoreListeningServices scoreListeningServicesOf(ProviderScope& scope) {
    ScoreListeningServices services;
    // A shared_ptr<void> still destroys the object by its real type, so one list can hold owners
    // of unrelated types. The bare pointers set below are valid as long as this list lives.
    auto keep = [&services](std::shared_ptr<void> held) { services.keep.push_back(std::move(held)); };
    auto channels = scope.share(platformChannelsProvider);
    keep(channels);
    services.channels = channels.get();
    // The comma joins two steps under one if: the owner is stored, then the bare pointer is set.
    // The owner is passed as a copy, so the local one can still be read.
    if (auto sheets = shareIfThere(scope, sheetHostProvider)) keep(sheets), services.sheets = sheets.get();
    if (auto bars = shareIfThere(scope, snackBarHostProvider)) keep(bars), services.snackBars = bars.get();
    if (auto timers = shareIfThere(scope, timerSourceProvider)) keep(timers), services.timers = timers.get();
    auto messages = scope.share(appMessagesProvider);
    keep(messages);
    services.messages = messages.get();
    services.scores = shareIfThere(scope, scoreRepositoryProvider);
    services.preferences = shareIfThere(scope, preferencesStoreProvider);
    services.titles = shareIfThere(scope, mediaTitleLookupProvider);
    services.launcher = std::make_shared<ChannelUrlLauncher>(*channels);
    // Built now: the layer may outlive the scope that made it.
    services.sheetServices = [sheet = mediaLinksSheetServicesOf(scope)] { return sheet; };
    if (auto theme = shareIfThere(scope, themeDataProvider)) {
        // Captures the theme's holder rather than the theme, so each call gives the colours of the
        // theme shown at that time.
        services.badgeStyle = [theme] { return mediaBadgeStyleOf(theme->get()); };
    }
    services.audioFolder = appDataFolderOf(scope) / "audio";
    services.youtube = scope.share(youtubeMiniPlayerSettingsProvider);
    services.analytics = analyticsOf(&scope);
    if (auto lifecycle = shareIfThere(scope, appLifecycleProvider)) keep(lifecycle), services.lifecycle = lifecycle.get();
    return services;
}

}  // namespace bramet
