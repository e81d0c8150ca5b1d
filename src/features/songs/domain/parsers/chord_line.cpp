#include "features/songs/domain/parsers/chord_line.hpp"

#include <array>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"
#include "features/songs/domain/utils/chords/chord_marks.hpp"
#include "features/songs/domain/utils/chords/chord_regex.hpp"

namespace bramet {

namespace {


// "N.C." with either dot left out, in any letter case.
bool isNoChordMark(std::u16string_view s) {
    std::size_t i = 0;
    auto take = [&](char16_t lower) {
        if (i < s.size() && (s[i] == lower || s[i] == lower - (u'a' - u'A'))) {
            ++i;
            return true;
        }
        return false;
    };
    auto dot = [&] {
        if (i < s.size() && s[i] == u'.') ++i;
    };
    if (!take(u'n')) return false;
    dot();
    if (!take(u'c')) return false;
    dot();
    return i == s.size();
}

// "Ah" to "Gh": a German-looking word, no chord.
bool isWordLikeChord(std::u16string_view s) {
    return s.size() == 2 && s[0] >= u'A' && s[0] <= u'G' && s[1] == u'h';
}

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isLetterX(char16_t c) { return c == u'x' || c == u'X'; }

// Bars, repeat marks, arrows and the like, in any letter case:
// |+:?  :?|+  -+>?  /+  %  .+  [*=~^,]+  (?x<digits>)?  <digits>x  [x0-9]{4,7}  (<digit>)
bool isNoiseMark(std::u16string_view t) {
    const std::size_t n = t.size();
    if (n == 0) return false;
    auto all = [&](std::size_t from, std::size_t to, auto&& pred) {
        for (std::size_t i = from; i < to; ++i) {
            if (!pred(t[i])) return false;
        }
        return true;
    };
    auto is = [](char16_t wanted) { return [wanted](char16_t c) { return c == wanted; }; };
    if (all(0, n, is(u'|')) || all(0, n, is(u'-')) || all(0, n, is(u'/')) || all(0, n, is(u'.'))) return true;
    if (n >= 2 && t[n - 1] == u':' && all(0, n - 1, is(u'|'))) return true;
    if (n >= 2 && t[0] == u':' && all(1, n, is(u'|'))) return true;
    if (n >= 2 && t[n - 1] == u'>' && all(0, n - 1, is(u'-'))) return true;
    if (n == 1 && t[0] == u'%') return true;
    if (all(0, n, [](char16_t c) { return std::u16string_view(u"*=~^,").find(c) != std::u16string_view::npos; })) {
        return true;
    }
    {
        std::size_t i = t[0] == u'(' ? 1 : 0;
        if (i < n && isLetterX(t[i])) {
            const std::size_t digits = ++i;
            while (i < n && isAsciiDigit(t[i])) ++i;
            if (i > digits && (i == n || (i + 1 == n && t[i] == u')'))) return true;
        }
    }
    if (n >= 2 && isLetterX(t[n - 1]) && all(0, n - 1, isAsciiDigit)) return true;
    if (n >= 4 && n <= 7 && all(0, n, [](char16_t c) { return isAsciiDigit(c) || isLetterX(c); })) return true;
    return n == 3 && t[0] == u'(' && isAsciiDigit(t[1]) && t[2] == u')';
}

// A chord-like token with a digit that is no chord ("E5th", "SOL7b"): a
// root, then no white space or parenthesis, and a digit somewhere after it.
bool isMisspelledChord(std::u16string_view t) {
    auto restQualifies = [&](std::size_t from) {
        bool digit = false;
        for (std::size_t i = from; i < t.size(); ++i) {
            if (t[i] == u'(' || t[i] == u')' || text::isEcmaScriptSpace(t[i])) return false;
            digit = digit || isAsciiDigit(t[i]);
        }
        return digit;
    };
    for (std::u16string_view root : {u"SOL", u"DO", u"RE", u"MI", u"FA", u"LA", u"SI"}) {
        if (t.starts_with(root) && restQualifies(root.size())) return true;
    }
    return !t.empty() && t[0] >= u'A' && t[0] <= u'G' && restQualifies(1);
}

// "Intro:", "Verse2:": a leading label of a chord line.
bool isLineLabel(std::u16string_view t) {
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (t.size() < 2 || !letter(t[0]) || t.back() != u':') return false;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        if (!letter(t[i]) && !isAsciiDigit(t[i])) return false;
    }
    return true;
}

bool isDigits(std::u16string_view s) {
    if (s.empty()) return false;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

struct LatinRoot {
    std::u16string_view name;
    char16_t letter;
};

// Only upper-case Latin names convert: mixed-case "Re" or "La" are as likely
// to be lyrics as chords. SOL comes first so it is not read as SO-something.
constexpr std::array<LatinRoot, 7> kLatinRoots{{
    {u"SOL", u'G'}, {u"DO", u'C'}, {u"RE", u'D'}, {u"MI", u'E'},
    {u"FA", u'F'}, {u"LA", u'A'}, {u"SI", u'B'},
}};

struct RootSplit {
    char16_t letter;
    std::u16string_view rest;
};

std::optional<RootSplit> rootOf(std::u16string_view part) {
    for (const auto& root : kLatinRoots) {
        if (part.starts_with(root.name)) return RootSplit{root.letter, part.substr(root.name.size())};
    }
    if (!part.empty() && part[0] >= u'A' && part[0] <= u'G') return RootSplit{part[0], part.substr(1)};
    return std::nullopt;
}

// The chord with a letter-name root and bass; none when a part has no root.
// A digits-only part after "/" belongs to the chord ("6/9", "7/9").
std::optional<std::u16string> toAnglo(std::u16string_view chord) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    std::size_t partStart = 0;
    while (true) {
        const std::size_t slash = chord.find(u'/', start);
        const std::u16string_view piece =
            chord.substr(start, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - start);
        if (isDigits(piece) && !parts.empty()) {
            parts.back() = chord.substr(partStart, start + piece.size() - partStart);
        } else {
            partStart = start;
            parts.push_back(piece);
        }
        if (slash == std::u16string_view::npos) break;
        start = slash + 1;
    }
    if (parts.size() >= 3) return std::nullopt;
    const auto root = rootOf(parts[0]);
    if (!root) return std::nullopt;
    std::u16string out(1, root->letter);
    out.append(root->rest);
    if (parts.size() == 2) {
        const auto bass = rootOf(parts[1]);
        if (!bass) return std::nullopt;
        if (bass->rest.size() > 1 || (bass->rest.size() == 1 && bass->rest[0] != u'#' && bass->rest[0] != u'b')) {
            return std::nullopt;
        }
        out.push_back(u'/');
        out.push_back(bass->letter);
        out.append(bass->rest);
    }
    return out;
}

std::size_t leadingRun(std::u16string_view s, char16_t c) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == c) ++n;
    return n;
}

bool isSpace(char16_t c) {
    return text::isEcmaScriptSpace(c);
}

}  // namespace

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
    return chordOf(std::u16string_view(text::toUtf16(token)));
}

std::optional<ChordToken> ChordLine::chordOf(std::u16string_view token) {
    // Bars are stripped as plain runs of "|": "||:Am" keeps ":Am" as its core.
    const std::size_t lead = leadingRun(token, u'|');
    std::u16string_view core = token.substr(lead);
    std::size_t trail = 0;
    while (trail < core.size() && core[core.size() - 1 - trail] == u'|') ++trail;
    core = core.substr(0, core.size() - trail);
    if (core.empty()) return std::nullopt;

    const ChordMarkSplit marks = ChordMarks::split(text::toUtf8(core));
    if (marks.bare.empty()) return std::nullopt;
    const std::u16string bare = text::toUtf16(marks.bare);

    std::u16string letter;
    if (isNoChordMark(bare)) {
        letter = u"N.C.";
    } else {
        auto anglo = toAnglo(bare);
        if (!anglo) return std::nullopt;
        if (!ChordRegex::isStrictChord(std::u16string_view(*anglo))) return std::nullopt;
        if (isWordLikeChord(*anglo)) return std::nullopt;
        letter = std::move(*anglo);
    }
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
    return isNoise(std::u16string_view(text::toUtf16(token)));
}

bool ChordLine::isNoise(std::u16string_view token) {
    if (isNoiseMark(token)) return true;
    return token.size() > 2 && token.front() == u'[' && token.back() == u']' &&
           isNoiseMark(token.substr(1, token.size() - 2));
}

bool ChordLine::isChordLine(std::string_view line) {
    return pieces(line).has_value();
}

bool ChordLine::isChordLine(std::u16string_view line) {
    return pieces(line).has_value();
}

std::optional<std::vector<ChordLinePiece>> ChordLine::pieces(std::string_view line) {
    return pieces(std::u16string_view(text::toUtf16(line)));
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
