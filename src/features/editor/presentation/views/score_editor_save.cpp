// The editor screen's save: every changed version written one after the
// other (the one shown first), each followed by the settings a new version
// brings; a failure stops there, keeps the rest dirty and says why.

#include <charconv>

#include "core/presentation/storage_error_texts.hpp"
#include "core/logging/app_logger.hpp"
#include "features/songs/domain/booklet_number.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/text/text.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "features/editor/domain/editor_save_merge.hpp"
#include "features/songs/domain/utils/chordpro/duration_format.hpp"
#include "features/songs/domain/utils/chordpro/time_signature.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/library/version_label.hpp"
#include "features/editor/presentation/editor_texts.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

using namespace std::chrono_literals;

// Turns what the editor holds into stored versions: a session's fields and text become a Score,
// which goes through the repository, followed by its settings. A save runs from saveScore through
// persistNext, which takes one uuid per round and is called again from the callbacks, to
// commitVersionDeletions, afterSave and finishSave. _saving keeps a second save out while that
// chain runs, and the asynchronous callbacks test a copy of _alive before they touch the editor.
// _absorbed collects what moving directives into fields changed in this save, so that
// announceSaved can offer to take it back.
std::optional<int> editorWholeNumber(const std::string& text) {
    const std::string trimmed = text::trim(text);
    int value = 0;
    const char* end = trimmed.data() + trimmed.size();
    auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
    // The whole trimmed text has to be one number: " 120 " gives 120 and "-5" gives -5, but "120
    // bpm" stops short of the end, from_chars takes no plus sign in "+5", and "99999999999"
    // overflows, so these give none.
    if (trimmed.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

namespace {

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

// Label, key, tempo, duration and time signature come from the session's own buffers; title,
// artist, tags, collection, booklet number and links belong to the song and come from the editor
// itself.
Score ScoreEditorView::scoreFrom(const EditorVersionSession& session, const AppSettings& settings) const {
    ScoreContent content = session.score.content();
    if (session.isText()) {
        // Text is stored in Anglo-Saxon notation whatever the user reads; openSession turns it
        // back into the notation of the settings.
        content = TextContent{ChordTransposer::convertChordProText(session.chordProText(), ChordNotation::angloSaxon)};
    }
    // A key left as it was opened keeps its stored spelling (no Bb turning into A# on every save).
    const std::string key = text::trim(session.keyBuffer->get_text().raw());
    // Stays none when the user clears a key: the text then differs from lastKey but is empty, so
    // neither branch fills it.
    std::optional<std::string> storedKey;
    if (key == text::trim(session.lastKey)) {
        storedKey = session.score.musicalKey();
    } else if (!key.empty()) {
        // A shift of 0 semitones keeps the pitch; the call only respells the key in the stored
        // notation, with the accidentals of the settings.
        storedKey = ChordTransposer::transposeChord(key, 0, ChordNotation::angloSaxon, settings.defaultAccidentals);
    }
    return session.score.copyWith({
        .versionLabel = normalizeVersionLabel(session.labelBuffer->get_text().raw()),
        .title = trimmedTitle(),
        .artist = nonEmpty(_artistField ? text::trim(_artistField->text()) : std::string()),
        .musicalKey = storedKey,
        .bpm = editorWholeNumber(session.bpmBuffer->get_text().raw()),
        .durationSec = parseDuration(session.durationBuffer->get_text().raw()),
        .timeSignature = normalizeTimeSignature(session.timeSignatureBuffer->get_text().raw()),
        .content = content,
        .tagIds = _tagIds,
        .collectionUuid = _collectionUuid,
        .bookletNumber = BookletNumber::normalize(_lastBooklet),
        .mediaLinks = _mediaLinks,
        .updatedAt = std::chrono::system_clock::now(),
    });
}

AppSettings ScoreEditorView::currentSettings() const {
    const auto& state = _deps.settings.state().get();
    return state.value() ? *state.value() : AppSettings::defaults();
}

// Does nothing while a save runs, after a failed load or with no version shown. Absorbing comes
// before the title check because a title directive typed into the text may be what fills the title
// field, and before the queue is built, so that the queue sees the dirty flags as absorbing left
// them.
void ScoreEditorView::saveScore() {
    if (_saving || _loadFailed || !_activeUuid) return;
    // Header directives typed into a text move into the fields before anything is written.
    _absorbed = {};
    const AppSettings settings = currentSettings();
    for (const auto& uuid : _versionOrder) {
        auto it = _sessions.find(uuid);
        if (it != _sessions.end() && (it->second->dirty || it->second->isNew || uuid == *_activeUuid)) {
            absorbTypedDirectives(*it->second, settings);
        }
    }
    if (trimmedTitle().empty()) return;
    // Set only past the early returns: nothing would clear it after one of them, and every later
    // save would be refused.
    _saving = true;
    // The version shown first, then the other changed or added ones in tab order.
    std::vector<std::string> queue{*_activeUuid};
    // With tabs A, B and C, B shown and only C changed, the queue is B, C: B goes in though
    // unchanged, A stays out.
    for (const auto& uuid : _versionOrder) {
        auto it = _sessions.find(uuid);
        if (uuid != *_activeUuid && it != _sessions.end() && (it->second->dirty || it->second->isNew)) {
            queue.push_back(uuid);
        }
    }
    // Needs no _alive test of its own, since persistNext makes one before it calls back from a
    // write. A failure frees _saving so that the user can try again; after success it stays set
    // until afterSave, which keeps a new save from starting while deletions are being committed.
    persistNext(std::move(queue), *_activeUuid, [this](bool written) {
        if (!written) {
            _saving = false;
            return;
        }
        commitVersionDeletions([this](bool ok) { afterSave(ok); });
    });
}

void ScoreEditorView::afterSave(bool ok) {
    _saving = false;
    auto* active = activeSession();
    if (!ok || !active) return;
    const Score stored = active->score;
    // Only a song opened without an id counts as new, and only at its first complete save in this
    // editor.
    if (!_params.scoreId && !_newSongCounted) {
        _newSongCounted = true;
        if (_deps.newSongStored) _deps.newSongStored(stored, _importAttribution);
    }
    _deps.editorState.clearDirty();
    if (!_params.openSongAfterSave || !_deps.addToWaitingSetlist) {
        finishSave(stored);
        return;
    }
    // A setlist waiting for this new song gets it, and opens instead of the song.
    _deps.addToWaitingSetlist(stored.uuid(), [this, alive = _alive, stored](std::optional<std::string> setlist,
                                                                          std::string error) {
        if (!*alive) return;
        const AppLocalizations& l = _deps.messages.current();
        if (!error.empty()) {
            AppLogger::error("could not add the song to the setlist: " + error, "Editor");
            // Said in the app's bar, not the editor's: the song's page takes the editor's place at once.
            finishSave(stored, editor_texts::notAddedToSetlist(l) + error);
            return;
        }
        if (setlist) {
            if (_deps.snackBars) {
                if (auto current = _deps.snackBars->current()) current->close();
                announceSaved(editor_texts::addedToSetlist(l, stored.title()), 3000ms);
            }
            if (_deps.openSetlist) {
                // Returns without finishSave, so _deps.saved is not called and the setlist is what
                // opens. With no setlist, or no way to open one, the save ends as usual.
                _deps.openSetlist(*setlist);
                return;
            }
        }
        finishSave(stored);
    });
}

// A plain message stays one second, one with a note six, to leave time to read it. _deps.saved is
// called last, because its receiver may put another page in the editor's place.
void ScoreEditorView::finishSave(const Score& stored, const std::string& note) {
    const AppLocalizations& l = _deps.messages.current();
    const std::string text = note.empty() ? editor_texts::scoreSaved(l) : editor_texts::scoreSaved(l) + " · " + note;
    if (_deps.snackBars) {
        if (auto current = _deps.snackBars->current()) current->close();
        announceSaved(text, note.empty() ? 1000ms : 6000ms);
    } else {
        _notice.show(text, note.empty() ? 1s : 6s);
    }
    if (_deps.saved) _deps.saved(stored.uuid());
}

namespace {

// Puts back, in the stored version, each field a save's moving of directives
// changed, while it still holds what that save wrote (a later change stays).
std::optional<Score> fieldsBefore(const Score& current, const Score& before, const Score& written,
                                  std::chrono::system_clock::time_point now) {
    Score::Changes back;
    bool any = false;
    // Puts a field back only if the save changed it and it has not changed since. With a tempo of
    // 90 before and 120 written, a row still at 120 returns to 90, while one now at 100 keeps 100.
    const auto revert = [&](const auto& held, const auto& was, const auto& wrote, auto& slot) {
        if (was == wrote || held != wrote) return;
        slot = was;
        any = true;
    };
    revert(current.title(), before.title(), written.title(), back.title);
    revert(current.artist(), before.artist(), written.artist(), back.artist);
    revert(current.musicalKey(), before.musicalKey(), written.musicalKey(), back.musicalKey);
    revert(current.bpm(), before.bpm(), written.bpm(), back.bpm);
    revert(current.durationSec(), before.durationSec(), written.durationSec(), back.durationSec);
    revert(current.timeSignature(), before.timeSignature(), written.timeSignature(), back.timeSignature);
    // The earlier content still has its directive lines, so they return to the text together with
    // the fields' old values.
    revert(current.content(), before.content(), written.content(), back.content);
    if (!any) return std::nullopt;
    back.updatedAt = now;
    return current.copyWith(back);
}

}  // namespace

void ScoreEditorView::announceSaved(const std::string& text, std::chrono::milliseconds shownFor) {
    if (!_deps.snackBars) return;
    const AppLocalizations& l = _deps.messages.current();
    if (_absorbed.notes.empty()) {
        showAutoSnackBar(*_deps.snackBars, _deps.timers, {.text = text, .duration = shownFor});
        return;
    }
    // The save moved directives into fields: say which, and let the user take it back.
    std::vector<std::pair<Score, Score>> changed;
    for (const auto& [uuid, before] : _absorbed.before) {
        // Pairs the version as it would have been without absorbing with the record the repository
        // gave back; fieldsBefore needs both to tell the save's own changes from later ones.
        if (auto it = _absorbed.stored.find(uuid); it != _absorbed.stored.end()) changed.emplace_back(before, it->second);
    }
    const std::string notes = (_absorbed.overwritten ? editor_texts::fieldsChanged(l) : editor_texts::movedToFields(l)) +
                              text::join(_absorbed.notes, " · ");
    // The repository, bars and timers are the app's: the Undo outlives this editor.
    ScoreRepository* scores = &_deps.scores;
    SnackBarHost* bars = _deps.snackBars;
    TimerSource* timers = &_deps.timers;
    AppMessages* messages = &_deps.messages;
    showAutoSnackBar(*_deps.snackBars, _deps.timers,
                     {.text = text + " · " + notes,
                      .actionLabel = editor_texts::undo(l),
                      .onAction =
                          [scores, bars, timers, messages, changed] {
                              // Each version is undone in its own update, so one failure does not
                              // hold back the others, and the comparison uses the row as it is
                              // when Undo is pressed.
                              for (const auto& [before, written] : changed) {
                                  scores->updateScore(
                                      written.uuid(),
                                      [before, written](const Score& current) {
                                          return fieldsBefore(current, before, written, std::chrono::system_clock::now());
                                      },
                                      [bars, timers, messages](Outcome<std::optional<Score>> undone) {
                                          if (undone.ok()) return;
                                          AppLogger::error("could not undo the moved fields: " + undone.errorMessage(), "Editor");
                                          showAutoSnackBar(*bars, *timers,
                                                           {.text = editor_texts::couldNotUndo(messages->current()) +
                                                                    undone.errorMessage(),
                                                            .duration = 4000ms});
                                      });
                              }
                          },
                      .duration = 6000ms});
}

// Hands back the record as stored, which can differ from `edited`, because an update merges the
// edit into the current row. A new version has no row to merge with, so there the edited record
// itself is the result.
void ScoreEditorView::storeVersion(const EditorVersionSession& session, Score edited,
                                   std::function<void(Outcome<Score>)> done) {
    if (session.isNew) {
        _deps.scores.saveScore(edited, [edited, done = std::move(done)](Outcome<std::monostate> saved) {
            done(saved.ok() ? Outcome<Score>(edited) : Outcome<Score>(saved.error()));
        });
        return;
    }
    // The editor held the version since it opened: what else changed in the
    // library meanwhile (a filled duration, a cover, named links) stays.
    ScoreRepository& scores = _deps.scores;
    // The merge gets three states: the row now, the version as the session last knew it, and the
    // edit. `opened` is a copy because persistNext replaces session.score after the write.
    scores.updateScore(
        edited.uuid(), [opened = session.score, edited](const Score& current) { return editedOver(current, opened, edited); },
        [&scores, alive = _alive, edited, done = std::move(done)](Outcome<std::optional<Score>> stored) mutable {
            if (!stored.ok()) return done(Outcome<Score>(stored.error()));
            if (stored.value()) return done(Outcome<Score>(*stored.value()));
            if (!*alive) return;
            // No live row to merge with (deleted meanwhile): stored as the editor holds it.
            scores.saveScore(edited, [edited, done = std::move(done)](Outcome<std::monostate> saved) {
                done(saved.ok() ? Outcome<Score>(edited) : Outcome<Score>(saved.error()));
            });
        });
}

// Writes the first uuid and passes the rest on through the callbacks, so two versions are never
// being written at once. `done` gets true once the queue is empty and false at the first version
// that can't be written; a failed settings write is only logged, as the version itself is stored
// by then.
void ScoreEditorView::persistNext(std::vector<std::string> queue, std::string activeUuid,
                                  std::function<void(bool)> done) {
    if (queue.empty()) {
        done(true);
        return;
    }
    const std::string uuid = queue.front();
    queue.erase(queue.begin());
    auto it = _sessions.find(uuid);
    if (it == _sessions.end()) {
        persistNext(std::move(queue), std::move(activeUuid), std::move(done));
        return;
    }
    Score edited = scoreFrom(*it->second, currentSettings());
    storeVersion(*it->second, edited, [this, alive = _alive, uuid, edited, queue = std::move(queue),
                                                  activeUuid = std::move(activeUuid),
                                                  done = std::move(done)](Outcome<Score> result) mutable {
        if (!*alive) return;
        // Looked up again by uuid, since the map may have changed while the write ran.
        auto found = _sessions.find(uuid);
        if (!result.ok()) {
            // Versions written before stay written; this one and the rest stay dirty.
            AppLogger::error("could not save the version: " + result.errorMessage(), "Editor");
            const AppLocalizations& l = _deps.messages.current();
            _notice.show(userErrorText(result.error(), l.localeName(), editor_texts::couldNotSave(l)), 6s);
            done(false);
            return;
        }
        if (found == _sessions.end()) {
            persistNext(std::move(queue), std::move(activeUuid), std::move(done));
            return;
        }
        EditorVersionSession& session = *found->second;
        // Read before isNew is cleared below: the settings step has to know that this was the
        // version's first save.
        const bool wasNew = session.isNew;
        const Score record = result.value();
        if (_deps.written) _deps.written(record);
        // The editor goes on from its own record: the next save tells the
        // user's changes from this one, not from what others stored meanwhile.
        session.score = edited;
        session.isNew = false;
        session.dirty = false;
        if (_absorbed.before.contains(uuid)) _absorbed.stored.insert_or_assign(uuid, record);
        // What the links name is stored now: leaving later, whatever the way
        // out, gives none of it back (also when a later version fails).
        _storedAudio.clear();
        for (const auto& link : record.mediaLinks()) {
            if (link.kind == ScoreMediaKind::localAudio) _storedAudio.push_back(link.url);
        }
        // The field's text now stands for the key just stored, so a key left untouched keeps that
        // spelling at the next save.
        session.lastKey = text::trim(session.keyBuffer->get_text().raw());
        // The steps are built from last to first, each holding the one that follows. They run as
        // saveBirthSettings, the copied settings, saveCapo and then the next version; the typed
        // capo comes late so that it wins over a capo in the settings written before it.
        auto next = [this, alive, queue = std::move(queue), activeUuid = std::move(activeUuid),
                     done = std::move(done)]() mutable {
            if (*alive) persistNext(std::move(queue), std::move(activeUuid), std::move(done));
        };
        // The version's settings follow it at once: the draft's, the copied version's, then a typed capo.
        auto capo = [this, alive, uuid, next = std::move(next)]() mutable {
            auto it = _sessions.find(uuid);
            if (!*alive || it == _sessions.end()) return;
            saveCapo(*it->second, std::move(next));
        };
        saveBirthSettings(record, [this, alive, uuid, wasNew, capo = std::move(capo)]() mutable {
            auto it = _sessions.find(uuid);
            if (!*alive || it == _sessions.end()) return;
            EditorVersionSession& session = *it->second;
            if (!wasNew || !_deps.scoreSettings || (!session.pendingSettings && !session.copySettingsFrom)) {
                capo();
                return;
            }
            // A version added here: the copied version's settings, with the instrument and capo it asked for.
            auto store = [this, alive, uuid, pending = session.pendingSettings,
                          capo = std::move(capo)](std::optional<ScoreSettings> base) mutable {
                if (!*alive) return;
                // Copied settings get this version's id, then the requested capo and instrument on
                // top: a copied capo of 2 with 3 asked for is stored as 3. With nothing to copy,
                // the pending settings are taken whole, not just those two values.
                ScoreSettings settings = base ? base->copyWith({.scoreId = uuid})
                                              : ScoreSettings{.scoreId = uuid, .updatedAt = std::chrono::system_clock::now()};
                if (pending && pending->capo) settings = settings.copyWith({.capo = pending->capo});
                if (pending && pending->instrumentMode) settings = settings.copyWith({.instrumentMode = pending->instrumentMode});
                if (!base && pending) settings = pending->copyWith({.scoreId = uuid});
                _deps.scoreSettings->save(settings, [capo = std::move(capo)](Outcome<std::monostate> saved) mutable {
                    if (!saved.ok()) AppLogger::warning("could not store the new version's settings: " + saved.errorMessage(), "Editor");
                    capo();
                });
            };
            // Both requests are cleared before the read and write start, so a later save does not
            // apply them again; `store` and `from` hold their own copies.
            const std::optional<std::string> from = session.copySettingsFrom;
            session.pendingSettings.reset();
            session.copySettingsFrom.reset();
            if (!from) {
                store(std::nullopt);
                return;
            }
            _deps.scoreSettings->getByScoreId(*from, [store = std::move(store)](Outcome<std::optional<ScoreSettings>> read) mutable {
                // Settings that can't be read count as none, so the version still gets a record of
                // its own.
                store(read.ok() ? read.value() : std::nullopt);
            });
        });
    });
}

// Only the version whose uuid is the draft's gets the draft's settings, so another version added
// before the first save goes without them. `next` runs in every case, since the rest of the queue
// hangs on it.
void ScoreEditorView::saveBirthSettings(const Score& stored, std::function<void()> next) {
    // A new song's draft settings go with its first save only.
    if (_birthSettingsSaved || _params.scoreId || !_params.initialSettings || !_params.initialScore ||
        stored.uuid() != _params.initialScore->uuid() || !_deps.scoreSettings) {
        next();
        return;
    }
    // Set before the write has ended, so the settings are tried once, even if that write fails.
    _birthSettingsSaved = true;
    _deps.scoreSettings->save(_params.initialSettings->copyWith({.scoreId = stored.uuid()}),
                              [next = std::move(next)](Outcome<std::monostate> saved) {
                                  if (!saved.ok()) AppLogger::warning("could not store the draft's settings: " + saved.errorMessage(), "Editor");
                                  next();
                              });
}

void ScoreEditorView::saveCapo(EditorVersionSession& session, std::function<void()> next) {
    if (!session.pendingCapo || !_deps.scoreSettings) {
        next();
        return;
    }
    const int capo = *session.pendingCapo;
    // Taken out before the write, so the next save does not store it a second time. The callbacks
    // below use copies, as the session may be gone when they run.
    session.pendingCapo.reset();
    const std::string uuid = session.score.uuid();
    // One step on the database: the song screen's settings follow the save at once.
    _deps.scoreSettings->update(
        uuid,
        [uuid, capo](std::optional<ScoreSettings> stored) {
            // Changes the capo alone and keeps the other stored settings; a version that has none
            // starts from a fresh record.
            ScoreSettings settings =
                stored ? *stored : ScoreSettings{.scoreId = uuid, .updatedAt = std::chrono::system_clock::now()};
            return settings.copyWith({.capo = capo});
        },
        [next = std::move(next)](Outcome<std::monostate> saved) {
            if (!saved.ok()) AppLogger::warning("could not store the capo: " + saved.errorMessage(), "Editor");
            next();
        });
}

}  // namespace bramet
