/*
 * Connects the playlist import to the app's services. Small adapters turn callback-style
 * repository calls into tasks, and the factory at the end packs them into the controller's Deps,
 * so the controller works with plain functions and tasks. Those closures share ownership of the
 * services they call, except the cover fetch, which holds the scope by plain pointer and so needs
 * the scope to outlive it. The providers before the factory supply the hint flag, the clipboard
 * and link opener, and the pause length.
 */
#include "features/ug_import/presentation/providers/ug_playlist_import_providers.hpp"

#include <glibmm/main.h>
#include <gtkmm/clipboard.h>

#include "core/logging/app_logger.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/providers/app_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/listening/presentation/open_media_link.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/setlists/data/setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/ug_import/data/repositories/web_view_ug_repository.hpp"
#include "features/ug_import/data/services/parse_on_worker.hpp"
#include "features/ug_import/presentation/providers/ug_import_providers.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_hint_collapsed.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_controller.hpp"
#include "features/ug_import/presentation/providers/web_import_holders.hpp"
#include "features/ug_import/presentation/providers/web_view_ug_service.hpp"
#include "features/ug_import/presentation/widgets/ug_playlist_hint_card.hpp"

namespace bramet {

namespace {

// A repository call that answers through a callback, as a task.
template <typename T, typename Call>
Task<T> answered(Call call) {
    // The callback gets a copy of the completer, yet it settles the task taken here: copies share
    // one result. Taking the task before the call means an answer given during the call itself is
    // not lost. A failed outcome becomes a failed task, which a co_await sees as an exception.
    Completer<T> done;
    auto task = done.task();
    call([done](Outcome<T> outcome) mutable {
        if (outcome.ok()) {
            done.complete(std::move(outcome.value()));
        } else {
            done.fail(outcome.error());
        }
    });
    return task;
}

// The same bridge for calls whose value carries nothing: T is what the repository reports, such as
// std::monostate, and only success or failure passes on.
template <typename T, typename Call>
Task<void> answeredVoid(Call call) {
    Completer<void> done;
    auto task = done.task();
    call([done](Outcome<T> outcome) mutable {
        if (outcome.ok()) {
            done.complete();
        } else {
            done.fail(outcome.error());
        }
    });
    return task;
}

// The names of the live setlists: the first emission of the watched list.
Task<std::vector<std::string>> setlistNamesOf(std::shared_ptr<SetlistRepository> setlists) {
    Completer<std::vector<std::string>> done;
    auto task = done.task();
    // The callback has to cancel a subscription that exists only once watchSetlists has returned.
    // The shared slot is made first so the callback can capture it, and the cancel waits for an
    // idle turn, when the slot is filled even if the first emission came during the call.
    auto subscription = std::make_shared<StreamSubscription>();
    *subscription = setlists->watchSetlists([done, subscription](Outcome<std::vector<Setlist>> outcome) mutable {
        if (outcome.ok()) {
            std::vector<std::string> names;
            for (const auto& setlist : outcome.value()) names.push_back(setlist.name);
            done.complete(std::move(names));
        } else {
            done.fail(outcome.error());
        }
        // Later emissions are not wanted; the listen ends once back on the loop.
        Glib::signal_idle().connect_once([subscription] { subscription->cancel(); });
    });
    return task;
}

// The covers of new songs, one after another; runs on after the screen goes.
Task<void> fetchCoversOf(ProviderScope* scope, std::vector<Score> stored) {
    // The caller drops the returned task, so a failure has to be caught and logged here or it
    // would go unnoticed. The try surrounds the whole loop: the first exception also ends the
    // fetching for the scores that remain.
    try {
        auto coordinator = scope->share(coverArtRetryCoordinatorProvider);
        for (auto& score : stored) {
            // A score without an artist is passed over, and the loop goes on with the next.
            if (!score.artist()) continue;
            auto fetching = coordinator->fetchForScore(std::move(score));
            co_await fetching;
        }
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("ug_playlist_covers_failed ") + e.what(), "UGImport");
    }
}

}  // namespace

const Provider<KeyValueUgPlaylistHintService> ugPlaylistHintServiceProvider{
    "ugPlaylistHintService", [](ProviderScope& scope) {
        return std::make_shared<KeyValueUgPlaylistHintService>(scope.share(webImportPreferenceQueueProvider));
    }};

const Provider<UgPlaylistHintCollapsed> ugPlaylistHintCollapsedProvider{
    "ugPlaylistHintCollapsed", [](ProviderScope& scope) {
        // Built over the shared hint service, so the flag the factory collapses is the same one
        // the hint card shows.
        return std::make_shared<UgPlaylistHintCollapsed>(scope.share(ugPlaylistHintServiceProvider));
    }};

const Provider<UgPlaylistHintPlatform> ugPlaylistHintPlatformProvider{
    "ugPlaylistHintPlatform", [](ProviderScope& scope) {
        auto platform = std::make_shared<UgPlaylistHintPlatform>();
        platform->readClipboard = []() -> Task<std::optional<std::string>> {
            Completer<std::optional<std::string>> done;
            auto task = done.task();
            auto clipboard = Gtk::Clipboard::get();
            // No clipboard and an empty text both answer with none, so the reader has a single
            // case for nothing to paste.
            if (!clipboard) {
                done.complete(std::nullopt);
                return task;
            }
            clipboard->request_text([done](const Glib::ustring& text) mutable {
                done.complete(text.empty() ? std::nullopt : std::optional<std::string>(text));
            });
            return task;
        };
        // The closure shares ownership of the launcher, which therefore lives as long as the
        // opener does.
        auto launcher = std::make_shared<ChannelUrlLauncher>(scope.get(platformChannelsProvider));
        platform->open = [launcher](std::string url, bool outsideBrowser) -> Task<bool> {
            // This desktop has no Ultimate Guitar app, and the runner's opener
            // cannot tell an application from a browser: only the browser is asked.
            if (outsideBrowser) {
                Completer<bool> none;
                none.complete(false);
                return none.task();
            }
            return launcher->launch(url);
        };
        return platform;
    }};

const Provider<UgPlaylistPause> ugPlaylistPauseProvider{
    "ugPlaylistPause", [](ProviderScope&) { return std::make_shared<UgPlaylistPause>(); }};

std::unique_ptr<UgPlaylistImportController> makeUgPlaylistImportController(ProviderScope& scope) {
    // Each service is taken from the scope once, here, and then held by the closures. A provider
    // that is replaced later does not reach a controller already made.
    UgPlaylistImportController::Deps d;
    auto repository = scope.share(ugRepositoryProvider);
    auto loader = scope.share(ugWebViewServiceProvider);
    auto scores = scope.share(scoreRepositoryProvider);
    auto scoreSettings = scope.share(scoreSettingsRepositoryProvider);
    auto setlists = scope.share(setlistRepositoryProvider);
    auto settings = scope.share(appSettingsProvider);
    auto timers = scope.share(timerSourceProvider);
    auto hint = scope.share(ugPlaylistHintCollapsedProvider);
    d.fetchPlaylist = [repository](std::string link) { return repository->fetchSharedPlaylist(std::move(link)); };
    d.fetchTab = [repository](std::string url) { return repository->fetchTab(std::move(url)); };
    // Cancelling goes to the page loader directly, not through the repository that started the
    // fetch.
    d.cancelLoad = [loader] { loader->cancel(); };
    d.scoreBySourceUrl = [scores](std::string url) {
        return answered<std::optional<Score>>(
            [scores, url](RepositoryDone<std::optional<Score>> done) { scores->getScoreBySourceUrl(url, done); });
    };
    auto database = scope.share(appDatabaseProvider);
    // The closure holds the database by shared pointer because findSameSong takes only a
    // reference.
    d.findSameSong = [database](std::string title, std::string artist) {
        return findSameSong(std::move(title), std::move(artist), *database);
    };
    // The settings are looked up on every call rather than copied when the controller is made, so
    // a change during a run counts from the next lookup.
    d.appSettings = [settings]() -> std::optional<AppSettings> {
        const auto& value = settings->state().get();
        if (value.value()) return *value.value();
        return std::nullopt;
    };
    d.convert = [](UGTabContent content) -> Task<UgTabConversion> {
        // ChordPro text is converted at once on the calling thread and handed back as a finished
        // task. Both branches give a Task, so the controller awaits them alike.
        if (content.isChordPro) {
            Completer<UgTabConversion> done;
            done.complete(UgTabConversion::of(content));
            return done.task();
        }
        // Site markup goes through the whole converter: off the main loop.
        return parseOnWorker([content = std::move(content)] { return UgTabConversion::of(content); });
    };
    d.saveScore = [scores](Score score) {
        return answeredVoid<std::monostate>(
            [scores, score = std::move(score)](RepositoryDone<std::monostate> done) { scores->saveScore(score, done); });
    };
    d.saveSettings = [scoreSettings](ScoreSettings value) {
        return answeredVoid<std::monostate>([scoreSettings, value = std::move(value)](auto done) {
            scoreSettings->save(value, std::move(done));
        });
    };
    d.setlistNames = [setlists] { return setlistNamesOf(setlists); };
    // This lambda is a coroutine, and its captures live in the lambda object, which goes with the
    // controller's Deps. The creation can still be waiting by then, so nothing after the co_await
    // may read a capture; only the local result is used there.
    d.createSetlist = [setlists](std::string name) -> Task<std::string> {
        auto creating = answered<Setlist>([setlists, name](RepositoryDone<Setlist> done) {
            setlists->createSetlist(name, CreateSetlistOptions{}, done);
        });
        const Setlist made = co_await creating;
        co_return made.uuid;
    };
    d.addToSetlist = [setlists](std::string setlistUuid, std::vector<std::string> versionUuids) {
        // The whole batch goes to the repository in one call and gets one answer. The inner lambda
        // is mutable so that it can move its own copy of the uuids on.
        return answeredVoid<std::monostate>(
            [setlists, setlistUuid, versionUuids](RepositoryDone<std::monostate> done) mutable {
                setlists->addScoresToSetlist(setlistUuid, std::move(versionUuids), done);
            });
    };
    d.pause = [timers](std::chrono::milliseconds length) {
        Completer<void> done;
        auto task = done.task();
        // A pause that has begun runs to its end: the timer keeps itself until it fires.
        auto slot = std::make_shared<std::unique_ptr<TimerHandle>>();
        *slot = timers->startOneShot(length, [done, slot]() mutable {
            // The callback holds the slot, and the slot holds the timer's handle, so the handle
            // survives the return from this function. Dropping it here, once the timer has fired,
            // ends that hold. Destroying the controller does not shorten a pause.
            slot->reset();
            done.complete();
        });
        return task;
    };
    // Read once: this controller keeps the length it was made with. Overriding the provider
    // beforehand, as a test does, changes it.
    d.pauseLength = scope.get(ugPlaylistPauseProvider).length;
    d.collapseHint = [hint] { hint->collapse(); };
    // Cover fetching may outlast the controller, so it is given the scope and nothing that belongs
    // to the controller.
    ProviderScope* root = &scope;
    d.fetchCovers = [root](std::vector<Score> stored) { fetchCoversOf(root, std::move(stored)); };
    return std::make_unique<UgPlaylistImportController>(std::move(d));
}

}  // namespace bramet
