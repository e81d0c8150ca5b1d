/*
 * Walks the chords of a song and turns each into the name its diagram is found under. Every public
 * method first collects the chords the song defines itself, then sends each written chord through
 * bareChord and transposes the result. The methods differ in what they key by: the final name
 * alone, the shown name, or the degree label. The rewrite is done in the written key, so it has to
 * come before the transposition.
 */
#include "features/songs/domain/utils/chords/used_chords.hpp"

#include <set>
#include <unordered_set>

#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_definitions.hpp"
#include "features/songs/domain/utils/chords/chord_marks.hpp"
#include "features/songs/domain/utils/chords/chord_quality.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chords/nashville_numbers.hpp"

namespace bramet {

namespace {

// The view points into the caller's string, so it must not outlive `key`.
std::optional<std::string_view> keyView(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    return std::string_view(*key);
}

// Names of the chords the song gives a {define} shape for, any instrument.
std::set<std::string> definedChords(const ChordProDocument& document) {
    std::set<std::string> names;
    for (const auto& line : document.lines) {
        if (!line.directive) continue;
        if (auto definition = ChordDefinition::parse(*line.directive)) names.insert(definition->name);
    }
    return names;
}

// Visits in reading order and repeats duplicates; callers remove them, and their first-use order
// rests on this one.
template <typename Visit>
void forEachChord(const std::vector<ChordProLine>& lines, Visit&& visit) {
    for (const auto& line : lines) {
        for (const auto& segment : line.segments) {
            if (segment.chord && !segment.chord->empty()) visit(*segment.chord);
        }
    }
}

// The chord without marks and, unless the song defines it under its written
// name, with a 7+ on the key's dominant written as 7#5.
struct BareChord {
    // Both are still in the written key. In F, "C7+" stays "C7+" here and becomes "C7#5" in
    // `rewritten`; the two are equal when nothing was rewritten.
    std::string bare;
    std::string rewritten;
};

BareChord bareChord(std::string_view written, const std::set<std::string>& defined,
                    const std::optional<std::string>& key) {
    std::string bare = ChordMarks::split(written).bare;
    // Definitions are matched by the name without marks, before any rewrite, so a song's own shape
    // for a 7+ chord keeps its name.
    if (defined.contains(bare)) return {bare, bare};
    std::string rewritten = ChordQuality::explicitSevenPlus(bare, keyView(key));
    return {std::move(bare), std::move(rewritten)};
}

std::map<std::string, std::string> germanNames(const ChordProDocument& document, PreferredAccidentals accidentals,
                                               const std::optional<std::string>& key, int semitones) {
    const auto defined = definedChords(document);
    std::map<std::string, std::string> names;
    forEachChord(document.lines, [&](const std::string& written) {
        const BareChord chord = bareChord(written, defined, key);
        const std::string lookup =
            ChordTransposer::transposeChord(chord.rewritten, semitones, ChordNotation::angloSaxon, accidentals);
        // Either form may be the one shown, so both lead to the same letter name: in E, unmoved,
        // "H7+" and "H7#5" both look up "B7#5". When the forms are equal the second try_emplace
        // does nothing, and an earlier chord keeps its entry.
        for (const auto& form : {chord.bare, chord.rewritten}) {
            names.try_emplace(ChordTransposer::transposeChord(form, semitones, ChordNotation::german, accidentals),
                              lookup);
        }
    });
    return names;
}

}  // namespace

std::vector<std::string> UsedChords::of(const ChordProDocument& document, ChordNotation notation,
                                        PreferredAccidentals accidentals, const std::optional<std::string>& key,
                                        int semitones) {
    const auto defined = definedChords(document);
    std::vector<std::string> result;
    std::unordered_set<std::string> seen;
    forEachChord(document.lines, [&](const std::string& written) {
        const BareChord chord = bareChord(written, defined, key);
        std::string name = ChordTransposer::transposeChord(chord.rewritten, semitones, notation, accidentals);
        // Duplicates are judged by the final name, so two spellings that transpose to one name are
        // listed once. The set takes a copy, which leaves `name` free to be moved.
        if (seen.insert(name).second) result.push_back(std::move(name));
    });
    return result;
}

std::map<std::string, std::string> UsedChords::diagramNames(const ChordProDocument& document, ChordNotation notation,
                                                            PreferredAccidentals accidentals,
                                                            const std::optional<std::string>& key, int semitones) {
    // This comes before the key test because German names need mapping even without a key.
    if (notation == ChordNotation::german) return germanNames(document, accidentals, key, semitones);
    std::map<std::string, std::string> names;
    if (!key || text::isBlank(*key)) return names;
    const auto defined = definedChords(document);
    forEachChord(document.lines, [&](const std::string& written) {
        const BareChord chord = bareChord(written, defined, key);
        // An unchanged chord is found under its shown name and needs no entry.
        if (chord.rewritten == chord.bare) return;
        names.insert_or_assign(ChordTransposer::transposeChord(chord.bare, semitones, notation, accidentals),
                               ChordTransposer::transposeChord(chord.rewritten, semitones, notation, accidentals));
    });
    return names;
}

std::map<std::string, std::string> UsedChords::nashvilleNames(
    const ChordProDocument& document, ChordNotation notation, const std::vector<ChordProLine>& lines,
    const std::optional<std::string>& lineKey, NashvilleMinor minorChoice, PreferredAccidentals accidentals,
    bool roman, const std::optional<std::string>& key, int semitones) {
    const auto defined = definedChords(document);
    std::map<std::string, std::string> names;
    forEachChord(lines, [&](const std::string& written) {
        // The degree is counted in `lineKey` from the chord as written, while the lookup name
        // below is rewritten by `key`; the two keys may differ. Without a tonic there is no label
        // and the chord is left out.
        auto degree = NashvilleNumbers::of(written, keyView(lineKey), minorChoice, roman);
        if (!degree || names.contains(*degree)) return;
        const BareChord chord = bareChord(written, defined, key);
        names.emplace(std::move(*degree),
                      ChordTransposer::transposeChord(chord.rewritten, semitones, notation, accidentals));
    });
    return names;
}

}  // namespace bramet
