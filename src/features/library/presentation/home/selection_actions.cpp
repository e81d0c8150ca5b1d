/*
 * Carries out a move or a deletion of the chosen songs and reports it in snack bars. Both run
 * through callbacks: the repository or the library controller does the work, then a bar offers the
 * Undo, which runs with a retry should it fail. A move is written at once and undone by moves
 * back, while a deletion stays pending until its bar closes. The callbacks keep the scope and its
 * services by reference, so the scope must outlive them.
 */
#include "features/library/presentation/home/selection_actions.hpp"

#include <chrono>
#include <set>
#include <unordered_map>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/retry_snack_bar.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "features/collections/domain/collection_display_name.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/collections/presentation/collection_texts.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

constexpr std::chrono::seconds kUndoTime{5};
constexpr std::chrono::milliseconds kProgressDelay{300};
// The progress bar stays until the deletion ends: a day, in practice forever.
constexpr std::chrono::hours kProgressTime{24};

void showFailure(ProviderScope& scope, const TriText& text) {
    const AppLocalizations& l = scope.get(appMessagesProvider).current();
    showAutoSnackBar(scope.get(snackBarHostProvider), scope.get(timerSourceProvider), {.text = pick(l, text)});
}

// A failed Undo is said, with a Retry.
RetryReport retryReport(ProviderScope& scope, TriText failed) {
    // The message is handed over as the provider, not as a picked text, unlike in showFailure(),
    // which picks its words on the spot.
    return {scope.get(snackBarHostProvider), scope.get(timerSourceProvider), scope.get(appMessagesProvider), failed,
            "Homepage"};
}

}  // namespace

std::vector<SongPlace> selectedSongPlaces(const std::vector<Score>& library, const std::vector<std::string>& selection) {
    std::unordered_map<std::string, const Score*> byVersion;
    // Indexed by version, because the selection holds version ids. The pointers lead into
    // `library`, which must not change while this function runs.
    for (const Score& score : library) byVersion.emplace(score.uuid(), &score);
    std::vector<SongPlace> out;
    std::set<std::string> seen;
    for (const std::string& uuid : selection) {
        auto found = byVersion.find(uuid);
        if (found == byVersion.end()) continue;
        const Score& score = *found->second;
        // Two selected versions of one song are one song.
        if (!seen.insert(score.songUuid()).second) continue;
        // The place is taken from the first selected version of the song. With versions a1, b1 and
        // a2 selected, where a1 and a2 belong to song A, the result is A, then B.
        out.push_back({score.songUuid(), effectiveCollectionUuid(score.collectionUuid())});
    }
    return out;
}

void moveSongsWithUndo(ProviderScope& scope, const std::vector<SongPlace>& songs, const std::string& targetUuid,
                       std::function<void()> onMoved) {
    const MovePlan plan = planMove(songs, targetUuid);
    // Counts every song handed in, also those the plan leaves alone because they are in the target
    // already.
    const auto count = static_cast<std::int64_t>(songs.size());
    auto& repository = scope.get(collectionRepositoryProvider);
    // Shared by both ways out below: the plan with nothing to move and the move that succeeded. It
    // captures copies of the plan and the target id, since the caller's references may be gone
    // when the repository answers.
    auto announce = [&scope, &repository, plan, count, targetUuid, onMoved = std::move(onMoved)] {
        if (onMoved) onMoved();
        // The collection is looked up only for its name in the message. The bar is shown from the
        // answer, so onMoved has already run by then.
        repository.getCollection(targetUuid, [&scope, &repository, plan, count](Outcome<std::optional<Collection>> got) {
            auto l10n = scope.get(appMessagesProvider).get();
            // The default name stays in place when the lookup fails or finds no collection; the
            // move itself is done, so the bar and its Undo must appear either way.
            std::string name = defaultCollectionName(l10n->localeName());
            if (got.ok() && got.value()) name = collectionDisplayName(l10n->localeName(), *got.value());
            showAutoSnackBar(
                scope.get(snackBarHostProvider), scope.get(timerSourceProvider),
                {.text = collection_texts::movedSongs(*l10n, count, name),
                 .actionLabel = pick(*l10n, collection_texts::kUndo),
                 .onAction =
                     [&scope, &repository, plan] {
                         // Each song goes back to where it was, even after a switch of collection.
                         for (const auto& [source, back] : plan.undoBySource) {
                             // One move per source collection, each with its own retry, so a
                             // failure for one source leaves the others to go on. Songs from
                             // collections A and B take two moves, one back to A and one back to
                             // B.
                             runWithRetry(retryReport(scope, collection_texts::kUndoMoveFailed),
                                          [&repository, back, source](auto done) {
                                              repository.moveSongs(back, source, std::move(done));
                                          });
                         }
                     },
                 .duration = kUndoTime});
        });
    };
    if (plan.empty()) {
        // Every song is there already: nothing moves, nothing to undo.
        announce();
        return;
    }
    repository.moveSongs(plan.moved, targetUuid,
                         [&scope, announce = std::move(announce)](Outcome<std::monostate> done) {
                             // A failed move returns before announce(), so onMoved does not run
                             // and no Undo is offered.
                             if (!done.ok()) {
                                 AppLogger::error("could not move songs: " + done.errorMessage(), "Homepage");
                                 showFailure(scope, collection_texts::kMoveFailed);
                                 return;
                             }
                             announce();
                         });
}

void deleteSongsWithUndo(ProviderScope& scope, std::vector<std::string> songUuids,
                         std::function<void(std::shared_ptr<SnackBarController>)> done) {
    // Lets every way out report through one call, whether or not the caller passed `done`.
    auto finish = [done](std::shared_ptr<SnackBarController> bar) {
        if (done) done(std::move(bar));
    };
    if (songUuids.empty()) return finish(nullptr);
    auto l10n = scope.get(appMessagesProvider).get();
    auto& snackBars = scope.get(snackBarHostProvider);
    auto& timers = scope.get(timerSourceProvider);
    auto& library = scope.get(scoreListControllerProvider);

    // The progress bar: shown only once the deletion took 300 ms.
    struct Progress {
        std::unique_ptr<TimerHandle> timer;
        std::shared_ptr<SnackBarController> bar;
    };
    auto progress = std::make_shared<Progress>();
    // Built before the deletion starts because songUuids is moved into deleteSongs() below and
    // can't be counted afterwards.
    const std::string progressText = collection_texts::deletingSongs(*l10n, static_cast<std::int64_t>(songUuids.size()));
    // Started before deleteSongs(), so the handle is already in place whenever the result arrives.
    // Progress is shared because both this callback and the deletion's callback need it after the
    // function has returned.
    progress->timer = timers.startOneShot(kProgressDelay, [progress, &snackBars, progressText] {
        progress->bar = snackBars.enqueue({.text = progressText, .duration = kProgressTime});
    });

    library.deleteSongs(std::move(songUuids), [&scope, &snackBars, &timers, &library, l10n, progress,
                                               finish](Outcome<std::vector<PendingDeletion>> deleted) {
        progress->timer.reset();
        // A null bar means the deletion ended before the 300 ms were up, so there is nothing to
        // close. This comes before the result is checked, so that a failed deletion also takes its
        // progress bar away.
        if (progress->bar) progress->bar->close(SnackBarClosedReason::hide);
        if (!deleted.ok()) {
            AppLogger::error("could not delete songs: " + deleted.errorMessage(), "Homepage");
            showFailure(scope, collection_texts::kDeleteSongsFailed);
            return finish(nullptr);
        }
        auto pending = deleted.value();
        // A deletion can succeed and still leave nothing pending; no bar is shown then, as there
        // is nothing to undo or commit.
        if (pending.empty()) return finish(nullptr);
        // From here the deletions are pending. The Undo and the close handler each hold their own
        // copy of the list, so neither depends on the other or on this callback's locals.
        auto bar = showAutoSnackBar(
            snackBars, timers,
            {.text = collection_texts::deletedSongs(*l10n, static_cast<std::int64_t>(pending.size())),
             .actionLabel = pick(*l10n, collection_texts::kUndo),
             .onAction =
                 [&scope, &library, pending] {
                     runWithRetry(retryReport(scope, collection_texts::kUndoDeleteFailed), [&library, pending](auto done) {
                         library.undoDeletions(pending, std::move(done));
                     });
                 },
             .duration = kUndoTime});
        // The bar tells its close once: the commit runs for every reason but
        // the Undo, so exactly one of them happens.
        bar->signalClosed().connect([&library, pending](SnackBarClosedReason why) {
            if (why == SnackBarClosedReason::action) return;
            library.commitDeletions(pending, [](Outcome<std::monostate> committed) {
                if (!committed.ok()) {
                    AppLogger::error("could not commit a deletion: " + committed.errorMessage(), "Homepage");
                }
            });
        });
        // Handed out only after the close handler is connected, so a receiver that closes the bar
        // at once still sets off the commit.
        finish(bar);
    });
}

}  // namespace bramet
