/*
 * Decides whether a line of a plain chord sheet is made of chords and, if so, cuts it into chords
 * and marks with their columns. The line is split at white space and a token is tried as a chord,
 * then as noise, a leading label and a misspelled chord; the first token that fits none starts a
 * remark, which ends the scan. Otherwise the counts of chords and misspelled tokens settle the
 * verdict. Valid UTF-8 is read in place and other input goes through UTF-16; the two scans share
 * the token tests as templates, but their branches are written twice and must stay in step.
 */
#include "features/songs/domain/parsers/chord_line.hpp"

#include <array>
#include <type_traits>

#include "core/text/decode_text_file.hpp"
#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"
#include "features/songs/domain/utils/chords/chord_marks.hpp"
#include "features/songs/domain/utils/chords/chord_regex.hpp"

namespace bramet {

namespace {


// The token tests below look at ASCII characters only, so they read a
// token alike as UTF-8 bytes or UTF-16 units: a character beyond ASCII is
// one or more units that match none of them.
template <typename Char>
using TokenView = std::basic_string_view<Char>;

// "N.C." with either dot left out, in any letter case.
template <typename Char>
bool isNoChordMark(TokenView<Char> s) {
    std::size_t i = 0;
    auto take = [&](char lower) {
        // In ASCII a capital lies 32 below its small letter, so 'n' also takes "N". The cursor
        // moves only on a match, and the bounds test comes first so that a token that is too short
        // simply fails.
        if (i < s.size() && (s[i] == Char(lower) || s[i] == Char(lower - ('a' - 'A')))) {
            ++i;
            return true;
        }
        return false;
    };
    auto dot = [&] {
        if (i < s.size() && s[i] == Char('.')) ++i;
    };
    if (!take('n')) return false;
    dot();
    if (!take('c')) return false;
    dot();
    // Nothing may follow the last optional dot: "nc" and "N.C" end here and pass, "N.C.7" has a
    // character left and fails.
    return i == s.size();
}

// "Ah" to "Gh": a German-looking word, no chord.
template <typename Char>
bool isWordLikeChord(TokenView<Char> s) {
    // The size test keeps longer tokens such as "Ahm" out of this rule. The callers pass the
    // letter-name form, so "LAh" is caught as "Ah".
    return s.size() == 2 && s[0] >= Char('A') && s[0] <= Char('G') && s[1] == Char('h');
}

template <typename Char>
bool isAsciiDigit(Char c) { return c >= Char('0') && c <= Char('9'); }
template <typename Char>
bool isLetterX(Char c) { return c == Char('x') || c == Char('X'); }

// Bars, repeat marks, arrows and the like, in any letter case:
// |+:?  :?|+  -+>?  /+  %  .+  [*=~^,]+  (?x<digits>)?  <digits>x  [x0-9]{4,7}  (<digit>)
template <typename Char>
bool isNoiseMark(TokenView<Char> t) {
    const std::size_t n = t.size();
    if (n == 0) return false;
    // Tests the half-open range [from, to) and is true for an empty one. Hence the n >= 2 guards
    // below: without them a lone ":" or ">" would count as a mark with no bars or dashes.
    auto all = [&](std::size_t from, std::size_t to, auto&& pred) {
        for (std::size_t i = from; i < to; ++i) {
            if (!pred(t[i])) return false;
        }
        return true;
    };
    auto is = [](char wanted) { return [wanted](Char c) { return c == Char(wanted); }; };
    if (all(0, n, is('|')) || all(0, n, is('-')) || all(0, n, is('/')) || all(0, n, is('.'))) return true;
    if (n >= 2 && t[n - 1] == Char(':') && all(0, n - 1, is('|'))) return true;
    if (n >= 2 && t[0] == Char(':') && all(1, n, is('|'))) return true;
    if (n >= 2 && t[n - 1] == Char('>') && all(0, n - 1, is('-'))) return true;
    if (n == 1 && t[0] == Char('%')) return true;
    if (all(0, n, [](Char c) {
            return c == Char('*') || c == Char('=') || c == Char('~') || c == Char('^') || c == Char(',');
        })) {
        return true;
    }
    {
        // The parentheses are optional one by one, so "x2", "(x2" and "x2)" pass like "(x2)".
        std::size_t i = t[0] == Char('(') ? 1 : 0;
        if (i < n && isLetterX(t[i])) {
            // Steps over the x and remembers where the digits begin; i > digits then asks for at
            // least one. In "(x2)" the digits start at 2, the scan stops at 3, and the closing
            // parenthesis is the last character.
            const std::size_t digits = ++i;
            while (i < n && isAsciiDigit(t[i])) ++i;
            if (i > digits && (i == n || (i + 1 == n && t[i] == Char(')')))) return true;
        }
    }
    if (n >= 2 && isLetterX(t[n - 1]) && all(0, n - 1, isAsciiDigit<Char>)) return true;
    // Fret strings such as "x02210". The length limits keep short numbers out, so "12" is no noise
    // while "1234" is.
    if (n >= 4 && n <= 7 && all(0, n, [](Char c) { return isAsciiDigit(c) || isLetterX(c); })) return true;
    return n == 3 && t[0] == Char('(') && isAsciiDigit(t[1]) && t[2] == Char(')');
}

// A chord-like token with a digit that is no chord ("E5th", "SOL7b"): a
// root, then no white space or parenthesis, and a digit somewhere after it.
// A token holds no white space, so only the parentheses can stop it.
template <typename Char>
bool isMisspelledChord(TokenView<Char> t) {
    auto restQualifies = [&](std::size_t from) {
        bool digit = false;
        for (std::size_t i = from; i < t.size(); ++i) {
            if (t[i] == Char('(') || t[i] == Char(')')) return false;
            // Only a UTF-16 unit can be tested for white space by itself; a single byte may be
            // just a part of a character.
            if constexpr (std::is_same_v<Char, char16_t>) {
                if (text::isEcmaScriptSpace(t[i])) return false;
            }
            digit = digit || isAsciiDigit(t[i]);
        }
        return digit;
    };
    static constexpr std::string_view kRoots[] = {"SOL", "DO", "RE", "MI", "FA", "LA", "SI"};
    for (std::string_view root : kRoots) {
        if (t.size() < root.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < root.size() && same; ++k) same = t[k] == Char(root[k]);
        if (same && restQualifies(root.size())) return true;
    }
    // A Latin name whose rest does not qualify still gets here. "E5th" passes with E as the root
    // and the 5 in its rest, "Em" fails for want of a digit.
    return !t.empty() && t[0] >= Char('A') && t[0] <= Char('G') && restQualifies(1);
}

// "Intro:", "Verse2:": a leading label of a chord line.
template <typename Char>
bool isLineLabel(TokenView<Char> t) {
    auto letter = [](Char c) { return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z')); };
    if (t.size() < 2 || !letter(t[0]) || t.back() != Char(':')) return false;
    // Stops before the colon, which was tested above. One letter and the colon are enough, as in
    // "A:".
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        if (!letter(t[i]) && !isAsciiDigit(t[i])) return false;
    }
    return true;
}

template <typename Char>
bool isDigits(TokenView<Char> s) {
    // An empty piece must not pass as digits: in toAnglo the end of "C/" would otherwise join the
    // chord instead of failing as a bass without a root.
    if (s.empty()) return false;
    for (Char c : s) {
        if (!isAsciiDigit(c)) return false;
    }
    return true;
}

struct LatinRoot {
    std::string_view name;
    char letter;
};

// Only upper-case Latin names convert: mixed-case "Re" or "La" are as likely
// to be lyrics as chords. SOL comes first so it is not read as SO-something.
constexpr std::array<LatinRoot, 7> kLatinRoots{{
    {"SOL", 'G'}, {"DO", 'C'}, {"RE", 'D'}, {"MI", 'E'},
    {"FA", 'F'}, {"LA", 'A'}, {"SI", 'B'},
}};

// `rest` is a view into the part that was split, so it must not outlive that text.
template <typename Char>
struct RootSplit {
    Char letter;
    TokenView<Char> rest;
};

// The Latin names go before the single letters because DO and FA begin with letters that are roots
// themselves: "DOm" has to give C with rest "m", not D with rest "Om".
template <typename Char>
std::optional<RootSplit<Char>> rootOf(TokenView<Char> part) {
    for (const auto& root : kLatinRoots) {
        if (part.size() < root.name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < root.name.size() && same; ++k) same = part[k] == Char(root.name[k]);
        if (same) return RootSplit<Char>{Char(root.letter), part.substr(root.name.size())};
    }
    if (!part.empty() && part[0] >= Char('A') && part[0] <= Char('G')) {
        return RootSplit<Char>{part[0], part.substr(1)};
    }
    return std::nullopt;
}

// The chord with a letter-name root and bass; none when a part has no root.
// A digits-only part after "/" belongs to the chord ("6/9", "7/9"). Three
// parts or more are no chord, and a part once counted stays counted.
template <typename Char>
std::optional<std::basic_string<Char>> toAnglo(TokenView<Char> chord) {
    // `parts` holds the chord and its bass, `start` is where the current piece begins, and
    // `partStart` is where the part counted last begins.
    std::array<TokenView<Char>, 2> parts;
    std::size_t count = 0;
    std::size_t start = 0;
    std::size_t partStart = 0;
    while (true) {
        const std::size_t slash = chord.find(Char('/'), start);
        const TokenView<Char> piece =
            chord.substr(start, slash == TokenView<Char>::npos ? TokenView<Char>::npos : slash - start);
        // Digits at the very start have no part to join, so they are counted as one and fail later
        // for lack of a root. The first piece is therefore always counted, and parts[0] is always
        // set after the loop.
        if (isDigits(piece) && count > 0) {
            // Cuts the part anew from its start so that the slash stays in it. For "C6/9" the
            // second piece starts at 3 and has size 1, so the part becomes the four characters
            // from 0.
            parts[count - 1] = chord.substr(partStart, start + piece.size() - partStart);
        } else {
            if (count == parts.size()) return std::nullopt;
            partStart = start;
            parts[count++] = piece;
        }
        if (slash == TokenView<Char>::npos) break;
        start = slash + 1;
    }
    const auto root = rootOf(parts[0]);
    if (!root) return std::nullopt;
    std::basic_string<Char> out(1, root->letter);
    out.append(root->rest);
    if (count == 2) {
        const auto bass = rootOf(parts[1]);
        if (!bass) return std::nullopt;
        // A bass is a bare note with at most one accidental: "DO/MIb" becomes "C/Eb", while "C/Em"
        // is no chord.
        if (bass->rest.size() > 1 ||
            (bass->rest.size() == 1 && bass->rest[0] != Char('#') && bass->rest[0] != Char('b'))) {
            return std::nullopt;
        }
        out.push_back(Char('/'));
        out.push_back(bass->letter);
        out.append(bass->rest);
    }
    return out;
}

template <typename Char>
std::size_t leadingRun(TokenView<Char> s, Char c) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == c) ++n;
    return n;
}

bool isSpace(char16_t c) {
    return text::isEcmaScriptSpace(c);
}

// The white space of a chord line at `i` of its UTF-8 text: its byte
// length, 0 when none. Every such character is one UTF-16 unit.
std::size_t chordLineSpaceAt(std::string_view line, std::size_t i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) ? 1 : 0;
    std::size_t next = i;
    // decodeUtf8 moves `next` past the character while the condition is evaluated, so the
    // difference is its byte length: 2 for a no-break space. `i` must stand on the first byte of a
    // character.
    return text::isEcmaScriptSpace(text::decodeUtf8(line, next)) ? next - i : 0;
}

// The byte length and UTF-16 length of the character at `i`.
std::size_t chordLineCharAt(std::string_view line, std::size_t i, std::size_t& units) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) {
        units = 1;
        return 1;
    }
    std::size_t next = i;
    // Characters from U+10000 on take a surrogate pair in UTF-16. An "é" is two bytes but one
    // unit, which is why bytes and columns are counted apart.
    units = text::decodeUtf8(line, next) >= 0x10000 ? 2 : 1;
    return next - i;
}

// A chord token of valid UTF-8 as views of it, and its letter-name form.
struct ChordTokenViews {
    std::string_view leadingBars;
    std::string_view before;
    std::string_view chord;
    std::string_view after;
    std::string_view trailingBars;
    // Owned, unlike the views above, because the converted root need not occur in the token: "DOm"
    // gives "Cm".
    std::string letterChord;
};

// chordOf on valid UTF-8: the marks, root and bass read straight from the
// bytes, nothing copied but the letter-name form.
std::optional<ChordTokenViews> chordViewsOf(std::string_view token) {
    const std::size_t lead = leadingRun(token, '|');
    std::string_view core = token.substr(lead);
    // Counted on what the leading run left over, so the bars of "||" are not taken twice.
    std::size_t trail = 0;
    while (trail < core.size() && core[core.size() - 1 - trail] == '|') ++trail;
    core = core.substr(0, core.size() - trail);
    // A token of bars alone is no chord; the callers then find it to be noise.
    if (core.empty()) return std::nullopt;

    const ChordMarkViews marks = ChordMarks::splitViews(core);
    if (marks.bare.empty()) return std::nullopt;

    ChordTokenViews out{token.substr(0, lead), marks.opening, marks.bare, marks.closing,
                        token.substr(token.size() - trail), {}};
    // Has to come before toAnglo, which knows no root N. The letter form is always spelled "N.C.",
    // while `chord` keeps what was written.
    if (isNoChordMark(marks.bare)) {
        out.letterChord = "N.C.";
        return out;
    }
    auto anglo = toAnglo(marks.bare);
    if (!anglo) return std::nullopt;
    // Testing the converted form lets one chord grammar serve both spellings: "SOL7/SI" is judged
    // as "G7/B".
    if (!ChordRegex::isStrictChord(std::string_view(*anglo))) return std::nullopt;
    if (isWordLikeChord(std::string_view(*anglo))) return std::nullopt;
    out.letterChord = std::move(*anglo);
    return out;
}

std::optional<ChordToken> chordOfValidUtf8(std::string_view token) {
    auto views = chordViewsOf(token);
    if (!views) return std::nullopt;
    // The order is that of ChordToken, with letterChord in fourth place, whereas ChordTokenViews
    // holds it last. All six are strings, so a swap would still compile.
    return ChordToken{
        std::string(views->leadingBars), std::string(views->before), std::string(views->chord),
        std::move(views->letterChord),   std::string(views->after),  std::string(views->trailingBars),
    };
}

bool isNoiseUtf8(std::string_view token) {
    if (isNoiseMark(token)) return true;
    // One pair of square brackets is looked through, and only one: "[x2]" is noise, "[[x2]]" is
    // not.
    return token.size() > 2 && token.front() == '[' && token.back() == ']' &&
           isNoiseMark(token.substr(1, token.size() - 2));
}

}  // namespace

// Tokens are views of the line, columns counted in UTF-16 units as they go.
std::optional<std::vector<ChordLinePiece>> ChordLine::piecesOfValidUtf8(std::string_view line) {
    std::vector<ChordLinePiece> out;
    out.reserve(8);
    int chords = 0;
    int misspelled = 0;
    bool first = true;
    std::size_t i = 0;
    std::size_t column = 0;
    while (true) {
        while (i < line.size()) {
            const std::size_t n = chordLineSpaceAt(line, i);
            if (n == 0) break;
            i += n;
            ++column;
        }
        if (i >= line.size()) break;
        const std::size_t start = i;
        const std::size_t startColumn = column;
        while (i < line.size() && chordLineSpaceAt(line, i) == 0) {
            std::size_t units = 0;
            i += chordLineCharAt(line, i, units);
            column += units;
        }
        const std::string_view token = line.substr(start, i - start);
        const int at = static_cast<int>(startColumn);
        const bool isFirst = first;
        first = false;

        // The order of the tests matters. A first token "Chorus2:" also looks like a misspelled
        // chord, a C with a digit after it, and would count against the line if the label test did
        // not come first.
        if (const auto chord = chordViewsOf(token)) {
            // ChordToken::piecesAt, written straight into the line's pieces.
            const int length = static_cast<int>(column - startColumn);
            // Bars are ASCII, so their byte count is also their width in columns.
            const int leading = static_cast<int>(chord->leadingBars.size());
            const int trailing = static_cast<int>(chord->trailingBars.size());
            if (leading != 0) out.emplace_back(MarkPiece{at, std::string(chord->leadingBars), false, false});
            // The reference holds only until the vector grows again, so the piece must be filled
            // before the trailing bars are appended.
            auto& piece = std::get<ChordPiece>(out.emplace_back(std::in_place_type<ChordPiece>));
            // The column is that of the opening mark when there is one, not of the chord letter.
            // For "|Am|" at column 4 the pieces stand at 4, 5 and 4 + 4 - 1 = 7.
            piece.column = at + leading;
            piece.before.assign(chord->before);
            piece.chord.assign(chord->chord);
            piece.after.assign(chord->after);
            if (trailing != 0) {
                out.emplace_back(MarkPiece{at + length - trailing, std::string(chord->trailingBars), false, false});
            }
            ++chords;
        } else if (isNoiseUtf8(token)) {
            out.emplace_back(MarkPiece{at, std::string(token), false, false});
        } else if (isFirst && isLineLabel(token)) {
            out.emplace_back(MarkPiece{at, std::string(token), true, false});
        } else if (isMisspelledChord(token)) {
            out.emplace_back(MarkPiece{at, std::string(token), false, true});
            ++misspelled;
        } else {
            const std::string_view remark = text::trimRightView(line.substr(start));
            // After one chord a remark in parentheses is enough, as in "Am (play twice)", but it
            // must close at the end of the line, however many chords came before. Without the
            // parenthesis two chords are needed: "Am G slowly" passes, "Am slowly" does not.
            if (chords >= 1 && token.front() == '(') {
                if (remark.empty() || remark.back() != ')') return std::nullopt;
            } else if (chords < 2) {
                return std::nullopt;
            }
            out.emplace_back(MarkPiece{at, std::string(remark), false, false});
            // Leaves without weighing the misspelled tokens: "Am G E5th E5th slowly" is a chord
            // line, though the same line without its last word fails the test below.
            return out;
        }
    }
    // Marks alone make no chord line, and neither does an empty or blank line.
    if (chords == 0) return std::nullopt;
    // Misspelled tokens are tolerated only beside at least two chords, and they must be fewer than
    // the chords: "Am G E5th" passes, "Am E5th" does not.
    if (misspelled == 0 || (chords >= 2 && misspelled < chords)) return out;
    return std::nullopt;
}

// Relies on every alternative of ChordLinePiece having a `column`, as the toString below relies on
// each having its own toString().
int columnOf(const ChordLinePiece& piece) {
    return std::visit([](const auto& p) { return p.column; }, piece);
}

std::string toString(const ChordLinePiece& piece) {
    return std::visit([](const auto& p) { return p.toString(); }, piece);
}

std::string ChordPiece::toString() const {
    return RecordText("ChordPiece").field("column", column).field("before", before).field("chord", chord)
        .field("after", after).str();
}

std::string MarkPiece::toString() const {
    return RecordText("MarkPiece").field("column", column).field("text", text).field("isLabel", isLabel)
        .field("isMisspelled", isMisspelled).str();
}

std::string ChordToken::toString() const {
    return RecordText("ChordToken").field("leadingBars", leadingBars).field("before", before).field("chord", chord)
        .field("letterChord", letterChord).field("after", after).field("trailingBars", trailingBars).str();
}

// The caller gives `length` in UTF-16 units because the fields hold UTF-8, whose byte count can
// differ. It serves only to place the trailing bars, counted back from the token's end.
std::vector<ChordLinePiece> ChordToken::piecesAt(int column, int length) const {
    std::vector<ChordLinePiece> out;
    if (!leadingBars.empty()) out.emplace_back(MarkPiece{column, leadingBars, false, false});
    out.emplace_back(ChordPiece{column + static_cast<int>(leadingBars.size()), before, chord, after});
    if (!trailingBars.empty()) {
        out.emplace_back(MarkPiece{column + length - static_cast<int>(trailingBars.size()), trailingBars, false, false});
    }
    return out;
}

std::optional<ChordToken> ChordLine::chordOf(std::string_view token) {
    // Broken bytes read as U+FFFD, as on the UTF-16 form.
    if (!text::isValidUtf8(token)) return chordOf(std::u16string_view(text::toUtf16(token)));
    return chordOfValidUtf8(token);
}

std::optional<ChordToken> ChordLine::chordOf(std::u16string_view token) {
    // Bars are stripped as plain runs of "|": "||:Am" keeps ":Am" as its core.
    const std::size_t lead = leadingRun(token, u'|');
    std::u16string_view core = token.substr(lead);
    std::size_t trail = 0;
    while (trail < core.size() && core[core.size() - 1 - trail] == u'|') ++trail;
    core = core.substr(0, core.size() - trail);
    if (core.empty()) return std::nullopt;

    // The marks are split on UTF-8 text, so the core is converted for that and the bare chord is
    // converted back for the root tests. The steps mirror chordViewsOf; a rule changed in only one
    // of them would make a token's verdict depend on its encoding.
    const ChordMarkSplit marks = ChordMarks::split(text::toUtf8(core));
    if (marks.bare.empty()) return std::nullopt;
    const std::u16string bare = text::toUtf16(marks.bare);

    std::u16string letter;
    if (isNoChordMark(std::u16string_view(bare))) {
        letter = u"N.C.";
    } else {
        auto anglo = toAnglo(std::u16string_view(bare));
        if (!anglo) return std::nullopt;
        if (!ChordRegex::isStrictChord(std::u16string_view(*anglo))) return std::nullopt;
        if (isWordLikeChord(std::u16string_view(*anglo))) return std::nullopt;
        letter = std::move(*anglo);
    }
    // Only "|" was stripped from the ends, so the two counts are enough to rebuild the bars.
    return ChordToken{
        std::string(static_cast<std::size_t>(lead), '|'),
        marks.opening,
        marks.bare,
        text::toUtf8(letter),
        marks.closing,
        std::string(trail, '|'),
    };
}

bool ChordLine::isNoise(std::string_view token) {
    // Only ASCII characters decide, so broken bytes need no reading.
    return isNoiseUtf8(token);
}

bool ChordLine::isNoise(std::u16string_view token) {
    if (isNoiseMark(token)) return true;
    return token.size() > 2 && token.front() == u'[' && token.back() == u']' &&
           isNoiseMark(token.substr(1, token.size() - 2));
}

// Does the whole work of pieces() and drops the result, so a caller that also needs the pieces
// should ask for them directly.
bool ChordLine::isChordLine(std::string_view line) {
    return pieces(line).has_value();
}

bool ChordLine::isChordLine(std::u16string_view line) {
    return pieces(line).has_value();
}

std::optional<std::vector<ChordLinePiece>> ChordLine::pieces(std::string_view line) {
    // The converted text is a temporary that lives until the call returns, which is enough because
    // the pieces own their strings.
    if (!text::isValidUtf8(line)) return pieces(std::u16string_view(text::toUtf16(line)));
    return piecesOfValidUtf8(line);
}

std::optional<std::vector<ChordLinePiece>> ChordLine::pieces(std::u16string_view line) {
    std::vector<ChordLinePiece> out;
    int chords = 0;
    int misspelled = 0;
    bool first = true;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isSpace(line[i])) ++i;
        if (i >= line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        const std::u16string_view token = line.substr(start, i - start);
        // In UTF-16 the index is the column already, so no separate count is kept as in
        // piecesOfValidUtf8.
        const int column = static_cast<int>(start);
        const bool isFirst = first;
        first = false;

        if (auto chord = chordOf(token)) {
            for (auto& piece : chord->piecesAt(column, static_cast<int>(token.size()))) out.push_back(std::move(piece));
            ++chords;
        } else if (isNoise(token)) {
            out.emplace_back(MarkPiece{column, text::toUtf8(token), false, false});
        } else if (isFirst && isLineLabel(token)) {
            out.emplace_back(MarkPiece{column, text::toUtf8(token), true, false});
        } else if (isMisspelledChord(token)) {
            out.emplace_back(MarkPiece{column, text::toUtf8(token), false, true});
            ++misspelled;
        } else {
            // The trailing remark: the rest of the line, weighed without the
            // misspelled count.
            const std::u16string_view remark = text::trimRight(line.substr(start));
            // The same conditions as in piecesOfValidUtf8, and so are the two closing tests below;
            // the limits have to change together.
            if (chords >= 1 && token.front() == u'(') {
                if (remark.empty() || remark.back() != u')') return std::nullopt;
            } else if (chords < 2) {
                return std::nullopt;
            }
            out.emplace_back(MarkPiece{column, text::toUtf8(remark), false, false});
            return out;
        }
    }
    if (chords == 0) return std::nullopt;
    if (misspelled == 0 || (chords >= 2 && misspelled < chords)) return out;
    return std::nullopt;
}

}  // namespace bramet
