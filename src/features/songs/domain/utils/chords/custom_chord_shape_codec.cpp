/*
 * Reads and writes the text of a chord shape and builds a ChordVoicing from absolute frets. Frets
 * are read strictly, so one bad token rejects the shape, while unreadable fingers fall back to
 * zeros. voicingOf ties the arithmetic together: it settles the base fret, makes the frets
 * relative to it and then looks for barres in those relative frets, so that order matters. No
 * state is kept between calls.
 */
#include "features/songs/domain/utils/chords/custom_chord_shape_codec.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "core/text/text.hpp"

namespace bramet {

namespace chord_text {

// decodeUtf8 moves i past the character it reads, so white space of several bytes is skipped
// whole. In "x  3" the second space finds start equal to partStart and adds no empty part.
std::vector<std::string> splitAtWhiteSpace(std::string_view text) {
    // Each part is copied once, from its first character to the white space
    // after it; a broken byte is kept as it is, as a character of its part.
    std::vector<std::string> parts;
    std::size_t partStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t c = text::decodeUtf8(text, i);
        if (text::isWhiteSpace(c)) {
            if (start > partStart) parts.emplace_back(text.substr(partStart, start - partStart));
            partStart = i;
        }
    }
    if (text.size() > partStart) parts.emplace_back(text.substr(partStart));
    return parts;
}

std::optional<int> parseInt(std::string_view token) {
    if (token.empty()) return std::nullopt;
    int value = 0;
    const auto* end = token.data() + token.size();
    auto [ptr, error] = std::from_chars(token.data(), end, value);
    // Both tests are needed: the error covers a token without a number and one too large for int,
    // while the end check rejects trailing text as in "3a".
    if (error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace chord_text

// The number of strings is not checked here; the result has one entry for each token.
std::optional<AbsoluteFrets> CustomChordShapeCodec::parseFrets(std::string_view text) {
    const auto tokens = chord_text::splitAtWhiteSpace(text);
    if (tokens.empty()) return std::nullopt;
    AbsoluteFrets frets;
    frets.reserve(tokens.size());
    for (const auto& token : tokens) {
        if (token == "x" || token == "X") {
            frets.emplace_back(std::nullopt);
            continue;
        }
        // Digits only: "+3" and "-0" are not frets the editor writes.
        if (!std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
        auto fret = chord_text::parseInt(token);
        // Only the upper bound needs a test, since a token of digits alone cannot be negative.
        if (!fret || *fret > maxFret) return std::nullopt;
        frets.emplace_back(*fret);
    }
    return frets;
}

// The result has exactly count entries in every case, which barresOf relies on when it pairs
// fingers with frets. A single unreadable token becomes 0, meaning no finger, and leaves the
// others as they are.
std::vector<int> CustomChordShapeCodec::parseFingers(std::string_view text, std::size_t count) {
    const auto tokens = chord_text::splitAtWhiteSpace(text);
    if (tokens.size() != count) return std::vector<int>(count, 0);
    std::vector<int> fingers;
    fingers.reserve(count);
    for (const auto& token : tokens) fingers.push_back(chord_text::parseInt(token).value_or(0));
    return fingers;
}

std::string CustomChordShapeCodec::formatFrets(const AbsoluteFrets& frets) {
    std::string out;
    for (std::size_t i = 0; i < frets.size(); ++i) {
        if (i > 0) out += ' ';
        out += frets[i] ? std::to_string(*frets[i]) : "x";
    }
    return out;
}

std::string CustomChordShapeCodec::formatFingers(const std::vector<int>& fingers) {
    std::string out;
    for (std::size_t i = 0; i < fingers.size(); ++i) {
        if (i > 0) out += ' ';
        out += std::to_string(fingers[i]);
    }
    return out;
}

// Muted and open strings are ignored, so a shape without fretted strings starts at 1. For 5 7 7 6
// 5 5 the highest fret 7 is above 5 and the base is 5; for x 3 2 0 1 0 it is 1.
int CustomChordShapeCodec::baseFretOf(const AbsoluteFrets& frets) {
    std::optional<int> lowest, highest;
    for (const auto& fret : frets) {
        if (!fret || *fret <= 0) continue;
        lowest = lowest ? std::min(*lowest, *fret) : *fret;
        highest = highest ? std::max(*highest, *fret) : *fret;
    }
    if (!highest || *highest <= 5) return 1;
    return *lowest;
}

// With base fret 5, fret 7 becomes 3. The base must not lie above the lowest fretted fret, because
// a result of 0 or -1 would read as open or muted.
std::vector<int> CustomChordShapeCodec::relativeFrets(const AbsoluteFrets& frets, int baseFret) {
    std::vector<int> relative;
    relative.reserve(frets.size());
    for (const auto& fret : frets) {
        if (!fret) relative.push_back(-1);
        else if (*fret == 0) relative.push_back(0);
        else relative.push_back(*fret - baseFret + 1);
    }
    return relative;
}

ChordVoicing CustomChordShapeCodec::voicingOf(const AbsoluteFrets& frets, const std::vector<int>& fingers,
                                              std::optional<int> baseFret) {
    const int base = baseFret.value_or(baseFretOf(frets));
    ChordVoicing voicing;
    voicing.frets = relativeFrets(frets, base);
    voicing.fingers = fingers;
    voicing.baseFret = base;
    // Barres are counted from the base fret too. Frets 5 7 7 6 5 5 become 1 3 3 2 1 1, and with
    // fingers 1 3 4 2 1 1 only finger 1 repeats, giving a barre at 1.
    voicing.barres = barresOf(voicing.frets, fingers);
    return voicing;
}

std::vector<int> CustomChordShapeCodec::barresOf(const std::vector<int>& relativeFrets,
                                                 const std::vector<int>& fingers) {
    if (relativeFrets.size() != fingers.size()) return {};
    std::map<int, std::vector<int>> fretsByFinger;
    for (std::size_t i = 0; i < fingers.size(); ++i) {
        if (fingers[i] > 0 && relativeFrets[i] > 0) fretsByFinger[fingers[i]].push_back(relativeFrets[i]);
    }
    std::set<int> barres;
    for (const auto& [finger, frets] : fretsByFinger) {
        // A finger noted on two different frets makes no barre. Two fingers that each bar the same
        // fret give one entry, because the set drops the repeat.
        if (frets.size() >= 2 && std::all_of(frets.begin(), frets.end(), [&](int f) { return f == frets.front(); })) {
            barres.insert(frets.front());
        }
    }
    return {barres.begin(), barres.end()};
}

}  // namespace bramet
