// The editor screen's sessions: opening, listeners, paste callbacks and the
// mode switch.

#include <gdk/gdk.h>
#include <glibmm/main.h>

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "features/editor/domain/editor_field_changes.hpp"
#include "features/editor/domain/editor_session_text.hpp"
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chordpro/duration_format.hpp"
#include "features/songs/domain/utils/chordpro/song_details.hpp"
#include "features/editor/presentation/editor_texts.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

using namespace std::chrono_literals;

EditorVersionSession& ScoreEditorView::openSession(const Score& score, const AppSettings& settings, bool isNew) {
    const ChordNotation notation = editorNotation(settings.defaultChordNotation);
    EditorVersionSession::Opening opening{.score = score, .isNew = isNew, .mode = _deps.editorState.value().mode};
    opening.keyText = keyTextForEditor(score.musicalKey().value_or(""), settings.defaultChordNotation,
                                       settings.defaultAccidentals);
    // Stored text is in Anglo-Saxon notation, as scoreFrom writes it, and opens in the notation of
    // the settings. A version with other content gets no storedText.
    if (const auto* text = std::get_if<TextContent>(&score.content())) {
        opening.storedText = ChordTransposer::convertChordProText(text->rawChordPro, notation);
    }
    auto session = std::make_unique<EditorVersionSession>(std::move(opening));
    EditorVersionSession& ref = *session;
    // The map owns the session through a pointer, so the reference stays good while other versions
    // are added. Opening the same uuid again destroys the session that was there.
    _sessions[score.uuid()] = std::move(session);
    return ref;
}

// Comes after openSession has placed the session in the map: the handlers hold it by reference, so
// it must outlive their connections.
void ScoreEditorView::attachSession(EditorVersionSession& session) {
    const std::string uuid = session.score.uuid();
    session.connections.push_back(
        session.controller->signalTextChanged().connect([this, &session] { onTextChanged(session); }));
    session.connections.push_back(session.controller->signalUndoStateChanged().connect([this] { updateUndoButtons(); }));
    session.connections.push_back(session.controller->signalSelectionChanged().connect([this] {
        // Put off until the main loop is idle, so the scrolling happens after the change in
        // progress; `alive` covers an editor closed in between.
        Glib::signal_idle().connect_once([this, alive = _alive] {
            if (*alive) keepCaretVisible();
        });
    }));
    setFilters(session);
    // A version that isn't text has signals and filters but no entry in _fields, which is why
    // toggleMode skips it too.
    if (!session.isText()) return;

    Field field;
    field.view = std::make_unique<ChordProSourceView>(*session.controller);
    field.view->set_name("editor_text_" + uuid);
    field.view->setHint(editor_texts::hint(_deps.messages.current()));
    field.scroller = std::make_unique<Gtk::ScrolledWindow>();
    field.scroller->set_propagate_natural_height(true);
    // Only visual mode scrolls sideways, and toggleMode has to keep to the same policies.
    // Vertically the field never scrolls by itself but takes the height of its text.
    field.scroller->set_policy(
        session.controller->mode() == EditMode::visual ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER,
        Gtk::POLICY_NEVER);
    field.scroller->add(*field.view);
    ChordProSourceView& view = *field.view;
    // The false connects this ahead of the view's own handler, so a key the toolbar handles does
    // not reach the text as well.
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

// The visual flag is read once, here, so the filters have to be set again after a mode change, as
// toggleMode does.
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

// Two flags for two uses: the session's tells saveScore which versions to write, the editor
// state's stands for the screen as a whole.
void ScoreEditorView::markDirty(EditorVersionSession& session) {
    session.dirty = true;
    _deps.editorState.markDirty();
}

void ScoreEditorView::onTextChanged(EditorVersionSession& session) {
    updateUndoButtons();
    std::string text = session.controller->text();
    // The signal also comes for text that renumberVerses or toggleMode recorded beforehand; that
    // is no new edit and ends here.
    if (text == session.lastText) return;
    session.lastText = text;
    markDirty(session);
    renumberVerses(session);
    // Read from the controller again, since renumbering may have replaced the text held in `text`.
    _deps.editorText.set(session.controller->text());
    if (&session != activeSession()) return;
    // The details chip counts the text's details; the tab shows whether it holds tabs.
    if (SongDetails::read(session.controller->text()).size() != _shownDetails) refreshChips();
    refreshTabs();
}

void ScoreEditorView::onChordsConverted(EditorVersionSession& session, const TextEditValue& before) {
    const AppLocalizations& l = _deps.messages.current();
    // Shown once the field holds the converted text; Undo puts the paste back as it came.
    Glib::signal_idle().connect_once([this, alive = _alive, &session, before, text = editor_texts::chordsConverted(l),
                                      action = editor_texts::undo(l)] {
        if (!*alive) return;
        _notice.show(text, 5s, action, [this, alive, &session, before] {
            if (*alive) session.controller->setValue(before);
        });
    });
}

namespace {

std::string fieldCaption(const AppLocalizations& l, EditorField field) {
    using editor_texts::FieldName;
    switch (field) {
        case EditorField::title: return editor_texts::fieldName(l, FieldName::title);
        case EditorField::artist: return editor_texts::fieldName(l, FieldName::artist);
        case EditorField::key: return editor_texts::fieldName(l, FieldName::key);
        case EditorField::tempo: return editor_texts::fieldName(l, FieldName::tempo);
        case EditorField::duration: return editor_texts::fieldName(l, FieldName::duration);
        case EditorField::timeSignature: return editor_texts::fieldName(l, FieldName::timeSignature);
        case EditorField::capo: return editor_texts::capo(l);
    }
    return {};
}

}  // namespace

// Pasted and typed directives both come through here, so they follow the same rules. It returns a
// caption with the value for each change, which the callers join into their message, and whether
// something was overwritten.
std::pair<std::vector<std::string>, bool> ScoreEditorView::applyFields(EditorVersionSession& session,
                                                                       const ChordProMetadataResult& found) {
    const auto& state = _deps.settings.state().get();
    const AppSettings settings = state.value() ? *state.value() : AppSettings::defaults();
    const EditorFieldTexts current{.title = _titleField ? _titleField->text() : std::string(),
                                   .artist = _artistField ? _artistField->text() : std::string(),
                                   .key = session.keyBuffer->get_text().raw(),
                                   .bpm = session.bpmBuffer->get_text().raw(),
                                   .duration = session.durationBuffer->get_text().raw(),
                                   .timeSignature = session.timeSignatureBuffer->get_text().raw()};
    const AppliedEditorFields applied = applyMetadataFields(current, session.pendingCapo, _mediaLinks, found,
                                                            settings.defaultChordNotation, settings.defaultAccidentals);
    // Here and below only values that differ are written, so an untouched field sends no change
    // signal.
    if (applied.texts.title != current.title) _titleField->setText(applied.texts.title);
    if (applied.texts.artist != current.artist) _artistField->setText(applied.texts.artist);
    const auto setBuffer = [](const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const std::string& value) {
        if (buffer->get_text().raw() != value) buffer->set_text(value);
    };
    setBuffer(session.keyBuffer, applied.texts.key);
    setBuffer(session.bpmBuffer, applied.texts.bpm);
    setBuffer(session.durationBuffer, applied.texts.duration);
    setBuffer(session.timeSignatureBuffer, applied.texts.timeSignature);
    // The capo has no buffer here; it waits in the session until saveCapo writes it to the
    // version's settings after a save.
    session.pendingCapo = applied.pendingCapo;
    if (applied.versionChanged) markDirty(session);
    // Links belong to the song and not to one version, hence the separate dirty mark.
    if (applied.links != _mediaLinks) {
        _mediaLinks = applied.links;
        markSongDirty();
        refreshSongChips();
    }
    refreshChips();
    updateToolbar();
    std::vector<std::string> notes;
    const AppLocalizations& l = _deps.messages.current();
    for (const auto& change : applied.changes) notes.push_back(fieldCaption(l, change.field) + " " + change.value);
    return {notes, applied.overwritten};
}

void ScoreEditorView::onDirectivesPasted(EditorVersionSession& session, const ChordProMetadataResult& result,
                                         const TextEditValue& before) {
    struct Snapshot {
        std::string title, artist, key, bpm, duration, timeSignature;
        std::optional<int> capo;
        std::vector<ScoreMediaLink> links;
    };
    // Taken before applyFields runs; afterwards Undo would only find the new values.
    const Snapshot snapshot{_titleField->text(),
                            _artistField->text(),
                            session.keyBuffer->get_text().raw(),
                            session.bpmBuffer->get_text().raw(),
                            session.durationBuffer->get_text().raw(),
                            session.timeSignatureBuffer->get_text().raw(),
                            session.pendingCapo,
                            _mediaLinks};
    const auto [notes, overwritten] = applyFields(session, result);
    if (notes.empty()) return;
    const AppLocalizations& l = _deps.messages.current();
    // Undo finds the session by uuid, because the session may be gone while the notice still
    // shows.
    const std::string uuid = session.score.uuid();
    // Shown once the field holds the pasted text without its directives.
    Glib::signal_idle().connect_once([this, alive = _alive, uuid, before, snapshot,
                                      text = (overwritten ? editor_texts::fieldsChanged(l)
                                                          : editor_texts::movedToFields(l)) +
                                             text::join(notes, " · "),
                                      action = editor_texts::undo(l)] {
        if (!*alive) return;
        _notice.show(text, 6s, action, [this, alive, uuid, before, snapshot] {
            auto it = _sessions.find(uuid);
            if (!*alive || it == _sessions.end()) return;
            EditorVersionSession& s = *it->second;
            _titleField->setText(snapshot.title);
            _artistField->setText(snapshot.artist);
            s.keyBuffer->set_text(snapshot.key);
            s.bpmBuffer->set_text(snapshot.bpm);
            s.durationBuffer->set_text(snapshot.duration);
            s.timeSignatureBuffer->set_text(snapshot.timeSignature);
            s.pendingCapo = snapshot.capo;
            _mediaLinks = snapshot.links;
            refreshSongChips();
            refreshChips();
            updateToolbar();
            // The paste as it came, directives included (not taken apart a second time).
            s.controller->setValue(before);
        });
    });
}

// saveScore calls this before the version is built: directives typed into the text move to the
// fields and leave the text. What changed goes into _absorbed, for the Undo that announceSaved
// offers.
void ScoreEditorView::absorbTypedDirectives(EditorVersionSession& session, const AppSettings& settings) {
    if (!session.isText()) return;
    const ChordProMetadataResult found =
        ChordProMetadataParser().extract(session.controller->text(), SubtitleLines::detail);
    if (!found.hasMetadata) return;
    const EditorFieldTexts current{.title = _titleField ? _titleField->text() : std::string(),
                                   .artist = _artistField ? _artistField->text() : std::string(),
                                   .key = session.keyBuffer->get_text().raw(),
                                   .bpm = session.bpmBuffer->get_text().raw(),
                                   .duration = session.durationBuffer->get_text().raw(),
                                   .timeSignature = session.timeSignatureBuffer->get_text().raw()};
    // Title and artist are kept once for the song, so the session's opening texts are completed
    // with them here. directivesToAbsorb then has the fields and directives of both moments, the
    // opening and now.
    EditorFieldTexts atOpen = session.openedFields;
    atOpen.title = _openedTitle;
    atOpen.artist = _openedArtist;
    const ChordProMetadataResult taken = directivesToAbsorb(found, session.openedDirectives, current, atOpen);
    // Has to come before applyFields and before the text is replaced: this is the state Undo goes
    // back to, directives included.
    Score before = scoreFrom(session, settings);
    const auto [notes, overwritten] = applyFields(session, taken);
    if (!notes.empty()) {
        _absorbed.notes.insert(_absorbed.notes.end(), notes.begin(), notes.end());
        _absorbed.overwritten = _absorbed.overwritten || overwritten;
        _absorbed.before.emplace(session.score.uuid(), std::move(before));
    }
    // The body without its directives or the blank lines they leave on top.
    std::u16string body = text::toUtf16(found.body);
    std::size_t lead = 0;
    // Drops whole blank lines and stops at the first line with text, whose indent stays. For "\n
    // \nVerse", lead goes from 0 to 1 to 4; no line break follows, so the loop ends and "Verse" is
    // left.
    while (lead < body.size()) {
        std::size_t eol = body.find(u'\n', lead);
        if (eol == std::u16string::npos) break;
        if (!text::trim(std::u16string_view(body).substr(lead, eol - lead)).empty()) break;
        lead = eol + 1;
    }
    body.erase(0, lead);
    // An equal body is not set again, which would only send the caret to the start.
    if (body == text::toUtf16(session.controller->text())) return;
    session.controller->setValue(TextEditValue{std::move(body), 0, 0});
}

void ScoreEditorView::renumberVerses(EditorVersionSession& session) {
    const TextEditValue value = session.controller->value();
    // The namespace is spelled out because this method hides the free function of the same name.
    // No result means the text stays as it is; otherwise the caret comes back adjusted to the new
    // text.
    auto numbered = bramet::renumberVerses(value.text, value.baseOffset);
    if (!numbered) return;
    // Seen as the text already, so the change makes no second pass.
    session.lastText = text::toUtf8(numbered->text);
    session.controller->setValue(TextEditValue{std::move(numbered->text), numbered->caret, numbered->caret});
}

// Switches all text versions together, since they share one mode. Every text is converted before
// any is replaced: if the third of three throws, the first two are still untouched and the mode
// stays as it was.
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
        // Read before reset replaces the text, because the new caret is worked out from the old
        // text and offset.
        const TextEditValue old = session->controller->value();
        const int caret = caretAfterModeSwitch(old.text, old.baseOffset, text::toUtf16(text), to);
        // Seen as the text already, so switching marks nothing dirty.
        session->lastText = text;
        session->controller->reset(to, text, caret);
        setFilters(*session);
        auto& field = _fields.at(session->score.uuid());
        field.view->applyMode(to);
        field.scroller->set_policy(to == EditMode::visual ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER,
                                   Gtk::POLICY_NEVER);
    }
    // The shared mode changes only now that each text is in it; the buttons and the toolbar are
    // updated after that.
    _deps.editorState.toggleMode();
    updateModeButton();
    updateUndoButtons();
    updateToolbar();
    Glib::signal_idle().connect_once([this, alive = _alive] {
        if (*alive) keepCaretVisible();
    });
}

// Asking for the mode already set does nothing. If a text can't be converted, the old mode stays
// in force.
void ScoreEditorView::setMode(EditMode mode) {
    if (mode != _deps.editorState.value().mode) toggleMode();
}

}  // namespace bramet
