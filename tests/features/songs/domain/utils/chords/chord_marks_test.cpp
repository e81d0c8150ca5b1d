/*
 * Checks that parentheses and stars around a chord token are split from the chord itself, either
 * one level at a time or through nested levels up to a fixed limit.
 */
#include "features/songs/domain/utils/chords/chord_marks.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(ChordMarks, SplitsParenthesesAndStarsFromTheChord) {
    struct Case { const char* token; const char* opening; const char* bare; const char* closing; };
    // A parenthesis that belongs to the chord stays: "C(add9)" is left whole, while "(C(add9))"
    // loses just its outer pair. "(Am)(G)" is not one wrapped chord, and a lone "*" stays because
    // nothing else would remain.
    const Case cases[] = {
        {"(Am)", "(", "Am", ")"},
        {"(Am*)", "(", "Am", "*)"},
        {"Am)", "", "Am", ")"},
        {"(Am", "(", "Am", ""},
        {"C(add9)", "", "C(add9)", ""},
        {"(Am)(G)", "", "(Am)(G)", ""},
        {"*", "", "*", ""},
        {"Am**", "", "Am", "**"},
        {"(C(add9))", "(", "C(add9)", ")"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const ChordMarkSplit split = ChordMarks::split(c.token);
        EXPECT_EQ(split.opening, c.opening) << c.token;
        EXPECT_EQ(split.bare, c.bare) << c.token;
        EXPECT_EQ(split.closing, c.closing) << c.token;
        EXPECT_EQ(ChordMarks::strip(c.token), c.bare) << c.token;
    }
}

TEST(ChordMarks, SplitNestedPeelsEveryLevelUpToALimit) {
    EXPECT_EQ(ChordMarks::splitNested("((Am*))"), (NestedChordMarks{"((", "Am", "*))"}));
    EXPECT_EQ(ChordMarks::splitNested("Am"), (NestedChordMarks{"", "Am", ""}));
    EXPECT_EQ(ChordMarks::splitNested("(Am)(G)"), (NestedChordMarks{"", "(Am)(G)", ""}));
    const std::string deep = std::string(ChordMarks::kMaxNesting, '(') + "Am";
    EXPECT_EQ(ChordMarks::splitNested(deep), (NestedChordMarks{std::string(ChordMarks::kMaxNesting, '('), "Am", ""}));
    // One level above the limit gives no result at all, not a partly peeled chord.
    EXPECT_EQ(ChordMarks::splitNested("(" + deep), std::nullopt);
}

}  // namespace
}  // namespace bramet
