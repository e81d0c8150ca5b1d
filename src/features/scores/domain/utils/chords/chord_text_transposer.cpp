// The whole-text operations of ChordTransposer: they rewrite the bracketed
// chords of a ChordPro text and hand its {define} lines to ChordDefinition,
// so a shape moves and is renamed together with the chords that use it.

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/scores/domain/utils/chords/chord_definitions.hpp"
#include "features/scores/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

namespace {

// Annotations ("[*stacc.]") and other brackets without a root come back from
// transposeChord unchanged, so no separate test is needed here.
std::string rewriteBrackets(std::string_view chordPro, int semitones, ChordNotation notation) {
    if (chordPro.find('[') == std::string_view::npos) return std::string(chordPro);
    static const text::Regex kBracket(R"(\[([^\]]+)\])");
    const std::u16string source = text::toUtf16(chordPro);
    return text::toUtf8(kBracket.replaceAll(source, [&](const text::RegexMatch& match) {
        return u"[" +
               text::toUtf16(ChordTransposer::transposeChord(match.str(1), semitones, notation,
                                                             PreferredAccidentals::automatic)) +
               u"]";
    }));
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
