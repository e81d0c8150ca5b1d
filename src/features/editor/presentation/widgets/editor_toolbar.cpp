/*
 * Connects the chord palette to the text of one controller at a time. Palette callbacks become
 * edits: each reads the controller's current value, has a domain function compute the next one and
 * hands it to apply. In the other direction, text and selection changes lead to refreshChord,
 * which pushes the chord at the caret back to the palette. Without a controller the editing
 * methods do nothing.
 */
#include "features/editor/presentation/widgets/editor_toolbar.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/stylecontext.h>

#include "core/text/text.hpp"
#include "features/editor/domain/chord_toolbar_ops.hpp"
#include "features/editor/domain/section_headings.hpp"

namespace bramet {

EditorToolbar::EditorToolbar(AppMessages& messages, EditorStateNotifier& editorState,
                             EditorControllerNotifier& songText)
    : _editorState(editorState),
      _palette(messages, songText.text(),
               ChordPaletteCallbacks{
                   .onChordSelected = [this](const MusicalChord& chord) { insertChord(chord); },
                   .onMoveLeft = [this] { moveChord(-1); },
                   .onMoveRight = [this] { moveChord(+1); },
                   .onRemove = [this] { removeChord(); },
                   .onSection = [this](const std::string& name) { insertSection(name); },
                   .onComment = [this] { insertComment(); },
               },
               /*awake=*/false) {
    set_name("editor_toolbar");
    set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
    set_transition_duration(250);
    set_valign(Gtk::ALIGN_END);
    set_halign(Gtk::ALIGN_FILL);
    _palette.set_margin_start(12);
    _palette.set_margin_end(12);
    _palette.set_margin_bottom(12);
    add(_palette);
    _palette.show();
}

void EditorToolbar::setShown(bool shown) {
    // Built before the reveal starts, so the sliding palette shows its chords.
    if (shown) _palette.setAwake(true);
    set_reveal_child(shown);
    // Hidden (the slide out keeps what it shows), typing rebuilds nothing.
    if (!shown) _palette.setAwake(false);
}

void EditorToolbar::setController(ChordProHighlightController* controller) {
    // Setting the same controller again keeps the existing connections.
    if (controller == _controller) return;
    // The old text must stop driving refreshChord before the pointer changes, or its signals would
    // keep triggering refreshes for the new one.
    _textConnection.disconnect();
    _selectionConnection.disconnect();
    _controller = controller;
    if (_controller) {
        _textConnection = _controller->signalTextChanged().connect(sigc::mem_fun(*this, &EditorToolbar::refreshChord));
        _selectionConnection =
            _controller->signalSelectionChanged().connect(sigc::mem_fun(*this, &EditorToolbar::refreshChord));
    }
    refreshChord();
}

void EditorToolbar::setInputs(EditorToolbarInputs inputs) {
    _inputs = std::move(inputs);
    pushInputs();
}

EditMode EditorToolbar::mode() const { return _controller ? _controller->mode() : EditMode::chordPro; }

void EditorToolbar::refreshChord() {
    std::optional<MusicalChord> next = _controller ? bramet::chordUnderCursor(_controller->value()) : std::nullopt;
    // Both signals fire often, so the palette is only updated when the chord really differs, not
    // for each caret step within it.
    if (next == _chordUnderCursor) return;
    _chordUnderCursor = std::move(next);
    pushInputs();
}

void EditorToolbar::pushInputs() {
    // Sends the complete set every time, merging the song's inputs with the chord at the caret, so
    // either can change without losing the other.
    _palette.setInputs(ChordPaletteInputs{
        .musicalKey = _inputs.musicalKey,
        .chordUnderCursor = _chordUnderCursor,
        .notation = _inputs.notation,
        .accidentals = _inputs.accidentals,
    });
}

std::u16string EditorToolbar::bracketed(const MusicalChord& chord) const {
    return u"[" + text::toUtf16(chord.toDisplayString(_inputs.notation, _inputs.accidentals)) + u"]";
}

void EditorToolbar::apply(const TextEditValue& next) {
    // An edit that changes nothing is not written, so it leaves no empty step in the history.
    if (!_controller || next == _controller->value()) return;
    _controller->setValue(next);
}

void EditorToolbar::insertChord(const MusicalChord& chord) {
    if (!_controller) return;
    _editorState.addRecentChord(chord);
    const TextEditValue value = _controller->value();
    // Replaces only if the caret is in a chord group and a chord was recognised there; otherwise
    // inserts. With the caret in "[C]", choosing G replaces it with "[G]".
    apply(chordGroupAt(value.text, value.baseOffset) && _chordUnderCursor
              ? replaceChordUnderCursor(value, bracketed(chord))
              : insertChordAtCursor(value, bracketed(chord), mode()));
}

void EditorToolbar::moveChord(int direction) {
    if (_controller) apply(moveChordUnderCursor(_controller->value(), direction, mode()));
}

void EditorToolbar::removeChord() {
    if (_controller) apply(removeChordUnderCursor(_controller->value(), mode()));
}

void EditorToolbar::insertSection(const std::string& name) {
    if (_controller) {
        apply(insertSectionHeading(_controller->value(), text::toUtf16(name), mode() == EditMode::visual));
    }
}

void EditorToolbar::insertComment() {
    // The qualifier is needed, as the member of the same name would hide the free function.
    if (_controller) apply(bramet::insertComment(_controller->value(), mode() == EditMode::visual));
}

bool EditorToolbar::handleKey(const GdkEventKey* event) {
    // Returning false leaves the key to its usual handling, so Alt+Left is only taken while the
    // caret is on a chord.
    if (!_controller || !_chordUnderCursor) return false;
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    // The mask drops lock keys such as Caps Lock. The exact comparison then refuses combinations
    // such as Ctrl+Alt+Left.
    if (mods != GDK_MOD1_MASK) return false;
    switch (event->keyval) {
        case GDK_KEY_Left: moveChord(-1); return true;
        case GDK_KEY_Right: moveChord(+1); return true;
        case GDK_KEY_BackSpace: removeChord(); return true;
        default: return false;
    }
}

}  // namespace bramet
