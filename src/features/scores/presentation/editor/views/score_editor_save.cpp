// The editor screen's save: every changed version written one after the
// other (the one shown first), each followed by the settings a new version
// brings; a failure stops there, keeps the rest dirty and says why.

#include <charconv>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/text/text.hpp"
#include "features/scores/data/score_repository.hpp"
#include "features/scores/data/score_settings_repository.hpp"
#include "features/scores/domain/utils/chordpro/duration_format.hpp"
#include "features/scores/domain/utils/chordpro/time_signature.hpp"
#include "features/scores/domain/utils/chords/chord_transposer.hpp"
#include "features/scores/domain/utils/library/version_label.hpp"
#include "features/scores/presentation/editor/editor_texts.hpp"
#include "features/scores/presentation/editor/views/score_editor_view.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

using namespace std::chrono_literals;

namespace {

// Accepts a text only if all of it, apart from blanks around it, is one int. " 120 " gives 120,
// while "120 bpm", "12.5", an empty field and a number too large for int give none.
// std::from_chars takes a minus sign but no plus sign.
std::optional<int> wholeNumber(const std::string& text) {
    const std::string trimmed = text::trim(text);
    int value = 0;
    const char* end = trimmed.data() + trimmed.size();
    auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Turns an emptied field into "no value", so that an empty string is not stored in its place.
std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

// Builds the record to store from one version's session. The title, artist, tags, collection and
// media links come from the view and are thus the same for every version saved, while label, key,
// tempo, duration and time signature come from the session's own buffers.
Score ScoreEditorView::scoreFrom(const EditorVersionSession& session, const AppSettings& settings) const {
    ScoreContent content = session.score.content();
    // Text is stored in the angloSaxon notation, whatever notation it was typed in; a session that
    // is not text keeps the content it had.
    if (session.isText()) {
        content = TextContent{ChordTransposer::convertChordProText(session.chordProText(), ChordNotation::angloSaxon)};
    }
    // A key left as it was opened keeps its stored spelling (no Bb turning into A# on every save).
    const std::string key = text::trim(session.keyBuffer->get_text().raw());
    // Stays empty when the user has cleared the key. A changed key goes through a transposition by
    // 0 semitones, which only respells it with the preferred accidentals.
    std::optional<std::string> storedKey;
    if (key == text::trim(session.lastKey)) {
        storedKey = session.score.musicalKey();
    } else if (!key.empty()) {
        storedKey = ChordTransposer::transposeChord(key, 0, ChordNotation::angloSaxon, settings.defaultAccidentals);
    }
    return session.score.copyWith({
        .versionLabel = normalizeVersionLabel(session.labelBuffer->get_text().raw()),
        .title = trimmedTitle(),
        .artist = nonEmpty(_artistField ? text::trim(_artistField->text()) : std::string()),
        .musicalKey = storedKey,
        .bpm = wholeNumber(session.bpmBuffer->get_text().raw()),
        .durationSec = parseDuration(session.durationBuffer->get_text().raw()),
        .timeSignature = normalizeTimeSignature(session.timeSignatureBuffer->get_text().raw()),
        .content = content,
        .tagIds = _tagIds,
        .collectionUuid = _collectionUuid,
        .mediaLinks = _mediaLinks,
        .updatedAt = std::chrono::system_clock::now(),
    });
}

// Does nothing while a save is running, after a failed load, with a blank title or without an
// active version. _saving stays set across the asynchronous chain and is cleared on a failed write
// or in afterSave.
void ScoreEditorView::saveScore() {
    if (_saving || _loadFailed || trimmedTitle().empty() || !_activeUuid) return;
    _saving = true;
    // The version shown first, then the other changed or added ones in tab order.
    std::vector<std::string> queue{*_activeUuid};
    for (const auto& uuid : _versionOrder) {
        auto it = _sessions.find(uuid);
        // The active version is queued already, changed or not, so it is skipped here. With tabs
        // A, B, C, B active and only C dirty, the queue is B, C.
        if (uuid != *_activeUuid && it != _sessions.end() && (it->second->dirty || it->second->isNew)) {
            queue.push_back(uuid);
        }
    }
    persistNext(std::move(queue), *_activeUuid, [this](bool written) {
        if (!written) {
            _saving = false;
            return;
        }
        // Deletions are committed only once the whole queue is written, so a failed write leaves
        // them pending.
        commitVersionDeletions([this](bool ok) { afterSave(ok); });
    });
}

// Clears _saving first, so that the user can try again after a failure too; the editor's dirty
// mark is cleared only on success.
void ScoreEditorView::afterSave(bool ok) {
    _saving = false;
    if (!ok) return;
    _deps.editorState.clearDirty();
    const AppLocalizations& l = _deps.messages.current();
    if (_deps.snackBars) {
        if (auto current = _deps.snackBars->current()) current->close();
        showAutoSnackBar(*_deps.snackBars, _deps.timers, {.text = editor_texts::scoreSaved(l), .duration = 1000ms});
    } else {
        _notice.show(editor_texts::scoreSaved(l), 1s);
    }
    // Kept as the last step because the callback may navigate away from the editor, so no member
    // is used after it.
    if (_deps.saved && _activeUuid) _deps.saved(*_activeUuid);
}

// Writes the first version of the queue and calls itself with the rest from the completion
// callback, so that only one write runs at a time. done gets true when the queue is empty and
// false at the first failed write; it is not called if the view has gone in the meantime.
void ScoreEditorView::persistNext(std::vector<std::string> queue, std::string activeUuid,
                                  std::function<void(bool)> done) {
    if (queue.empty()) {
        done(true);
        return;
    }
    const std::string uuid = queue.front();
    queue.erase(queue.begin());
    auto it = _sessions.find(uuid);
    // A version whose session no longer exists is skipped and the rest still gets written.
    if (it == _sessions.end()) {
        persistNext(std::move(queue), std::move(activeUuid), std::move(done));
        return;
    }
    const auto& state = _deps.settings.state().get();
    // Default settings stand in while the app settings have no value yet.
    Score record = scoreFrom(*it->second, state.value() ? *state.value() : AppSettings::defaults());
    _deps.scores.saveScore(record, [this, alive = _alive, uuid, record, queue = std::move(queue),
                                    activeUuid = std::move(activeUuid),
                                    done = std::move(done)](Outcome<std::monostate> result) mutable {
        // The view may be destroyed while the write is running. The shared flag is captured by
        // copy and has to be tested before any member is touched.
        if (!*alive) return;
        // Looked up again by uuid, since the session may have been removed during the write; in
        // that case only the bookkeeping below is skipped.
        auto found = _sessions.find(uuid);
        if (!result.ok()) {
            // Versions written before stay written; this one and the rest stay dirty.
            AppLogger::error("Editor", "could not save the version: " + result.errorMessage());
            _notice.show(editor_texts::couldNotSave(_deps.messages.current()) + result.errorMessage(), 6s);
            done(false);
            return;
        }
        if (found == _sessions.end()) {
            persistNext(std::move(queue), std::move(activeUuid), std::move(done));
            return;
        }
        EditorVersionSession& session = *found->second;
        // Read before isNew is cleared, because it decides further down whether settings have to
        // be stored.
        const bool wasNew = session.isNew;
        // The written record becomes the base of the next save. Together with lastKey below, it
        // lets an untouched key keep this record's spelling.
        session.score = record;
        session.isNew = false;
        session.dirty = false;
        session.lastKey = text::trim(session.keyBuffer->get_text().raw());
        // The continuation owns the rest of the queue and moves it on, so it may run only once.
        // Each path below ends by calling it or handing it over.
        auto next = [this, alive, queue = std::move(queue), activeUuid = std::move(activeUuid),
                     done = std::move(done)]() mutable {
            if (*alive) persistNext(std::move(queue), std::move(activeUuid), std::move(done));
        };
        if (!wasNew || !_deps.scoreSettings || (!session.pendingSettings && !session.copySettingsFrom)) {
            next();
            return;
        }
        // A version added here: the copied version's settings, with the instrument and capo it asked for.
        auto store = [this, alive, uuid, pending = session.pendingSettings,
                      next = std::move(next)](std::optional<ScoreSettings> base) mutable {
            if (!*alive) return;
            // Copied settings are kept whole and only get the new version's uuid; without a
            // source, fresh ones are made with the present time.
            ScoreSettings settings = base ? base->copyWith({.scoreId = uuid})
                                          : ScoreSettings{.scoreId = uuid, .updatedAt = std::chrono::system_clock::now()};
            // Only values that were asked for override the copy: with a base capo of 0 and a
            // pending capo of 3, the capo becomes 3 and the font size stays that of the base.
            if (pending && pending->capo) settings = settings.copyWith({.capo = pending->capo});
            if (pending && pending->instrumentMode) settings = settings.copyWith({.instrumentMode = pending->instrumentMode});
            // With nothing to copy from, the pending settings are taken whole, replacing what the
            // lines above put together.
            if (!base && pending) settings = pending->copyWith({.scoreId = uuid});
            // A failure here is only logged and the queue goes on, since the version itself is
            // already written.
            _deps.scoreSettings->save(settings, [alive, next = std::move(next)](Outcome<std::monostate> saved) mutable {
                if (!saved.ok()) AppLogger::warning("Editor", "could not store the new version's settings: " + saved.errorMessage());
                next();
            });
        };
        // Taken before the reset below, just as store has already copied the pending settings.
        // Clearing both keeps a later save from applying them again.
        const std::optional<std::string> from = session.copySettingsFrom;
        session.pendingSettings.reset();
        session.copySettingsFrom.reset();
        if (!from) {
            store(std::nullopt);
            return;
        }
        // A failed read counts as having no source, so the version still gets its pending or fresh
        // settings.
        _deps.scoreSettings->getByScoreId(*from, [store = std::move(store)](Outcome<std::optional<ScoreSettings>> read) mutable {
            store(read.ok() ? read.value() : std::nullopt);
        });
    });
}

}  // namespace bramet
