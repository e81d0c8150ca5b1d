/*
 * Checks the chord grammar in its forms: a strict pattern that must cover a whole symbol, a
 * hand-written scan that must give the same yes or no, and a visual pattern that picks chords out
 * of running text. The strict pattern is first tested against fixed examples and then serves as
 * the reference for the scan over a large generated corpus. A change to the grammar therefore has
 * to reach both the pattern and the scan.
 */
#include "features/songs/domain/utils/chords/chord_regex.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/text/text.hpp"

namespace bramet {
namespace {

// The lengths are a cheap alarm for edits to the pattern text. An edit that keeps the length gets
// past it, so the behaviour tests below are still needed.
TEST(ChordRegex, PatternsHaveTheSharedGrammarText) {
    EXPECT_EQ(ChordRegex::strictSource.size(), 375u);
    EXPECT_EQ(ChordRegex::visualSource.size(), 389u);
}

// The groups are root, variation, extension, added tone, alteration and bass. Where a part lands
// depends on its place: in Csus4 the sus is the variation and 4 the extension, while in D7sus4 the
// 7 comes first and sus4 falls into the fourth group.
TEST(ChordRegex, StrictPatternSplitsTheSymbolInWrittenOrder) {
    struct Case { const char* chord; const char* groups[6]; };
    const Case cases[] = {
        {"Csus4", {"C", "sus", "4", "", "", ""}},
        {"Cdim7", {"C", "dim", "7", "", "", ""}},
        {"Cmaj7", {"C", "", "maj7", "", "", ""}},
        {"Cmin7", {"C", "min", "7", "", "", ""}},
        {"D7sus4", {"D", "", "7", "sus4", "", ""}},
        {"C(add9)", {"C", "", "", "(add9)", "", ""}},
        {"C7(b9)", {"C", "", "7", "", "(b9)", ""}},
        {"F#m7b5/E", {"F#", "m", "7", "", "b5", "E"}},
        {"N.C.", {"N.C.", "", "", "", "", ""}},
        {"Solm/Si", {"Sol", "m", "", "", "", "Si"}},
        {"E7alt", {"E", "", "7", "", "alt", ""}},
    };
    for (const auto& c : cases) {
        const std::u16string subject = text::toUtf16(c.chord);
        const auto m = ChordRegex::strictPattern().search(subject);
        ASSERT_TRUE(m) << c.chord;
        // Group 0 is the whole match, hence the g + 1. A group that took no part is expected to
        // read as an empty string.
        for (int g = 0; g < 6; ++g) EXPECT_EQ(m->str(g + 1), c.groups[g]) << c.chord << " group " << g + 1;
    }
    // The trailing blank in "Am " is enough for a refusal, so callers have to trim before they
    // ask.
    for (const char* bad : {"H7", "Cm(maj7)", "C/E/G", "Am ", "Intro", "C°"}) {
        EXPECT_FALSE(ChordRegex::strictPattern().test(std::string_view(bad))) << bad;
    }
}

// The hand-written scan answers as the pattern does: over every pairing of
// the grammar's parts (in both letter cases, and with the slips of a sheet:
// a character dropped, added or doubled), and for symbols beyond ASCII.
TEST(ChordRegex, TheStrictScanAgreesWithThePattern) {
    // H and the empty root are there to produce symbols that start wrongly, such as a bare maj7.
    const std::vector<std::string> roots{"C", "c", "F#", "Bb", "BB", "Do", "SOL", "sol", "Si", "N.C.", "NC", "n.c", "NC.", "H", ""};
    const std::vector<std::string> variations{"", "m", "min", "mi", "-", "dim", "dim7", "aug", "+", "sus", "sus2",
                                              "sus4", "add2", "add4", "add9", "add11", "add13", "5", "h", "M", "add6"};
    const std::vector<std::string> extensions{"", "maj7", "maj9", "maj11", "maj13", "M7", "7M", "^7", "^9", "6/9",
                                              "69", "7/4", "7/9", "7+", "6+", "2", "3", "4", "5", "6", "7", "9",
                                              "11", "13", "8", "maj"};
    const std::vector<std::string> tails{"", "sus4", "(add9)", "add13", "(sus2", "b5", "(#9)", "alt", "b5#9",
                                         "(b13", "-11)", "/E", "/Sib", "/H", "/C#m", "add6/G", "(add11)alt/Do"};
    std::vector<std::string> symbols;
    // Gives 15 * 21 * 26 = 8190 symbols, many of them no chords at all.
    for (const auto& r : roots)
        for (const auto& v : variations)
            for (const auto& e : extensions) symbols.push_back(r + v + e);
    // Two tails in a row reach orders the grammar may refuse, such as a bass followed by an
    // alteration.
    for (const auto& r : {std::string("G"), std::string("La"), std::string("N.C.")})
        for (const auto& t1 : tails)
            for (const auto& t2 : tails) symbols.push_back(r + "7" + t1 + t2);
    // The size is taken before the loop because the loop itself appends. Testing against the live
    // size would mutate the mutations and never end.
    const std::size_t whole = symbols.size();
    for (std::size_t i = 0; i < whole; i += 3) {
        // A copy: the pushes below may move the vector's strings.
        const std::string base = symbols[i];
        // An empty root, variation and extension give an empty symbol at index 14 * 21 * 26 =
        // 7644, which the step of 3 does visit. Both base.size() - 1 and base.back() need at least
        // one character.
        if (base.empty()) continue;
        symbols.push_back(base.substr(0, base.size() - 1));
        symbols.push_back(base.substr(1));
        symbols.push_back(base + base.back());
        symbols.push_back(base + ")");
        std::string upper = base;
        // toupper is undefined for negative values, so the char goes through unsigned char first.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        symbols.push_back(upper);
    }
    // U+017F is the long s, whose upper case is S. Matching that ignores case could take it for an
    // s, and the scan has to decide as the pattern does.
    for (const char* beyond : {"C\u00b0", "Caf\u00e9", "C\u017fus4", "\u017fol", "Am\u2019", "D\u266f"}) symbols.push_back(beyond);

    int chords = 0;
    for (const auto& symbol : symbols) {
        const bool expected = ChordRegex::strictPattern().test(std::string_view(symbol));
        chords += expected ? 1 : 0;
        // The UTF-8 and UTF-16 overloads are each held to the pattern's answer.
        ASSERT_EQ(ChordRegex::isStrictChord(std::string_view(symbol)), expected) << symbol;
        ASSERT_EQ(ChordRegex::isStrictChord(std::u16string_view(text::toUtf16(symbol))), expected) << symbol;
    }
    // Without this, a pattern and a scan that both refuse everything would agree and pass.
    EXPECT_GT(chords, 1000) << "the corpus holds chords as well as words";
}

// Brackets and parentheses delimit a chord without becoming part of it, so (C) is found as C.
// Intro and Hello yield nothing.
TEST(ChordRegex, VisualPatternFindsChordsInRunningText) {
    const std::u16string line = text::toUtf16("[Intro: Am  G/B (C) Dsus4] Hello");
    std::vector<std::string> found;
    for (const auto& m : ChordRegex::visualPattern().all(line)) found.push_back(m.str());
    EXPECT_EQ(found, (std::vector<std::string>{"Am", "G/B", "C", "Dsus4"}));
}

}  // namespace
}  // namespace bramet
