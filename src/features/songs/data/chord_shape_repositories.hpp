#pragma once

// The user's own chord shapes (custom_chord_shapes) and the chosen voicing of
// each chord per instrument (chord_voicing_preferences): a position in the
// shape list, or one custom shape. Neither table is synced. Instruments and
// chords are stored as the caller gives them. Main thread only; each call
// answers once on the main loop.

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/data/database/outcome.hpp"
#include "features/songs/domain/models/chord_diagram/custom_chord_shape.hpp"

namespace bramet {

class CustomChordShapeRepository {
public:
    template <typename T>
    using Done = std::function<void(Outcome<T>)>;
    virtual ~CustomChordShapeRepository() = default;

    // The instrument's shapes, oldest first.
    virtual void getAll(std::string instrument, Done<std::vector<CustomChordShape>> done) = 0;
    virtual void add(std::string chord, std::string fingers, std::string frets, std::string instrument,
                     Done<CustomChordShape> done) = 0;
    virtual void update(std::string id, std::string fingers, std::string frets, Done<std::monostate> done) = 0;
    // Also drops every choice of this shape.
    virtual void remove(std::string id, Done<std::monostate> done) = 0;
    // Writes the shape with its own id and creation time (undo, backup restore).
    virtual void restore(CustomChordShape shape, Done<std::monostate> done) = 0;
};

class ChordVoicingPreferenceRepository {
public:
    template <typename T>
    using Done = std::function<void(Outcome<T>)>;
    virtual ~ChordVoicingPreferenceRepository() = default;

    // Chord -> chosen position.
    virtual void getAll(std::string instrument, Done<std::map<std::string, int>> done) = 0;
    // Chord -> chosen custom shape id.
    virtual void getShapeChoices(std::string instrument, Done<std::map<std::string, std::string>> done) = 0;
    virtual void save(std::string instrument, std::string chord, int position, Done<std::monostate> done) = 0;
    virtual void saveShapeChoice(std::string instrument, std::string chord, std::string shapeId,
                                 Done<std::monostate> done) = 0;
    virtual void clear(std::string instrument, std::string chord, Done<std::monostate> done) = 0;
};

}  // namespace bramet
