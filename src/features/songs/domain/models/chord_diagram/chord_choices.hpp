#pragma once

// The user's choices of chord shapes for one fretted instrument: a chosen data
// position, a chosen custom shape, and the custom shapes, each keyed by the
// chord's preference key. Immutable value, any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/given.hpp"
#include "features/songs/domain/models/chord_diagram/chord_voicing.hpp"
#include "features/songs/domain/models/chord_diagram/custom_chord_shape.hpp"
#include "features/songs/domain/models/musical_chord.hpp"
#include "features/songs/domain/services/chord_diagram_repository.hpp"

namespace bramet {

using ChordPositions = std::map<std::string, int, std::less<>>;
using ChordShapeChoices = std::map<std::string, std::string, std::less<>>;
using ChordCustomShapes = std::map<std::string, std::vector<CustomChordShape>, std::less<>>;

struct ChordChoicesChanges {
    Given<ChordPositions> positions;
    Given<ChordShapeChoices> shapeChoices;
    Given<ChordCustomShapes> shapes;
};

struct ChordChoices {
    ChordPositions positions;          // index among the data voicings only
    ChordShapeChoices shapeChoices;    // id of the chosen custom shape; wins over a position
    ChordCustomShapes shapes;          // in the order they are offered

    ChordChoices copyWith(const ChordChoicesChanges& changes) const;

    // The chord's custom shapes as voicings by id; shapes whose frets do not parse are left out.
    CustomVoicings voicingsFor(std::optional<std::string_view> key) const;
    // The match of the chord with the user's custom shapes.
    std::optional<ChordDiagramMatch> lookup(const ChordDiagramRepository& repository, FrettedInstrument instrument,
                                            const MusicalChord& chord,
                                            const std::optional<ChordVoicing>& authored) const;
    // The index of the voicing to show in the match.
    int indexIn(const ChordDiagramMatch& match, const MusicalChord& chord) const;
    // The voicing to show, or none when no shape is found for the chord.
    std::optional<ChordVoicing> voicingFor(const ChordDiagramRepository& repository, FrettedInstrument instrument,
                                           const MusicalChord& chord,
                                           const std::optional<ChordVoicing>& authored) const;

    std::string toString() const;
    bool operator==(const ChordChoices&) const = default;
};

}  // namespace bramet
