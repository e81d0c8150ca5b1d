/*
 * Opens a version by splitting its stored text into author lines and an editable body, and gives
 * the body to the highlight controller in the requested mode. The starting field texts go into the
 * last values, the entry buffers and openedFields, so later edits can be compared with them. When
 * the text is stored, chordProText puts the author lines back on top.
 */
#include "features/editor/presentation/editor_version_session.hpp"

#include "features/editor/domain/editor_session_text.hpp"
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"
#include "features/songs/domain/utils/chordpro/duration_format.hpp"

namespace bramet {

namespace {

Glib::RefPtr<Gtk::EntryBuffer> bufferWith(const std::string& text) {
    return Gtk::EntryBuffer::create(Glib::ustring(text));
}

}  // namespace

EditorVersionSession::EditorVersionSession(Opening opening)
    : score(std::move(opening.score)),
      isNew(opening.isNew),
      pendingSettings(std::move(opening.pendingSettings)),
      copySettingsFrom(std::move(opening.copySettingsFrom)) {
    // opening.score has already been moved from, so from here on the score is read through the
    // member.
    SessionText split = splitSessionText(opening.storedText);
    authorLines = std::move(split.authorLines);
    controller = std::make_unique<ChordProHighlightController>(opening.mode, textForMode(split.body, opening.mode));
    // Read back from the controller because textForMode may have changed the body.
    lastText = controller->text();
    lastLabel = score.versionLabel().value_or("");
    lastKey = opening.keyText;
    lastBpm = score.bpm() ? std::to_string(*score.bpm()) : "";
    lastDuration = score.durationSec() ? formatDuration(*score.durationSec()) : "";
    lastTimeSig = score.timeSignature().value_or("");
    labelBuffer = bufferWith(lastLabel);
    keyBuffer = bufferWith(lastKey);
    bpmBuffer = bufferWith(lastBpm);
    durationBuffer = bufferWith(lastDuration);
    timeSignatureBuffer = bufferWith(lastTimeSig);
    if (isText()) openedDirectives = ChordProMetadataParser().extract(controller->text(), SubtitleLines::detail);
    openedFields = {.key = lastKey, .bpm = lastBpm, .duration = lastDuration, .timeSignature = lastTimeSig};
}

EditorVersionSession::~EditorVersionSession() {
    // The buffers are reference counted and can outlive the session, so its listeners are cut
    // here.
    for (auto& connection : connections) connection.disconnect();
}

std::string EditorVersionSession::editableText() const {
    return editableChordPro(controller->text(), controller->mode());
}

std::string EditorVersionSession::chordProText() const {
    return storedChordPro(authorLines, controller->text(), controller->mode());
}

}  // namespace bramet
