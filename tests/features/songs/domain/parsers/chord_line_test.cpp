/*
 * Pins down when a line of plain text counts as a line of chords, and how such a line is cut into
 * chords and marks with their columns. Whole lines go through pieces and isChordLine, single
 * tokens through chordOf and isNoise. Most tests are tables of input and expected answer, and
 * piece lists are flattened to one string so that a row stays readable.
 */
#include "features/songs/domain/parsers/chord_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/regex.hpp"

namespace bramet {
namespace {

// Compact form of pieces: chords as "before chord after@col", marks in
// angle brackets with L (label) or M (misspelled) flags.
std::string describe(const std::optional<std::vector<ChordLinePiece>>& pieces) {
    // A refused line becomes a word of its own, so it can't be confused with an empty list, which
    // would give an empty string.
    if (!pieces) return "none";
    std::string out;
    for (const auto& piece : *pieces) {
        if (!out.empty()) out += ' ';
        if (const auto* chord = std::get_if<ChordPiece>(&piece)) {
            // The column belongs to the whole token, decoration included: "(Am)" prints as
            // "(Am)@0", where 0 is the place of the parenthesis and not of the A.
            out += chord->before + chord->chord + chord->after;
        } else {
            const auto& mark = std::get<MarkPiece>(piece);
            out += "<" + mark.text + ">";
            if (mark.isLabel) out += "L";
            if (mark.isMisspelled) out += "M";
        }
        out += "@" + std::to_string(columnOf(piece));
    }
    return out;
}

TEST(ChordLine, CutsLinesIntoPiecesAtTheirColumns) {
    struct Case { const char* line; const char* pieces; };
    // How much a line tolerates depends on the chords before the odd word. "C G to verse" keeps
    // its tail as a mark because two chords precede it, while "C to verse" is refused; in
    // parentheses the same words pass after one chord. A misspelled chord also needs two good ones
    // ahead: "C G D7x" passes, "C D7x" does not. Marks alone, such as "x2", never make a chord
    // line. In "Intro: C" the label fills columns 0 to 5 and the blank column 6, so the chord
    // stands at 7.
    const Case cases[] = {
        {"Intro: C G Am F", "<Intro:>L@0 C@7 G@9 Am@11 F@14"},
        {"C G Coda:", "C@0 G@2 <Coda:>@4"},
        {"C Coda: G", "none"},
        {"C  G  (repeat twice)", "C@0 G@3 <(repeat twice)>@6"},
        {"C  G  (repeat twice)   ", "C@0 G@3 <(repeat twice)>@6"},
        {"C (to verse", "none"},
        {"C (to verse)", "C@0 <(to verse)>@2"},
        {"C to verse", "none"},
        {"C G to verse", "C@0 G@2 <to verse>@4"},
        {"| C | G |", "<|>@0 C@2 <|>@4 G@6 <|>@8"},
        {"|C|G|", "none"},
        {"||Am|", "<||>@0 Am@2 <|>@4"},
        {"||:Am G", "none"},
        {"(Am)", "(Am)@0"},
        {"Am*", "Am*@0"},
        {"DO RE MIm7", "DO@0 RE@3 MIm7@6"},
        {"Do", "Do@0"},
        {"Fa", "Fa@0"},
        {"Re La", "none"},
        {"Sol", "none"},
        {"C/E", "C/E@0"},
        {"C6/9", "C6/9@0"},
        {"C/Gm", "none"},
        {"A/B/C", "none"},
        {"N.C.", "N.C.@0"},
        {"nc", "nc@0"},
        {"Ah", "none"},
        {"Eh", "none"},
        {"A", "A@0"},
        {"E", "E@0"},
        {"C G D7x", "C@0 G@2 <D7x>M@4"},
        {"C D7x", "none"},
        {"D7x", "none"},
        {"C G D7x F9y G1z then", "C@0 G@2 <D7x>M@4 <F9y>M@8 <G1z>M@12 <then>@16"},
        {"C G x2", "C@0 G@2 <x2>@4"},
        {"C G [x2] %", "C@0 G@2 <[x2]>@4 <%>@9"},
        {"", "none"},
        {"   \t ", "none"},
        {"x2", "none"},
        {"Amazing grace", "none"},
        {"A ma-zing grace", "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(ChordLine::pieces(std::string_view(c.line))), c.pieces) << c.line;
        // Both entry points have to agree on every row. The expected text is wrapped in a
        // std::string because comparing two char pointers would compare addresses, not characters.
        EXPECT_EQ(ChordLine::isChordLine(std::string_view(c.line)), std::string(c.pieces) != "none") << c.line;
    }
}

TEST(ChordLine, ColumnsCountUtf16UnitsAndTabsAsOneColumn) {
    struct Case { const char* line; const char* pieces; };
    // Byte offsets would fail here: two non-breaking spaces take four bytes, which puts G at byte
    // 5 but at column 3. In the last row the Am after the symbol stays inside the mark, since the
    // rest of the line belongs to it.
    const Case cases[] = {
        // Non-breaking spaces and an ideographic space are blanks of one unit each.
        {"C\xC2\xA0\xC2\xA0G", "C@0 G@3"},
        {"C\xE3\x80\x80G", "C@0 G@2"},
        {"C\tG", "C@0 G@2"},
        // A remark after an astral character counts it as two units.
        {"C G (\xF0\x9F\x8E\xB8 twice)", "C@0 G@2 <(\xF0\x9F\x8E\xB8 twice)>@4"},
        {"C G \xF0\x9F\x8E\xB8 Am", "C@0 G@2 <\xF0\x9F\x8E\xB8 Am>@4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(ChordLine::pieces(std::string_view(c.line))), c.pieces) << c.line;
    }
}

TEST(ChordLine, ChordOfGivesBarsMarksAndLetterNames) {
    struct Case { const char* token; bool isChord; ChordToken expected; };
    // The expected fields are leading bars, before, chord, letter chord, after and trailing bars.
    // The chord keeps its spelling while the letter chord translates capital Latin names on both
    // sides of the slash, so "SIb/FA" gives "Bb/F"; "Do" is left as it is. Rows that are no chord
    // carry an empty token that is never compared.
    const Case cases[] = {
        {"DOm", true, {"", "", "DOm", "Cm", "", ""}},
        {"SOL#7", true, {"", "", "SOL#7", "G#7", "", ""}},
        {"SIb/FA", true, {"", "", "SIb/FA", "Bb/F", "", ""}},
        {"LAm/SOL#", true, {"", "", "LAm/SOL#", "Am/G#", "", ""}},
        {"||(Am7*)|", true, {"||", "(", "Am7", "Am7", "*)", "|"}},
        {"n.c", true, {"", "", "n.c", "N.C.", "", ""}},
        {"C7/9", true, {"", "", "C7/9", "C7/9", "", ""}},
        {"Do", true, {"", "", "Do", "Do", "", ""}},
        {"MIm/Re", false, {}},
        {"C//E", false, {}},
        {"C/", false, {}},
        {"||", false, {}},
        {"()", false, {}},
        {"Hello", false, {}},
        {"H7", false, {}},
    };
    for (const auto& c : cases) {
        const auto token = ChordLine::chordOf(std::string_view(c.token));
        ASSERT_EQ(token.has_value(), c.isChord) << c.token;
        if (token) EXPECT_EQ(*token, c.expected) << c.token;
    }
}

TEST(ChordLine, NoiseCoversBarsRepeatsAndFretStrings) {
    struct Case { const char* token; bool noise; };
    // The refused rows mark the limits: brackets need something between them, a fret string has
    // four to seven characters, a lone number in parentheses has one digit, and a bar takes a
    // colon on one side only.
    const Case cases[] = {
        {"|", true}, {"||:", true}, {":|", true}, {"--", true}, {"->", true}, {"//", true},
        {"%", true}, {"...", true}, {"***", true}, {"~~", true}, {",", true},
        {"x2", true}, {"X2", true}, {"[x2]", true}, {"(x3)", true}, {"2x", true}, {"(2)", true},
        {"x02210", true}, {"X02210", true}, {"022100", true},
        {"[]", false}, {"[", false}, {"x0221000x", false}, {"(12)", false}, {":|:", false}, {"C", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChordLine::isNoise(std::string_view(c.token)), c.noise) << c.token;
    }
}

// The hand-written noise scan answers as the pattern it stands for, over
// every token of up to four characters of the marks' alphabet.
TEST(ChordLine, NoiseScanAgreesWithItsPattern) {
    const text::Regex pattern(R"(^(?:\|+:?|:?\|+|-+>?|/+|%|\.+|[*=~^,]+|\(?x\d+\)?|\d+x|[x0-9]{4,7}|\(\d\))$)",
                              text::RegexOption::caseInsensitive);
    // The alphabet has 18 characters, which makes 18 + 324 + 5832 + 104976 = 111150 generated
    // tokens. The letter "a" belongs to no mark, so it spoils any token it lands in.
    const std::string alphabet = "|:->/%.*=,xX09()[a";
    // These seeds are out of the generator's reach, being longer than four characters or using
    // characters outside the alphabet, such as the closing square bracket.
    std::vector<std::string> tokens{"x0221000", "X02210x", "(x12)", "(x12", "x12)", "[x02210]", "[(2)]", "\u00d7 2"};
    // Starting from one empty string makes the first round yield the single characters; the empty
    // token itself is not tried.
    std::vector<std::string> shorter{""};
    for (int length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const auto& t : shorter) {
            for (char c : alphabet) longer.push_back(t + c);
        }
        // The copy has to come before the move below, which empties the list to feed the next
        // round.
        tokens.insert(tokens.end(), longer.begin(), longer.end());
        shorter = std::move(longer);
    }
    int noise = 0;
    for (const auto& t : tokens) {
        // The pattern knows no square brackets, so one pair is peeled off here and the inside is
        // tried by itself: "[(2)]" is noise because "(2)" is. The size check keeps "[]" from
        // counting.
        const bool bracketed = t.size() > 2 && t.front() == '[' && t.back() == ']';
        const bool expected =
            pattern.test(std::string_view(t)) || (bracketed && pattern.test(std::string_view(t).substr(1, t.size() - 2)));
        noise += expected ? 1 : 0;
        ASSERT_EQ(ChordLine::isNoise(std::string_view(t)), expected) << t;
    }
    // Agreement would also hold if both sides refused everything. Four-character fret strings over
    // x, X, 0 and 9 alone give 256 hits, and runs of *, = and the comma another 120.
    EXPECT_GT(noise, 400);
}

TEST(ChordLine, HostileLinesEndQuickly) {
    const std::string manyChords = [] {
        std::string s;
        for (int i = 0; i < 2000; ++i) s += "Am7 ";
        return s;
    }();
    const auto pieces = ChordLine::pieces(std::string_view(manyChords));
    ASSERT_TRUE(pieces.has_value());
    // Each chord gives one piece, and the blank after the last one adds none.
    EXPECT_EQ(pieces->size(), 2000u);
    EXPECT_FALSE(ChordLine::isChordLine(std::string_view(std::string(20000, '(') )));
    // The bytes FF and FE never occur in valid UTF-8; such a line has to be refused without an
    // exception.
    EXPECT_FALSE(ChordLine::isChordLine(std::string_view("\xFF\xFE garbage")));
}

}  // namespace
}  // namespace bramet

namespace bramet {
namespace {

TEST(ChordLine, RecordsHaveATextForm) {
    // The bar and the parenthesis land in separate fields, and an empty field still prints its
    // name.
    EXPECT_EQ(ChordLine::chordOf(std::string_view("|(DOm)"))->toString(),
              "ChordToken(leadingBars: |, before: (, chord: DOm, letterChord: Cm, after: ), trailingBars: )");
    const auto pieces = ChordLine::pieces(std::string_view("Intro: C"));
    ASSERT_TRUE(pieces.has_value());
    EXPECT_EQ(toString((*pieces)[0]), "MarkPiece(column: 0, text: Intro:, isLabel: true, isMisspelled: false)");
    EXPECT_EQ(toString((*pieces)[1]), "ChordPiece(column: 7, before: , chord: C, after: )");
}

}  // namespace
}  // namespace bramet
