/*
 * Supplies the actions behind the sheets of a live page: listening, sharing, editing, and the
 * settings sheet that bundles them. Listening and sharing first read the song version from the
 * repository and quietly do nothing when it is gone, while editing only pushes a route. The
 * settings hook builds its actions from a copy of the other hooks, so it is set last. For a
 * setlist entry it also ties the lyrics switch and changes to the entry to the setlist controller,
 * and reports refused writes to the user.
 */
#include "features/setlists/presentation/views/live_mode_route_parts.hpp"

#include "core/logging/app_logger.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "features/songs/domain/models/setlist_settings_key.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/listening/presentation/score_listening.hpp"
#include "features/song/presentation/share/score_share_bottom_sheet.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_settings_bottom_sheet.hpp"
#include "features/setlists/presentation/providers/setlist_detail_controller.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "features/setlists/presentation/views/live_mode_view.hpp"
#include "features/setlists/presentation/widgets/live/live_texts.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// A version read again from the library before an action (it may be gone).
void liveWithVersion(ProviderScope& scope, const std::string& uuid, std::function<void(std::shared_ptr<const Score>)> then) {
    std::shared_ptr<ScoreRepository> scores = scope.share(scoreRepositoryProvider);
    scores->getScoreById(uuid, [then = std::move(then)](Outcome<std::optional<Score>> read) {
        // A failed read and a version that no longer exists end the same way: `then` is not called
        // and nothing is reported.
        if (!read.ok() || !read.value()) return;
        then(std::make_shared<const Score>(std::move(*read.value())));
    });
}

}  // namespace

// Changes `services` in place. The scope is captured by reference in the hooks, so it must outlive
// them.
void addLiveModeSheetHooks(ProviderScope& scope, const std::string& setlistUuid,
                           std::shared_ptr<SetlistDetailController> controller, LiveModeServices& services) {
    // If listening cannot be set up, `listening` stays null and both of its hooks stay empty. The
    // view tests the pointer, and the sheet's listen action tests its hook.
    try {
        services.listening = std::make_shared<ScoreListening>(scoreListeningServicesOf(scope));
    } catch (const ProviderError&) {
    }
    if (auto listening = services.listening) {
        // Held weakly by the hooks, so a library read that finishes after the page has dropped its
        // listening finds an expired pointer and opens nothing.
        std::weak_ptr<ScoreListening> weak = listening;
        services.hooks.listen = [&scope, weak](const std::string& version) {
            liveWithVersion(scope, version, [weak](std::shared_ptr<const Score> score) {
                if (auto held = weak.lock()) held->openListening(*score);
            });
        };
        services.hooks.manageListening = [&scope, weak](const std::string& version) {
            liveWithVersion(scope, version, [weak](std::shared_ptr<const Score> score) {
                if (auto held = weak.lock()) held->manageListening(*score);
            });
        };
    }
    services.hooks.share = [&scope](const std::string& version) {
        liveWithVersion(scope, version, [&scope](std::shared_ptr<const Score> score) {
            ScoreShareBottomSheet::show(scope, score);
        });
    };
    services.hooks.edit = [&scope](const std::string& version) {
        // Version `abc` gives the path `/score/abc/edit`. The version is not read from the library
        // first, unlike in the listen and share hooks.
        scope.get(appRouterProvider).push("/score/" + version + "/edit");
    };
    // Copied before `settings` is assigned, so the sheet's actions use the hooks as they stand
    // now; a later change to `services.hooks` does not reach them. Capturing `services` itself
    // would not do, as the caller moves it away.
    auto hooks = services.hooks;
    services.hooks.settings = [&scope, setlistUuid, controller, hooks](
                                  const std::string& version, std::optional<SetlistItem> item,
                                  std::shared_ptr<Observable<bool>> lyricsOnly) {
        const auto& l10n = scope.get(appMessagesProvider).current();
        std::vector<ViewerSheetAction> actions;
        // With an item the sheet serves an entry of the setlist. Without one it offers Listen in
        // place of Edit, and has no lyrics switch and no entry arguments.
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
            // Either pointer may be null; a refused write is then still logged, and only the snack
            // bar is left out.
            auto* snackBars = scope.peek(snackBarHostProvider).get();
            auto* timers = scope.peek(timerSourceProvider).get();
            auto& messages = scope.get(appMessagesProvider);
            // Connected after the start value is in place, so opening the sheet writes nothing and
            // only a flip does. The shared controller pointer lives as long as this connection.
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
            // The tap only flips the observable; the handler connected above turns the flip into a
            // write.
            actions.push_back({.key = "live_lyrics_only", .icon = "notes", .label = pick(l10n, live_texts::lyricsOnly),
                               .onTap = [sheetLyrics] { sheetLyrics->set(!sheetLyrics->get()); },
                               .toggled = sheetLyrics});
        }
        ViewerSettingsSheetArgs args{.scoreUuid = version, .actions = std::move(actions)};
        if (entry) {
            args.setlistSettingsKey = SetlistSettingsKey::of(setlistUuid, version);
            args.setlistItem = item;
            args.score = item->score ? std::make_shared<const Score>(*item->score) : nullptr;
            // Text controls are left out only for a score known to hold other content. An entry
            // whose score is absent keeps them.
            args.showTextControls = !item->score || std::holds_alternative<TextContent>(item->score->content());
            // A refused write is said over the sheet, and the sheet goes back
            // to the stored values: the next opening would show those.
            args.onItemUpdated = [&scope, controller](const SetlistItem& changed, std::function<void(bool)> stored) {
                controller->updateItem(changed, [&scope, stored](Outcome<std::monostate> done) {
                    // The error is shown before `stored(false)` runs; a successful write only
                    // calls `stored(true)`.
                    if (!done.ok()) showSetlistError(scope, done.error());
                    if (stored) stored(done.ok());
                });
            };
            // The same observable the action above flips, so the sheet and the action show one
            // value.
            args.lyricsOnly = sheetLyrics;
        }
        ViewerSettingsBottomSheet::show(scope, std::move(args));
    };
}

}  // namespace bramet
