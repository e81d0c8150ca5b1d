// The whole-text operations of ChordTransposer: they rewrite the bracketed
// chords of a ChordPro text and hand its {define} lines to ChordDefinition,
// so a shape moves and is renamed together with the chords that use it.

#include <algorithm>
#include <utility>
#include <vector>

#include "features/songs/domain/utils/chords/chord_definitions.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

namespace {

// Every "[...]" group with something inside, as "\[([^\]]+)\]" finds them,
// by a scan of the UTF-8 text: the brackets are ASCII, so no character is
// cut. A song repeats its few chords many times, so each one is moved once.
// Annotations ("[*stacc.]") and other brackets without a root come back from
// transposeChord unchanged, so no separate test is needed here.
std::string rewriteBrackets(std::string_view chordPro, int semitones, ChordNotation notation) {
    std::size_t open = chordPro.find('[');
    if (open == std::string_view::npos) return std::string(chordPro);
    // A song has a handful of distinct chords: a short list beats a hash.
    std::vector<std::pair<std::string_view, std::string>> moved;
    moved.reserve(32);
    std::string out;
    out.reserve(chordPro.size() + chordPro.size() / 16);
    std::size_t copied = 0;
    while (open != std::string_view::npos) {
        const std::size_t close = chordPro.find(']', open + 1);
        if (close == std::string_view::npos) break;
        if (close == open + 1) {  // "[]" holds nothing
            open = chordPro.find('[', open + 1);
            continue;
        }
        const std::string_view inner = chordPro.substr(open + 1, close - open - 1);
        auto it = std::find_if(moved.begin(), moved.end(), [&](const auto& entry) {
            return entry.first.size() == inner.size() && entry.first[0] == inner[0] && entry.first == inner;
        });
        if (it == moved.end()) {
            it = moved.emplace(moved.end(), inner,
                               ChordTransposer::transposeChord(inner, semitones, notation,
                                                               PreferredAccidentals::automatic));
        }
        out.append(chordPro, copied, open + 1 - copied);
        out += it->second;
        out += ']';
        copied = close + 1;
        open = chordPro.find('[', copied);
    }
    out.append(chordPro, copied);
    return out;
}

}  // namespace

std::string ChordTransposer::transposeText(std::string_view chordPro, int semitones) {
    if (semitones == 0) return std::string(chordPro);
    const std::string moved = ChordDefinition::transposeText(chordPro, semitones, [semitones](std::string_view name) {
        return transposeChord(name, semitones, ChordNotation::angloSaxon, PreferredAccidentals::automatic);
    });
    return rewriteBrackets(moved, semitones, ChordNotation::angloSaxon);
}

std::string ChordTransposer::convertChordProText(std::string_view chordPro, ChordNotation notation) {
    const std::string renamed = ChordDefinition::renameText(chordPro, [notation](std::string_view name) {
        return transposeChord(name, 0, notation, PreferredAccidentals::automatic);
    });
    return rewriteBrackets(renamed, 0, notation);
}

}  // namespace bramet
