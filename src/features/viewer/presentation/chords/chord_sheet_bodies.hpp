#pragma once

// The pieces of the chord diagram sheet besides the fretboard: the keyboard
// body, the bass body with its root-only toggle, and the position chips
// under a fretboard ("Shape 1", …, "Yours 1", …, then a chip to draw one's
// own). Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "features/songs/domain/models/musical_chord.hpp"
#include "features/viewer/presentation/chords/chord_diagram_services.hpp"

namespace bramet {

// What every body is given: the chord, its name as the sheet shows it, its
// note names (bass first) and the slash bass's pitch class.
struct ChordBodyInputs {
    MusicalChord chord;
    std::string name;
    std::optional<std::vector<std::string>> notes;
};

// The chord on a keyboard, or "This chord type is not known yet.".
Gtk::Widget* makePianoBody(ChordDiagramServices& services, const ChordBodyInputs& in);

// The chord's bass box, following the root-only flag; the keyboard when the
// chord has no box.
class BassBody : public Gtk::Box {
public:
    BassBody(ChordDiagramServices& services, ChordBodyInputs inputs);
    ~BassBody() override;

private:
    void rebuild();

    ChordDiagramServices& _services;
    ChordBodyInputs _inputs;
    sigc::connection _rootOnlyConnection;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The chip texts: "Shape N" for the data's positions, "Yours N" for the
// user's own ones, which come last.
std::vector<std::string> positionChipTexts(const AppLocalizations& l10n, int positions, int own);

Gtk::Widget* makePositionSelector(const AppLocalizations& l10n, int positions, int own, int selected,
                                  std::function<void(int)> onSelect, std::function<void()> onAdd);

}  // namespace bramet
