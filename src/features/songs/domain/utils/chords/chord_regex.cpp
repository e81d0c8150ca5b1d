/*
 * Defines the chord-symbol grammar once as pattern text and a second time as a hand-written scan
 * that answers only yes or no. Both patterns are built from the same body and differ in how they
 * are anchored. isStrictChord sends ASCII symbols to the scan and others to the strict pattern, so
 * a change to the grammar has to be made in the body and in the scan's tables alike, or the two
 * will disagree.
 */
#include "features/songs/domain/utils/chords/chord_regex.hpp"

#include <array>
#include <string>

namespace bramet {

// Each line is one capture group, and readers fetch them by number, so a new group inside must be
// non-capturing. The order of alternatives decides the split: Cdim7 gives "dim" and "7".
#define BRAMET_CHORD_BODY                                                                                  \
    R"(((?:[A-G]|(?:Do|Re|Mi|Fa|Sol|La|Si)|N\.?C\.?)(?:#|b)?))"                                           \
    R"((m|min|mi|\-|dim|dim7|aug|\+|sus|sus2|sus4|add[249]|add11|add13|5|h)?)"                            \
    R"((maj7|maj9|maj11|maj13|M7|7M|\^7|\^9|6/9|69|7/4|7/9|7\+|6\+|[2345679]|11|13)?)"                    \
    R"(((?:sus2|sus4|sus|add(?:2|4|6|9|11|13))|\((?:sus2|sus4|sus|add(?:2|4|6|9|11|13))\))?)"             \
    R"(((?:\(?[b#\-\+](?:5|9|11|13)\)?|alt)*))"                                                           \
    R"((?:/((?:[A-G]|(?:Do|Re|Mi|Fa|Sol|La|Si))(?:#|b)?))?)"

// Set at compile time, so a pattern first used during static initialisation finds its text in
// place.
constinit const std::string_view ChordRegex::strictSource = "^" BRAMET_CHORD_BODY "$";
// The lookahead tests the next character without taking it, and it keeps the "Am" of "Amen" from
// counting as a chord.
constinit const std::string_view ChordRegex::visualSource = R"(\b)" BRAMET_CHORD_BODY R"((?=\s|$|\]|\)))";

#undef BRAMET_CHORD_BODY

const text::Regex& ChordRegex::strictPattern() {
    static const text::Regex pattern(strictSource, text::RegexOption::caseInsensitive);
    return pattern;
}

const text::Regex& ChordRegex::visualPattern() {
    static const text::Regex pattern(visualSource, text::RegexOption::caseInsensitive);
    return pattern;
}

namespace {

// The strict grammar over ASCII text, letter case ignored, tried the way a
// backtracking match tries it: every way each optional part can match at a
// position is followed until one reaches the end of the symbol.
class StrictChordScan {
public:
    // Keeps a view, so the symbol's text must outlive the scan.
    explicit StrictChordScan(std::string_view s) : _s(s) {}

    bool matches() const {
        bool found = false;
        // Once one reading has succeeded, the short circuit skips the work for the remaining ends.
        // An empty symbol has no root and does not match.
        roots(0, [&](std::size_t end) { found = found || accidental(end); });
        return found;
    }

private:
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

    bool at(std::size_t pos, std::string_view literal) const {
        // `pos` must not lie past the end, as the unsigned subtraction would wrap. The callers
        // keep to this by stepping only over characters they have matched.
        if (_s.size() - pos < literal.size()) return false;
        for (std::size_t i = 0; i < literal.size(); ++i) {
            if (lower(_s[pos + i]) != lower(literal[i])) return false;
        }
        return true;
    }
    bool charIn(std::size_t pos, std::string_view set) const {
        // Only the symbol's character is folded, so letters in `set` must be lower case.
        return pos < _s.size() && set.find(lower(_s[pos])) != std::string_view::npos;
    }

    static constexpr std::array<std::string_view, 7> kLatin{"do", "re", "mi", "fa", "sol", "la", "si"};

    // Letter or Latin name (no accidental): every end it can reach.
    template <typename Fn>
    void notes(std::size_t pos, Fn&& each) const {
        // Both readings are reported where both fit: for "Fa" the end after F and the end after
        // the whole syllable. Fadd9 succeeds through the first.
        if (charIn(pos, "abcdefg")) each(pos + 1);
        for (auto name : kLatin) {
            if (at(pos, name)) each(pos + name.size());
        }
    }
    template <typename Fn>
    void roots(std::size_t pos, Fn&& each) const {
        notes(pos, each);
        // N\.?C\.?
        if (!charIn(pos, "n")) return;
        // The C follows the N directly or after one point; the last point is optional too, so both
        // ends are tried.
        for (std::size_t c : {pos + 1, pos + 2}) {
            if (c == pos + 2 && !charIn(pos + 1, ".")) continue;
            if (!charIn(c, "c")) continue;
            each(c + 1);
            if (charIn(c + 1, ".")) each(c + 2);
        }
    }
    bool accidental(std::size_t pos) const {
        // The accidental is optional, and a "b" after the root may instead start an alteration, so
        // both ways are followed.
        return variation(pos) || (charIn(pos, "#b") && variation(pos + 1));
    }

    // Order is of no account in these tables, unlike in the pattern, because every entry is tried
    // and no split is recorded.
    static constexpr std::array<std::string_view, 18> kVariations{
        "m", "min", "mi", "-", "dim", "dim7", "aug", "+", "sus", "sus2", "sus4", "add2", "add4", "add9",
        "add11", "add13", "5", "h"};
    bool variation(std::size_t pos) const {
        if (extension(pos)) return true;
        for (auto v : kVariations) {
            if (at(pos, v) && extension(pos + v.size())) return true;
        }
        return false;
    }

    // One spelling serves both letter cases: "m7" covers M7 and "7m" covers 7M.
    static constexpr std::array<std::string_view, 23> kExtensions{
        "maj7", "maj9", "maj11", "maj13", "m7", "7m", "^7", "^9", "6/9", "69", "7/4", "7/9",
        "7+", "6+", "2", "3", "4", "5", "6", "7", "9", "11", "13"};
    bool extension(std::size_t pos) const {
        if (added(pos)) return true;
        for (auto e : kExtensions) {
            if (at(pos, e) && added(pos + e.size())) return true;
        }
        return false;
    }

    static constexpr std::array<std::string_view, 9> kAdded{"sus2", "sus4", "sus", "add2", "add4", "add6",
                                                             "add9", "add11", "add13"};
    bool added(std::size_t pos) const {
        if (alterations(pos)) return true;
        for (auto a : kAdded) {
            if (at(pos, a) && alterations(pos + a.size())) return true;
            // For "(sus4)" the closing parenthesis is at pos + 5 and the scan goes on at pos + 6.
            // Here both parentheses are required.
            if (charIn(pos, "(") && at(pos + 1, a) && charIn(pos + 1 + a.size(), ")") &&
                alterations(pos + a.size() + 2)) {
                return true;
            }
        }
        return false;
    }

    // (?:\(?[b#\-\+](?:5|9|11|13)\)?|alt)* and then the bass.
    bool alterations(std::size_t pos) const {
        // Ending the repetition is tried first; otherwise each further call has consumed at least
        // two characters, so the recursion ends.
        if (bass(pos)) return true;
        if (at(pos, "alt") && alterations(pos + 3)) return true;
        // The parentheses of an alteration are optional independently of each other, which lets
        // C7(b9#11) match as "(b9" and "#11)".
        for (std::size_t sign : {pos, pos + 1}) {
            if (sign == pos + 1 && !charIn(pos, "(")) continue;
            if (!charIn(sign, "b#-+")) continue;
            for (std::string_view n : {"5", "9", "11", "13"}) {
                if (!at(sign + 1, n)) continue;
                const std::size_t end = sign + 1 + n.size();
                if (alterations(end)) return true;
                if (charIn(end, ")") && alterations(end + 1)) return true;
            }
        }
        return false;
    }

    bool bass(std::size_t pos) const {
        if (pos == _s.size()) return true;
        if (!charIn(pos, "/")) return false;
        bool found = false;
        notes(pos + 1, [&](std::size_t end) {
            // The note, with at most one accidental, must use up the symbol: in C/Bb the B ends at
            // 3 and the "b" fills the last place.
            found = found || end == _s.size() || (end + 1 == _s.size() && charIn(end, "#b"));
        });
        return found;
    }

    std::string_view _s;
};

bool chordRegexIsAscii(std::string_view s) {
    for (char c : s) {
        // A plain char may be signed, which would make these bytes negative and the comparison
        // false.
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

bool ChordRegex::isStrictChord(std::string_view symbol) {
    if (!chordRegexIsAscii(symbol)) return strictPattern().test(symbol);
    return StrictChordScan(symbol).matches();
}

bool ChordRegex::isStrictChord(std::u16string_view symbol) {
    std::string ascii;
    ascii.reserve(symbol.size());
    for (char16_t c : symbol) {
        // One such character hands the whole symbol to the pattern. Below this limit the narrowing
        // cast loses nothing.
        if (c >= 0x80) return strictPattern().test(symbol);
        ascii.push_back(static_cast<char>(c));
    }
    return StrictChordScan(ascii).matches();
}

}  // namespace bramet
