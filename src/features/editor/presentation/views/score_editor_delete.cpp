// The editor screen's deletions: a removed version leaves the library only
// with the next save; removing the last version deletes the song at once,
// with an Undo that lasts 5 s and a commit on any other close of its bar.

#include "core/presentation/storage_error_texts.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/retry_snack_bar.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/editor/presentation/editor_texts.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"

namespace bramet {

using namespace std::chrono_literals;

// Moves to a neighbouring tab first and removes the old version only in the callback, so the
// editor is never left without an active version. Does nothing without a score id or an active
// version, or while a save is running.
void ScoreEditorView::deleteActiveVersion() {
    if (!_params.scoreId || !_activeUuid || _saving) return;
    if (_versionOrder.size() <= 1) {
        deleteSong();
        return;
    }
    const std::string removed = *_activeUuid;
    auto at = std::find(_versionOrder.begin(), _versionOrder.end(), removed);
    // Past this point the list holds at least two versions, so a neighbour exists: with tabs A, B
    // and C, removing B moves to C and removing C moves to B.
    if (at == _versionOrder.end()) return;
    // The next version in tab order, or the previous one for the last tab.
    const std::string neighbour = std::next(at) != _versionOrder.end() ? *std::next(at) : *std::prev(at);
    selectVersion(neighbour, [this, removed, neighbour] {
        // If another version is active by the time this runs, the removal is dropped and nothing
        // has changed yet.
        if (_activeUuid != neighbour) return;
        auto session = _sessions.find(removed);
        // A version added here and removed before a save leaves no trace.
        const bool stored = session == _sessions.end() || !session->second->isNew;
        // A version without a session also counts as stored. It waits here until
        // commitVersionDeletions runs.
        if (stored) _pendingVersionDeletions.push_back(removed);
        _versionOrder.erase(std::remove(_versionOrder.begin(), _versionOrder.end(), removed), _versionOrder.end());
        auto field = _fields.find(removed);
        if (field != _fields.end()) {
            // The widget leaves its holder before the record goes, since the record is what leads
            // to the scroller.
            _textHolder.remove(*field->second.scroller);
            _fields.erase(field);
        }
        // Erasing the session runs its destructor, which disconnects its listeners.
        if (session != _sessions.end()) _sessions.erase(session);
        // A removal edits no text, so no listener would set the flag.
        _deps.editorState.markDirty();
        showActiveField();
    });
}

// Works through the list one version at a time: delete the first, commit it, drop it from the
// list, then call itself again. With A and B pending, done(true) comes only after both are gone. A
// failed delete ends the chain with done(false) and leaves that version on the list, so a later
// call starts with it again.
void ScoreEditorView::commitVersionDeletions(std::function<void(bool)> done) {
    if (_pendingVersionDeletions.empty()) {
        done(true);
        return;
    }
    const std::string uuid = _pendingVersionDeletions.front();
    // alive is a shared flag copied into the callback; once the editor is gone the callback
    // returns before touching a member, and done is not called.
    _deps.scores.deleteVersion(uuid, [this, alive = _alive, uuid, done](Outcome<PendingDeletion> result) mutable {
        if (!*alive) return;
        if (!result.ok()) {
            const AppLocalizations& l = _deps.messages.current();
            _notice.show(userErrorText(result.error(), l.localeName(), editor_texts::couldNotDelete(l)), 6s);
            AppLogger::error("could not delete the version: " + result.errorMessage(), "Editor");
            done(false);
            return;
        }
        // Final at once: the save is the user's confirmation.
        _deps.scores.commitDeletion(result.value(), [this, alive, uuid, done](Outcome<std::monostate> committed) mutable {
            // A failed commit is logged but does not stop the chain. The log comes before the
            // alive check so that it is written even after the editor has closed.
            if (!committed.ok()) AppLogger::warning("committing a version deletion: " + committed.errorMessage(), "Editor");
            if (!*alive) return;
            _pendingVersionDeletions.erase(
                std::remove(_pendingVersionDeletions.begin(), _pendingVersionDeletions.end(), uuid),
                _pendingVersionDeletions.end());
            if (_deps.forgetVersions) _deps.forgetVersions({uuid});
            commitVersionDeletions(std::move(done));
        });
    });
}

// Takes everything the later callbacks need into locals first, because the bar and its Undo can
// run after the editor has been destroyed.
void ScoreEditorView::deleteSong() {
    auto* session = activeSession();
    if (!session) return;
    ScoreRepository& scores = _deps.scores;
    SnackBarHost* snackBars = _deps.snackBars;
    TimerSource& timers = _deps.timers;
    const AppLocalizations& l = _deps.messages.current();
    const std::string text = editor_texts::scoreDeleted(l);
    const std::string action = editor_texts::undo(l);
    AppMessages& messages = _deps.messages;
    // The services are captured on their own beside this; members may be reached through this only
    // after alive has been checked.
    scores.deleteSong(session->score.songUuid(), [this, alive = _alive, &scores, snackBars, &timers, &messages, text,
                                                  action](Outcome<PendingDeletion> result) {
        if (!result.ok()) {
            AppLogger::error("could not delete the song: " + result.errorMessage(), "Editor");
            if (*alive) {
                const AppLocalizations& l = _deps.messages.current();
                _notice.show(userErrorText(result.error(), l.localeName(), editor_texts::couldNotDelete(l)), 6s);
            }
            return;
        }
        const PendingDeletion deletion = result.value();
        // An empty deletion leaves nothing to undo or commit, so no bar appears and the editor
        // stays open.
        if (deletion.isEmpty()) return;
        // The bar outlives the editor: it holds only the app-wide repository.
        if (snackBars) {
            auto bar = showAutoSnackBar(*snackBars, timers,
                                        {.text = text,
                                         .actionLabel = action,
                                         .onAction =
                                             [&scores, snackBars, &timers, &messages, deletion] {
                                                 // A failed Undo says so; the song stays pending, never lost.
                                                 runWithRetry({*snackBars, timers, messages,
                                                               editor_texts::kUndoDeleteFailed, "Editor"},
                                                              [&scores, deletion](auto done) {
                                                                  scores.undoDeletion(deletion, std::move(done));
                                                              });
                                             },
                                         .duration = 5000ms});
            bar->signalClosed().connect([&scores, deletion](SnackBarClosedReason why) {
                // Undo has its own handler, and committing here as well would make final the very
                // deletion being undone.
                if (why == SnackBarClosedReason::action) return;
                scores.commitDeletion(deletion, [](Outcome<std::monostate> committed) {
                    if (!committed.ok()) AppLogger::warning("committing a song deletion: " + committed.errorMessage(), "Editor");
                });
            });
        } else {
            // With no bar there is no way to offer Undo, so the deletion becomes final at once.
            scores.commitDeletion(deletion, [](Outcome<std::monostate>) {});
        }
        // The bar is already set up and needs no editor; everything below uses members.
        if (!*alive) return;
        if (_deps.forgetVersions) _deps.forgetVersions(deletion.scoreUuids);
        // Edits to a deleted song have nothing left to be saved to, so the flag must not stay set.
        _deps.editorState.clearDirty();
        // deleted takes precedence and close is the fallback. Either may tear the screen down, so
        // no member is used after them.
        if (_deps.deleted) {
            _deps.deleted();
        } else if (_deps.close) {
            _deps.close();
        }
    });
}

}  // namespace bramet
