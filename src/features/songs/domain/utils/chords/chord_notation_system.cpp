/*
 * Holds the note names for display and picks a table by notation. Both rows of a system climb in
 * semitones from C, so one index names the same pitch everywhere: 10 is A# or Bb in letters, LA#
 * or SIb in Latin, A# or B in German.
 */
#include "features/songs/domain/utils/chords/chord_notation_system.hpp"

namespace bramet {

// Filled at compile time, so code that runs during static initialisation can already read it.
constinit const ChordNotationSystem ChordNotationSystem::angloSaxon{
    ChordNotation::angloSaxon,
    {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"},
    {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"},
};

constinit const ChordNotationSystem ChordNotationSystem::latin{
    ChordNotation::latin,
    {"DO", "DO#", "RE", "RE#", "MI", "FA", "FA#", "SOL", "SOL#", "LA", "LA#", "SI"},
    {"DO", "REb", "RE", "MIb", "MI", "FA", "SOLb", "SOL", "LAb", "LA", "SIb", "SI"},
};

// German names call B-flat "B" and B natural "H".
constinit const ChordNotationSystem ChordNotationSystem::german{
    ChordNotation::german,
    {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H"},
    {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "B", "H"},
};

const ChordNotationSystem& ChordNotationSystem::of(ChordNotation notation) {
    switch (notation) {
        case ChordNotation::latin: return latin;
        case ChordNotation::german: return german;
        default: return angloSaxon;
    }
}

}  // namespace bramet
