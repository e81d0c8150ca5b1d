#pragma once

// The bar at the bottom of the song editor: follows the chord under the
// caret of the active version's text and turns the palette's choices into
// edits of that text (insert, replace, move, remove, headings, comments).
// Every edit is one undoable step of the text's history. It slides in while
// the text field has the focus. Main thread only.

#include <optional>

#include <gtkmm/revealer.h>

#include "features/editor/presentation/providers/editor_state_notifier.hpp"
#include "features/editor/presentation/widgets/chord_palette.hpp"
#include "features/editor/presentation/widgets/chordpro_highlight_controller.hpp"

typedef struct _GdkEventKey GdkEventKey;

namespace bramet {

struct EditorToolbarInputs {
    std::string musicalKey;  // trimmed, "" without one
    ChordNotation notation = ChordNotation::angloSaxon;
    PreferredAccidentals accidentals = PreferredAccidentals::automatic;
};

class EditorToolbar : public Gtk::Revealer {
public:
    EditorToolbar(AppMessages& messages, EditorStateNotifier& editorState, EditorControllerNotifier& songText);

    // The text the toolbar edits (none: nothing to edit).
    void setController(ChordProHighlightController* controller);
    void setInputs(EditorToolbarInputs inputs);
    // The palette's buttons are built while it is shown, not behind the bottom edge.
    void setShown(bool shown);

    // Alt+Left and Alt+Right move the chord under the caret, Alt+Backspace removes it.
    bool handleKey(const GdkEventKey* event);

    const std::optional<MusicalChord>& chordUnderCursor() const { return _chordUnderCursor; }

    void insertChord(const MusicalChord& chord);
    void moveChord(int direction);
    void removeChord();
    void insertSection(const std::string& name);
    void insertComment();

private:
    void refreshChord();
    void pushInputs();
    EditMode mode() const;
    std::u16string bracketed(const MusicalChord& chord) const;
    void apply(const TextEditValue& next);

    EditorStateNotifier& _editorState;
    ChordPalette _palette;
    ChordProHighlightController* _controller = nullptr;
    EditorToolbarInputs _inputs;
    std::optional<MusicalChord> _chordUnderCursor;
    sigc::connection _textConnection;
    sigc::connection _selectionConnection;
};

}  // namespace bramet
