#include "features/songs/domain/utils/chords/chord_transposer.hpp"

#include <functional>
#include <array>
#include <unordered_map>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_marks.hpp"
#include "features/songs/domain/utils/chords/chord_notation_system.hpp"
#include "features/songs/domain/utils/chords/chord_regex.hpp"
#include "features/songs/domain/utils/chords/note_names.hpp"

namespace bramet {

namespace {

const text::Regex& looseQuality() {
    // Qualities built only of common chord words and signs (degree sign,
    // slashed o, triangles, music flat and sharp).
    static const text::Regex pattern(
        R"(^(?:maj|ma|min|dim|aug|sus|add|alt|omit|no|m|M|h|[0-9#b+\-()/\u00B0\u00F8\u0394\u2206^,\u266D\u266F])*$)");
    return pattern;
}

const text::Regex& numericSlash() {
    static const text::Regex pattern(R"(^[^/]+/\d+$)");
    return pattern;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The note names a text may start with, in the order of sortedNames: those
// whose first character is the text's first in lower case (a name matches
// only so), and the empty one when there is such.
const std::vector<std::string_view>& transposerNamesStartingLike(std::string_view text) {
    static const auto buckets = [] {
        std::array<std::vector<std::string_view>, 257> out;
        for (std::string_view name : NoteNames::sortedNames()) {
            if (name.empty()) {
                for (auto& bucket : out) bucket.push_back(name);
            } else {
                out[static_cast<unsigned char>(name[0])].push_back(name);
            }
        }
        return out;
    }();
    if (text.empty()) return buckets[256];
    char c = text[0];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return buckets[static_cast<unsigned char>(c)];
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i]) return false;
    }
    return true;
}

// Whether "C" + quality reads as a chord. The same few qualities come back
// on every chord of every song, so the answers are kept per thread (the
// table is emptied when it grows past a song's worth of odd texts).
struct TransposerTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

bool qualityIsChordSuffix(std::string_view quality) {
    thread_local std::unordered_map<std::string, bool, TransposerTextHash, std::equal_to<>> known;
    if (auto it = known.find(quality); it != known.end()) return it->second;
    std::string probe = "C";
    probe += quality;
    const bool chord = ChordRegex::isStrictChord(std::string_view(probe));
    if (known.size() >= 4096) known.clear();
    known.emplace(std::string(quality), chord);
    return chord;
}

}  // namespace

namespace {

// Whether trimming can change the text: white space at either end, ASCII or
// not (every non-ASCII character starts and ends with a byte of 0x80 or more).
bool transposerMayNeedTrim(std::string_view text) {
    if (text.empty()) return false;
    auto edge = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || text::isWhiteSpace(static_cast<char32_t>(byte));
    };
    return edge(text.front()) || edge(text.back());
}

}  // namespace

std::optional<ParsedChordRoot> ChordTransposer::parseChordRoot(std::string_view input, RootReading reading) {
    // Chords come trimmed nearly always: they are then read in place.
    std::string trimmed;
    std::string_view t = input;
    if (transposerMayNeedTrim(input)) {
        trimmed = text::trim(input);
        t = trimmed;
    }
    auto candidateOf = [t](std::size_t rootSize) {
        return ParsedChordRoot{std::string(t.substr(rootSize)), std::string(t.substr(0, rootSize))};
    };

    // Candidates longest name first. Prefixes compare in ASCII case only: a
    // non-ASCII letter whose lower case is ASCII must not cut a character.
    std::optional<std::size_t> firstCandidate;
    std::optional<std::size_t> firstLoose;
    for (std::string_view name : transposerNamesStartingLike(t)) {
        if (!startsWithIgnoringAsciiCase(t, name)) continue;
        const std::string_view quality = t.substr(name.size());
        if (qualityIsChordSuffix(quality)) return candidateOf(name.size());
        if (!firstLoose && looseQuality().test(quality)) firstLoose = name.size();
        if (!firstCandidate) firstCandidate = name.size();
    }
    if (firstLoose) return candidateOf(*firstLoose);
    if (reading == RootReading::lenient && firstCandidate) return candidateOf(*firstCandidate);
    return std::nullopt;
}

std::optional<int> ChordTransposer::getPitchClass(std::string_view text) {
    const auto parsed = parseChordRoot(text, RootReading::lenient);
    if (!parsed) return std::nullopt;
    const auto entry = NoteNames::lookupAnyCase(parsed->root);
    if (!entry) return std::nullopt;
    return entry->pitchClass;
}

std::optional<ChordRootReading> ChordTransposer::parseRoot(std::string_view chord) {
    auto parsed = parseChordRoot(chord, RootReading::strict);
    if (!parsed) return std::nullopt;
    const auto entry = NoteNames::lookupAnyCase(parsed->root);
    if (!entry) return std::nullopt;
    return ChordRootReading{entry->pitchClass, std::move(parsed->quality)};
}

const std::array<std::string_view, 12>& ChordTransposer::getSharpNotes(ChordNotation notation) {
    return ChordNotationSystem::of(notation).sharpNotes;
}

const std::array<std::string_view, 12>& ChordTransposer::getFlatNotes(ChordNotation notation) {
    return ChordNotationSystem::of(notation).flatNotes;
}

std::string ChordTransposer::transposeSingleChord(std::string_view chord, int semitones,
                                                  PreferredAccidentals accidentals, ChordNotation notation) {
    const auto parsed = parseChordRoot(chord, RootReading::strict);
    if (!parsed) return std::string(chord);
    const auto entry = NoteNames::lookupAnyCase(parsed->root);
    if (!entry) return std::string(chord);

    const int target = pitchClassMod(static_cast<long long>(semitones) + entry->pitchClass);
    const ChordNotationSystem& system = ChordNotationSystem::of(notation);
    bool useFlats = false;
    switch (accidentals) {
        case PreferredAccidentals::flat: useFlats = true; break;
        case PreferredAccidentals::sharp: useFlats = false; break;
        case PreferredAccidentals::automatic: useFlats = entry->isFlat; break;
    }
    std::string out(useFlats ? system.flatNotes[target] : system.sharpNotes[target]);
    out += parsed->quality;
    return out;
}

std::string ChordTransposer::transposeChord(std::string_view token, int semitones, ChordNotation chordNotation,
                                            PreferredAccidentals preferredAccidentals) {
    // Marks open with "(" and close with ")" or stars: a chord without them
    // (nearly every one) is not split.
    const bool mayHaveMarks = !token.empty() && (token.front() == '(' || token.back() == ')' || token.back() == '*');
    if (mayHaveMarks) {
        const auto marks = ChordMarks::splitNested(token);
        if (!marks) return std::string(token);  // nested too deep to be a chord
        if (!marks->opening.empty() || !marks->closing.empty()) {
            return marks->opening + transposeChord(marks->bare, semitones, chordNotation, preferredAccidentals) +
                   marks->closing;
        }
    }

    const std::size_t slash = token.rfind('/');
    if (slash != std::string_view::npos && slash > 0) {
        const std::string_view before = token.substr(0, slash);
        const std::string_view after = token.substr(slash + 1);
        if (!allDigits(after)) {
            // C/E/G is tried as one chord (and so stays as written), while
            // C6/9/E still moves both sides.
            const bool otherSlash = before.find('/') != std::string_view::npos;
            if (!otherSlash || numericSlash().test(before)) {
                return transposeSingleChord(before, semitones, preferredAccidentals, chordNotation) + "/" +
                       transposeSingleChord(after, semitones, preferredAccidentals, chordNotation);
            }
        }
    }
    return transposeSingleChord(token, semitones, preferredAccidentals, chordNotation);
}

PreferredAccidentals ChordTransposer::forKey(PreferredAccidentals accidentals, std::optional<std::string_view> key,
                                             int shift) {
    if (accidentals != PreferredAccidentals::automatic || pitchClassMod(shift) == 0 || !key) return accidentals;
    const auto parsed = parseChordRoot(*key, RootReading::lenient);
    if (!parsed) return accidentals;
    const auto entry = NoteNames::lookupAnyCase(parsed->root);
    if (!entry) return accidentals;

    const std::string quality = text::trim(parsed->quality);
    const bool minor = quality.starts_with("m") && !quality.starts_with("maj");
    const int target = pitchClassMod(static_cast<long long>(shift) + entry->pitchClass);
    if (target == (minor ? 9 : 0)) return accidentals;

    auto in = [target](std::initializer_list<int> set) {
        for (int v : set) {
            if (v == target) return true;
        }
        return false;
    };
    const bool flat = minor ? in({2, 7, 0, 5, 10, 3}) : in({5, 10, 3, 8, 1});
    return flat ? PreferredAccidentals::flat : PreferredAccidentals::sharp;
}

}  // namespace bramet
