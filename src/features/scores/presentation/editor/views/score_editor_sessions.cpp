// The editor screen's sessions: opening, listeners, paste callbacks and the
// mode switch.

#include <gdk/gdk.h>
#include <glibmm/main.h>

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "features/scores/domain/editor/editor_session_text.hpp"
#include "features/scores/domain/parsers/chordpro_metadata_parser.hpp"
#include "features/scores/domain/utils/chords/chord_transposer.hpp"
#include "features/scores/domain/utils/chordpro/duration_format.hpp"
#include "features/scores/domain/utils/chordpro/song_details.hpp"
#include "features/scores/presentation/editor/editor_texts.hpp"
#include "features/scores/presentation/editor/views/score_editor_view.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

using namespace std::chrono_literals;

// Copies what the editor needs out of the score and files the session under the score's uuid. The
// map owns it through a unique_ptr, so the returned reference stays valid while other versions are
// added, and ends when this uuid's entry is replaced or removed.
EditorVersionSession& ScoreEditorView::openSession(const Score& score, const AppSettings& settings, bool isNew) {
    const ChordNotation notation = editorNotation(settings.defaultChordNotation);
    EditorVersionSession::Opening opening{.score = score, .isNew = isNew, .mode = _deps.editorState.value().mode};
    opening.keyText = keyTextForEditor(score.musicalKey().value_or(""), settings.defaultChordNotation,
                                       settings.defaultAccidentals);
    // Chords are rewritten into the notation chosen in the settings before the session sees them.
    // For other content storedText keeps its default.
    if (const auto* text = std::get_if<TextContent>(&score.content())) {
        opening.storedText = ChordTransposer::convertChordProText(text->rawChordPro, notation);
    }
    auto session = std::make_unique<EditorVersionSession>(std::move(opening));
    // Taken before the move, which leaves `session` empty; the object itself stays where it is.
    EditorVersionSession& ref = *session;
    _sessions[score.uuid()] = std::move(session);
    return ref;
}

// Connects the session's controller to this view and, for a text version, builds its field. The
// handlers keep a reference to the session, so it must already sit in its lasting place, as
// openSession() leaves it.
void ScoreEditorView::attachSession(EditorVersionSession& session) {
    const std::string uuid = session.score.uuid();
    session.connections.push_back(
        session.controller->signalTextChanged().connect([this, &session] { onTextChanged(session); }));
    session.connections.push_back(session.controller->signalUndoStateChanged().connect([this] { updateUndoButtons(); }));
    session.connections.push_back(session.controller->signalSelectionChanged().connect([this] {
        // Scrolling waits for the idle loop so that it follows the change being handled. The
        // lambda copies the shared flag and tests it before using `this`, as the view may be gone
        // by then.
        Glib::signal_idle().connect_once([this, alive = _alive] {
            if (*alive) keepCaretVisible();
        });
    }));
    // Comes before the early return, so sessions without text get their filters too.
    setFilters(session);
    if (!session.isText()) return;

    Field field;
    field.view = std::make_unique<ChordProSourceView>(*session.controller);
    field.view->set_name("editor_text_" + uuid);
    field.view->setHint(editor_texts::hint(_deps.messages.current()));
    field.scroller = std::make_unique<Gtk::ScrolledWindow>();
    field.scroller->set_propagate_natural_height(true);
    // Visual mode may scroll sideways when a line is too wide; the other mode never does. The
    // vertical policy is never, so the field takes the full height of its text.
    field.scroller->set_policy(
        session.controller->mode() == EditMode::visual ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER,
        Gtk::POLICY_NEVER);
    field.scroller->add(*field.view);
    // Stays valid after `field` is moved into the map, because Field holds its widgets by pointer.
    ChordProSourceView& view = *field.view;
    // The false argument places this handler ahead of the text view's own, so a key the toolbar
    // handles does not reach the text.
    view.signal_key_press_event().connect([this](GdkEventKey* event) { return _toolbar.handleKey(event); }, false);
    // The toolbar follows the field's focus within the window.
    view.property_is_focus().signal_changed().connect([this, &view] {
        _textFocused = view.is_focus();
        updateToolbar();
    });
    _textHolder.pack_start(*field.scroller, Gtk::PACK_EXPAND_WIDGET);
    field.scroller->show_all();
    _fields[uuid] = std::move(field);
}

// Replaces the controller's whole filter set. The mode is read once, here, so this has to run
// again after every mode switch.
void ScoreEditorView::setFilters(EditorVersionSession& session) {
    EditorInputFilters filters;
    filters.directives.onDirectives = [this, &session](const ChordProMetadataResult& result,
                                                      const TextEditValue& before) {
        onDirectivesPasted(session, result, before);
    };
    filters.chordSheet.visual = session.controller->mode() == EditMode::visual;
    filters.chordSheet.onConverted = [this, &session](const TextEditValue& before) {
        onChordsConverted(session, before);
    };
    session.controller->setInputFilters(std::move(filters));
}

// Sets two flags: one for this version and one in the shared editor state.
void ScoreEditorView::markDirty(EditorVersionSession& session) {
    session.dirty = true;
    _deps.editorState.markDirty();
}

// Undo buttons are refreshed on every signal, but the rest runs only when the text differs from
// `lastText`. toggleMode() relies on this: it stores the converted text there first, so its reset
// does not count as an edit.
void ScoreEditorView::onTextChanged(EditorVersionSession& session) {
    updateUndoButtons();
    std::string text = session.controller->text();
    if (text == session.lastText) return;
    session.lastText = text;
    markDirty(session);
    // The local copy is given away here, which is why the count below reads the controller again.
    _deps.editorText.set(std::move(text));
    // Other versions stop here. For the active one the chips are rebuilt only when the number of
    // details changes: going from 2 to 3 does it, while an edit that leaves 2 does not.
    if (&session != activeSession()) return;
    // The details chip counts the text's details; the tab shows whether it holds tabs.
    if (SongDetails::read(session.controller->text()).size() != _shownDetails) refreshChips();
    refreshTabs();
}

// `before` and the translated strings are captured by value, since the caller's reference need not
// last until the idle callback runs.
void ScoreEditorView::onChordsConverted(EditorVersionSession& session, const TextEditValue& before) {
    const AppLocalizations& l = _deps.messages.current();
    // Shown once the field holds the converted text; Undo puts the paste back as it came.
    Glib::signal_idle().connect_once([this, alive = _alive, &session, before, text = editor_texts::chordsConverted(l),
                                      action = editor_texts::undo(l)] {
        if (!*alive) return;
        // The action runs later still, on a click, so it carries the flag and tests it again.
        _notice.show(text, 5s, action, [this, alive, &session, before] {
            if (*alive) session.controller->setValue(before);
        });
    });
}

void ScoreEditorView::onDirectivesPasted(EditorVersionSession& session, const ChordProMetadataResult& result,
                                         const TextEditValue& before) {
    // Only the version's own fields live here yet; the song's fields come with the full screen.
    std::vector<std::string> moved;
    // Writes the value to the buffer and to its `last` copy so that the two agree, and adds an
    // entry for the notice. A bpm of 120 puts "120" in the buffer and the tempo label followed by
    // " 120" in `moved`.
    const auto setField = [&](const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const std::string& value,
                              std::string& last, editor_texts::FieldName name) {
        buffer->set_text(Glib::ustring(value));
        last = value;
        moved.push_back(editor_texts::fieldName(_deps.messages.current(), name) + " " + value);
    };
    const AppLocalizations& l = _deps.messages.current();
    using editor_texts::FieldName;
    if (result.key) setField(session.keyBuffer, *result.key, session.lastKey, FieldName::key);
    if (result.bpm) setField(session.bpmBuffer, std::to_string(*result.bpm), session.lastBpm, FieldName::tempo);
    if (result.durationSec) {
        setField(session.durationBuffer, formatDuration(*result.durationSec), session.lastDuration,
                 FieldName::duration);
    }
    if (result.timeSignature) {
        setField(session.timeSignatureBuffer, *result.timeSignature, session.lastTimeSig, FieldName::timeSignature);
    }
    if (result.title) moved.push_back(editor_texts::fieldName(l, FieldName::title) + " " + *result.title);
    if (result.artist) moved.push_back(editor_texts::fieldName(l, FieldName::artist) + " " + *result.artist);
    // Kept aside without an entry in `moved`, so a paste with only a capo marks the version dirty
    // but shows no notice.
    if (result.capo) session.pendingCapo = result.capo;
    markDirty(session);
    refreshChips();
    if (moved.empty()) return;
    Glib::signal_idle().connect_once([this, alive = _alive, &session, before,
                                      text = editor_texts::movedToFields(l) + text::join(moved, " · "),
                                      action = editor_texts::undo(l)] {
        if (!*alive) return;
        _notice.show(text, 6s, action, [this, alive, &session, before] {
            if (*alive) session.controller->setValue(before);
        });
    });
    updateToolbar();
}

// Works in two passes. All text versions are converted first and applied only if none of them
// throws, so a failed conversion leaves every text and the mode as they were.
void ScoreEditorView::toggleMode() {
    const EditMode from = _deps.editorState.value().mode;
    const EditMode to = otherMode(from);
    std::vector<std::pair<EditorVersionSession*, std::string>> converted;
    try {
        for (const auto& uuid : _versionOrder) {
            auto& session = *_sessions.at(uuid);
            if (!session.isText()) continue;
            converted.emplace_back(&session, convertForModeSwitch(session.controller->text(), from, to));
        }
    } catch (const std::exception& e) {
        _notice.show(editor_texts::cannotConvert(_deps.messages.current()) + e.what(), 4s);
        return;
    }
    for (auto& [session, text] : converted) {
        // Read before the reset replaces it: the new caret is worked out from the old text and
        // offset together with the new text in UTF-16.
        const TextEditValue old = session->controller->value();
        const int caret = caretAfterModeSwitch(old.text, old.baseOffset, text::toUtf16(text), to);
        // Seen as the text already, so switching marks nothing dirty.
        session->lastText = text;
        session->controller->reset(to, text, caret);
        // Must follow the reset, because setFilters() takes the mode from the controller.
        setFilters(*session);
        // Throws if attachSession() has not run for this text version.
        auto& field = _fields.at(session->score.uuid());
        field.view->applyMode(to);
        field.scroller->set_policy(to == EditMode::visual ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER,
                                   Gtk::POLICY_NEVER);
    }
    // The shared mode flips only after the sessions have switched, and the button and toolbar are
    // refreshed after that.
    _deps.editorState.toggleMode();
    updateModeButton();
    updateUndoButtons();
    updateToolbar();
    Glib::signal_idle().connect_once([this, alive = _alive] {
        if (*alive) keepCaretVisible();
    });
}

// Asking for the current mode does nothing. Otherwise this can fail as toggleMode() does and leave
// the mode unchanged.
void ScoreEditorView::setMode(EditMode mode) {
    if (mode != _deps.editorState.value().mode) toggleMode();
}

}  // namespace bramet
