#pragma once

// The fretboard part of the chord diagram sheet (guitar, ukulele): the
// position shown (the user's choice, else the song's own shape, else the
// first of the data), the chips to pick another or to draw one's own, the
// compact frets, and the notices; the shape editor in its place while a
// position is drawn; "Position deleted" with Undo after a delete, until
// another position is picked, a shape is saved or the sheet closes. Every
// pick is kept for the chord in all songs. A save, delete or undo the store
// refuses says so in the sheet; a refused drawing comes back in the editor.
// Main thread only.

#include <gtkmm/box.h>

#include <memory>
#include <optional>

#include "features/viewer/presentation/chords/chord_diagram_services.hpp"
#include "features/viewer/presentation/chords/chord_sheet_bodies.hpp"
#include "l10n/pick.hpp"

namespace bramet {

class ChordShapeEditor;

class FretboardBody : public Gtk::Box {
public:
    FretboardBody(ChordDiagramServices& services, ChordBodyInputs inputs, FrettedInstrument instrument, int capo,
                  std::optional<ChordVoicing> authored);
    ~FretboardBody() override;

    // Esc: leaves the editor when it is open (true), else nothing (false).
    bool leaveEditor();
    bool editing() const { return _editing.has_value(); }
    ChordShapeEditor* editor() { return _editor; }
    // False once the body is gone.
    std::shared_ptr<bool> aliveFlag() const { return _alive; }
    // The index of the voicing shown among the match's (tests).
    int shownIndex() const { return _shown; }

private:
    struct Edit {
        ChordVoicing start;
        std::optional<CustomChordShape> shape;
    };

    void rebuild();
    void showEditor();
    void startEdit(Edit edit);
    void save(const std::string& frets, const std::string& fingers);
    void removeEdited();
    void undo();
    // The reason a save, delete or undo of an own shape did not reach the store.
    Gtk::Widget* failureLine();
    // Deferred to idle: the change rebuilds this body, which holds the button pressed.
    void later(std::function<void()> fn);

    ChordDiagramServices& _services;
    ChordBodyInputs _inputs;
    FrettedInstrument _instrument;
    int _capo;
    std::optional<ChordVoicing> _authored;
    std::optional<Edit> _editing;
    std::optional<CustomChordShape> _deleted;
    std::optional<TriText> _failure;
    ChordShapeEditor* _editor = nullptr;
    int _shown = -1;
    sigc::connection _choicesConnection;
    sigc::connection _loadedConnection;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
