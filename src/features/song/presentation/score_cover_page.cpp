/*
 * Builds the function that opens the cover page for a score. scoreCoverOpener() collects the
 * shared services once and returns a closure over them; each call of that closure fills in the
 * page's inputs from the score and shows the page in the root overlay. Changes made there run
 * through small coroutines that wrap the repository's callbacks, so that storing, cache eviction
 * and the refresh of shown covers happen in a fixed order.
 */
#include "features/song/presentation/score_cover_page.hpp"

#include <gtkmm/window.h>

#include "core/data/network/soup_http_client.hpp"
#include "core/services/native_file_chooser.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/cover_viewer_page.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/covers/presentation/cover_art_fetch.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/covers/presentation/cover_image_processing.hpp"
#include "features/song/presentation/cover_search_dialog.hpp"
#include "l10n/app_messages_provider.hpp"
#include "core/providers/app_data_folder_provider.hpp"

namespace bramet {

namespace {

// The repository's callback as a task; a failed write throws.
Task<void> storeCoverPath(std::shared_ptr<ScoreRepository> scores, std::string uuid, std::string path) {
    // The callback completes its own copy of the Completer while this coroutine waits on the task
    // of the first one, so both have to stand for the same result.
    Completer<void> done;
    scores->updateCoverArtPath(std::move(uuid), std::move(path), [done](Outcome<std::monostate> outcome) mutable {
        if (outcome.ok()) {
            done.complete();
        } else {
            done.fail(std::make_exception_ptr(std::runtime_error(outcome.errorMessage())));
        }
    });
    auto task = done.task();
    co_await task;
}

// A failed read and a missing score both come back as no path. Unlike storeCoverPath(), a failure
// here does not throw.
Task<std::optional<std::string>> readCoverPath(std::shared_ptr<ScoreRepository> scores, std::string uuid) {
    Completer<std::optional<std::string>> done;
    scores->getScoreById(std::move(uuid), [done](Outcome<std::optional<Score>> read) mutable {
        if (read.ok() && read.value()) {
            done.complete(read.value()->coverArtPath());
        } else {
            done.complete(std::nullopt);
        }
    });
    auto task = done.task();
    co_return co_await task;
}

}  // namespace

// An empty function means that the page cannot be opened, so callers have to test the result
// before calling it. It comes back both for a null service and for a ProviderError.
std::function<void(std::shared_ptr<const Score>)> scoreCoverOpener(ProviderScope& scope) {
    try {
        auto scores = scope.share(scoreRepositoryProvider);
        auto cache = scope.share(coverCacheProvider);
        auto theme = scope.share(themeDataProvider);
        auto sheets = scope.share(sheetHostProvider);
        auto snackBars = scope.share(snackBarHostProvider);
        auto timers = scope.share(timerSourceProvider);
        auto messages = scope.share(appMessagesProvider);
        auto root = scope.share(rootOverlayProvider);
        auto& router = scope.get(appRouterProvider);
        auto fetch = scope.share(coverArtFetchProvider);
        auto service = scope.share(coverArtServiceProvider);
        const auto coversFolder = appDataFolderOf(scope) / "covers";
        // The fetch service is left out of this test, which is why each use of it below checks for
        // null first.
        if (!scores || !cache || !theme || !sheets || !snackBars || !timers || !messages || !root || !service) {
            return {};
        }
        auto top = dynamic_cast<Gtk::Window*>(root->get_toplevel());
        auto chooser = std::make_shared<NativeFileChooser>(top ? top->gobj() : nullptr);
        // The song page holding this opener stands in the root: held weakly.
        std::weak_ptr<RootOverlay> rootRef = root;
        root.reset();
        auto thumbnails = std::make_shared<SoupHttpClient>();
        // The router is held by reference and has to outlive the returned function; the shared
        // services are copied in and kept alive by it.
        return [=, &router](std::shared_ptr<const Score> score) {
            if (!score) return;
            const std::string uuid = score->uuid();
            CoverSearchController::Services search{
                .service = [service] { return readyTask(service); },
                .evictImage = [cache](const std::string& path) { evictCoverImage(*cache, path); },
                .storePath = [scores](const std::string& id, const std::string& path) {
                    return storeCoverPath(scores, id, path);
                },
                .invalidateCover = [fetch](const std::string& id) {
                    if (fetch) fetch->invalidate(id);
                }};
            CoverViewerInputs inputs{
                .title = score->title(),
                .heroTag = "cover_art_" + uuid,
                .coverPath = score->coverArtPath(),
                .fileName = uuid + ".jpg",
                .coverChanged = [scores, cache, fetch, uuid](std::optional<std::string> path) -> Task<void> {
                    // The old image leaves the cache before the new path is stored, and covers are
                    // invalidated after the write, so that whoever reloads then reads the new
                    // path. A failed write throws at the co_await and skips the invalidation. No
                    // path, a removed cover, is stored as an empty string.
                    if (path) evictCoverImage(*cache, *path);
                    auto store = storeCoverPath(scores, uuid, path.value_or(""));
                    co_await store;
                    if (fetch) fetch->invalidate(uuid);
                },
                .searchOnline = [sheets, messages, search, thumbnails, scores, uuid, title = score->title(),
                                 artist = score->artist()]() -> Task<std::optional<std::string>> {
                    // The dialog receives the thumbnail client as a raw pointer; the captured
                    // shared pointer is what keeps that client alive.
                    Completer<std::optional<bool>> answered;
                    CoverSearchDialog::show(*sheets, messages->current(), search, thumbnails.get(),
                                            {.versionUuid = uuid, .title = title, .artist = artist})
                        .then([answered](const std::optional<bool>& saved) mutable { answered.complete(saved); });
                    auto wait = answered.task();
                    auto saved = co_await wait;
                    // Both no answer and false mean that nothing was saved, and the page gets no
                    // new path.
                    if (!saved || !*saved) co_return std::nullopt;
                    // The dialog answers with a bool alone, so the stored path is read back from
                    // the repository.
                    auto read = readCoverPath(scores, uuid);
                    co_return co_await read;
                }};
            CoverViewerServices services{.cache = *cache,
                                         .theme = *theme,
                                         .sheets = *sheets,
                                         .snackBars = *snackBars,
                                         .timers = *timers,
                                         .chooser = *chooser,
                                         .l10n = messages->current(),
                                         .coversFolder = coversFolder,
                                         .makeCover = [](std::filesystem::path source, std::filesystem::path target) {
                                             return CoverImageUtils::processAndSaveCover(source, target);
                                         },
                                         .nowMs = [] {
                                             // Wall clock time in milliseconds since the epoch,
                                             // not a steady clock: it can jump when the system
                                             // time is set.
                                             return std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        std::chrono::system_clock::now().time_since_epoch())
                                                 .count();
                                         }};
            // The lock fails once the root overlay is gone, and the tap then does nothing.
            auto shownIn = rootRef.lock();
            if (!shownIn) return;
            showCoverViewerPage(*shownIn, router, std::move(inputs), std::move(services));
        };
    } catch (const ProviderError&) {
        return {};
    }
}

}  // namespace bramet
