/*
 * Rewrites chord names as scale degrees counted from the key's tonic, in digits or Roman numerals.
 * The key text is first read into a pitch class and a mode, and that reading fixes degree 1; a
 * chord root then becomes its distance in semitones from there, with the quality carried over or
 * folded into the numeral. Marks around a chord and a slash bass are split off first and joined on
 * again afterwards. An unreadable key gives none, while an unreadable chord comes back unchanged.
 */
#include "features/songs/domain/utils/chords/nashville_numbers.hpp"

#include <algorithm>
#include <array>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_marks.hpp"
#include "features/songs/domain/utils/chords/chord_notation_system.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

namespace {

constexpr std::string_view kFlatSign = "\u266D";

constexpr std::array<std::string_view, 12> kDegreeNames{
    "1", "\u266D2", "2", "\u266D3", "3", "4", "\u266D5", "5", "\u266D6", "6", "\u266D7", "7",
};

constexpr std::array<std::string_view, 7> kRomanNumerals{"I", "II", "III", "IV", "V", "VI", "VII"};

bool allNashvilleDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool oneOf(int value, std::initializer_list<int> set) {
    for (int v : set) {
        if (v == value) return true;
    }
    return false;
}

// The rest of `q` after a match of `prefix` at its start, or none.
std::optional<std::string> restAfter(const text::Regex& prefix, std::string_view q) {
    const std::u16string subject = text::toUtf16(q);
    const auto m = prefix.matchAt(subject, 0);
    if (!m) return std::nullopt;
    return text::toUtf8(std::u16string_view(subject).substr(m->end()));
}

std::optional<std::string> single(std::string_view chord, int tonic, bool roman) {
    const auto root = ChordTransposer::parseRoot(chord);
    if (!root) return std::nullopt;
    // With tonic 7 (G), the root A (9) lies 2 semitones up and gives "2"; F (5) gives -2, wrapped
    // to 10, hence "♭7".
    const std::string_view degree = kDegreeNames[pitchClassMod(root->pitchClass - tonic)];
    if (!roman) return std::string(degree) + root->quality;
    return NashvilleNumbers::roman(degree, root->quality);
}

}  // namespace

std::optional<KeyReading> NashvilleNumbers::readKey(std::optional<std::string_view> key) {
    if (!key || text::isBlank(*key)) return std::nullopt;
    const std::string trimmed = text::trim(*key);
    const auto pitchClass = ChordTransposer::getPitchClass(trimmed);
    if (!pitchClass) return std::nullopt;

    std::string quality;
    if (const auto strict = ChordTransposer::parseRoot(trimmed)) {
        quality = strict->quality;
    } else {
        // "G minor": the words after the root carry the mode.
        static const text::Regex firstWord(R"(^\S*?(?=\s|$))");
        quality = text::toUtf8(firstWord.replaceFirst(text::toUtf16(trimmed), std::u16string_view(u"")));
    }
    const std::string q = text::toLower(text::trim(quality));
    // Major spellings are tested first because they too begin with "m"; without that "maj" would
    // read as minor.
    const bool major = q.starts_with("maj") || q.starts_with("magg") || q.starts_with("may");
    const bool minor = !major && (q.starts_with("m") || q.starts_with("-"));
    return KeyReading{minor, *pitchClass};
}

std::optional<int> NashvilleNumbers::tonic(std::optional<std::string_view> key, NashvilleMinor mode) {
    const auto reading = readKey(key);
    if (!reading) return std::nullopt;
    // A minor key is counted from its relative major: for Am, 9 + 3 = 12 wraps to 0, so C is
    // degree 1 and Am itself is degree 6.
    if (reading->minor && mode == NashvilleMinor::relative) return pitchClassMod(reading->pitchClass + 3);
    return reading->pitchClass;
}

std::optional<std::string> NashvilleNumbers::tonicName(std::optional<std::string_view> key, NashvilleMinor mode) {
    const auto reading = readKey(key);
    const auto t = tonic(key, mode);
    if (!reading || !t) return std::nullopt;
    const bool countedFromMinor = reading->minor && mode == NashvilleMinor::tonic;
    // The same pitch is spelled by mode: 1 is flat in major (Db) but sharp in minor (C#m). In
    // relative mode *t is already the major tonic, so the major list applies.
    const bool flats = countedFromMinor ? oneOf(*t, {2, 7, 0, 5, 10, 3}) : oneOf(*t, {5, 10, 3, 8, 1});
    const auto& system = ChordNotationSystem::angloSaxon;
    std::string name(flats ? system.flatNotes[*t] : system.sharpNotes[*t]);
    if (countedFromMinor) name += "m";
    return name;
}

std::string NashvilleNumbers::roman(std::string_view degree, std::string_view q) {
    std::string prefix;
    if (degree.starts_with(kFlatSign)) {
        prefix = kFlatSign;
        // The sign takes several bytes in UTF-8, so its full size is removed to leave the digit in
        // front.
        degree.remove_prefix(kFlatSign.size());
    }
    const int digit = degree.empty() ? 1 : degree.front() - '0';
    const std::string numeral(kRomanNumerals[std::clamp(digit, 1, 7) - 1]);
    const std::string lowerNumeral = text::asciiLower(numeral);

    static const text::Regex halfDiminished(R"(^(?:m7b5|m7\(b5\)|m7♭5|ø)7?)");
    static const text::Regex diminished(R"(^(?:dim|°|o(?![a-z])))");
    static const text::Regex augmented(R"(^(?:aug|\+))");
    // Must come before the minor marks below, which would take the "m" of "m7b5" and leave "7b5"
    // behind. Degree "7" with "m7b5" gives "viiø7".
    if (auto rest = restAfter(halfDiminished, q)) return prefix + lowerNumeral + "ø7" + *rest;
    if (auto rest = restAfter(diminished, q)) return prefix + lowerNumeral + "°" + *rest;
    if (auto rest = restAfter(augmented, q)) return prefix + numeral + "+" + *rest;

    const std::string lower = text::toLower(q);
    // The capital "M" is tested on the text as written, since lowercasing would make "M7" look
    // like the minor "m7".
    if (!q.starts_with("M") && !lower.starts_with("maj") && !lower.starts_with("magg")) {
        // Longest mark first: "min7" leaves "7", whereas trying "m" first would leave "in7".
        for (std::string_view mark : {"min", "mi", "m", "-"}) {
            if (q.starts_with(mark)) return prefix + lowerNumeral + std::string(q.substr(mark.size()));
        }
    }
    return prefix + numeral + std::string(q);
}

std::optional<std::string> NashvilleNumbers::of(std::string_view chord, std::optional<std::string_view> key,
                                                NashvilleMinor mode, bool roman) {
    const auto t = tonic(key, mode);
    if (!t) return std::nullopt;

    const auto marks = ChordMarks::splitNested(chord);
    if (!marks) return std::string(chord);  // nested too deep to be a chord
    if (!marks->opening.empty() || !marks->closing.empty()) {
        return marks->opening + of(marks->bare, key, mode, roman).value_or(marks->bare) + marks->closing;
    }

    const std::size_t slash = chord.rfind('/');
    if (slash != std::string_view::npos && slash > 0) {
        const std::string_view before = chord.substr(0, slash);
        const std::string_view after = chord.substr(slash + 1);
        // Digits after the slash belong to the chord, as in "6/9", so it is not split. Otherwise
        // the bass must be a bare note: in G, "D/F#" gives 2 - 7 and 6 - 7, wrapped to 7 and 11,
        // so "5/7", or "V/7" in Roman.
        if (!allNashvilleDigits(after) && before.find('/') == std::string_view::npos) {
            const auto degree = single(before, *t, roman);
            const auto bass = ChordTransposer::parseRoot(after);
            // The bass is always a Nashville number, also among Roman numerals.
            if (degree && bass && bass->quality.empty()) {
                return *degree + "/" + std::string(kDegreeNames[pitchClassMod(bass->pitchClass - *t)]);
            }
        }
    }
    return single(chord, *t, roman).value_or(std::string(chord));
}

}  // namespace bramet
