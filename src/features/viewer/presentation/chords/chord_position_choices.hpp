#pragma once

// The user's chord-shape choices for guitar and ukulele, app-wide: per chord
// the data position picked or the own shape picked, and the own shapes. A
// choice belongs to the chord, not to a song. Every change is written through
// to the voicing-preference and custom-shape repositories; the stored value
// is read once at start, laid under what was chosen meanwhile. Writes that
// are not awaited are issued in call order and log their failures. Main
// thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/data/database/outcome.hpp"
#include "core/providers/observable.hpp"
#include "features/songs/data/chord_shape_repositories.hpp"
#include "features/songs/domain/models/chord_diagram/chord_choices.hpp"

namespace bramet {

class ChordPositionChoices {
public:
    using Value = std::map<FrettedInstrument, ChordChoices>;
    // Completes once the store has been written (or failed).
    using Done = std::function<void(Outcome<std::monostate>)>;

    ChordPositionChoices(std::shared_ptr<ChordVoicingPreferenceRepository> preferences,
                         std::shared_ptr<CustomChordShapeRepository> shapes);
    ~ChordPositionChoices();
    ChordPositionChoices(const ChordPositionChoices&) = delete;
    ChordPositionChoices& operator=(const ChordPositionChoices&) = delete;

    Observable<Value>& state() { return _state; }
    // The instrument's choices; empty choices when it has no entry.
    ChordChoices choicesFor(FrettedInstrument instrument) const;

    // The key a chord's choices are stored under; none when the text is no chord.
    static std::optional<std::string> keyFor(const std::string& chord);

    // Records the pick of `index` among the voicings of `match` shown for the
    // chord: an own shape, a data position, or (the song's own shape) no choice.
    void choose(FrettedInstrument instrument, const std::string& chord, const ChordDiagramMatch& match, int index);
    void select(FrettedInstrument instrument, const std::string& chord, int position);
    void selectShape(FrettedInstrument instrument, const std::string& chord, const std::string& shapeId);
    void clear(FrettedInstrument instrument, const std::string& chord);
    // Stores a new own shape, then chooses it.
    void addShape(FrettedInstrument instrument, const std::string& chord, const std::string& frets,
                  const std::string& fingers, Done done = {});
    void updateShape(FrettedInstrument instrument, const CustomChordShape& shape, const std::string& frets,
                     const std::string& fingers, Done done = {});
    // Also forgets the choice of that shape.
    void deleteShape(FrettedInstrument instrument, const CustomChordShape& shape, Done done = {});
    // Puts a deleted shape back (the undo of a delete) and chooses it.
    void restoreShape(FrettedInstrument instrument, const CustomChordShape& shape, Done done = {});

private:
    void load(FrettedInstrument instrument);
    void set(FrettedInstrument instrument, ChordChoices choices);
    void putShape(FrettedInstrument instrument, const CustomChordShape& shape);
    // The callback of a write nobody awaits: a failure is logged.
    static Done logged(std::string what);

    std::shared_ptr<ChordVoicingPreferenceRepository> _preferences;
    std::shared_ptr<CustomChordShapeRepository> _shapes;
    Observable<Value> _state{Value{}};
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
