/*
 * Runs highlightRanges over a table of texts and queries and compares the ranges it returns, in
 * order, with the expected ones.
 */
#include "core/presentation/widgets/highlight_ranges.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(HighlightRangesTest, Cases) {
    struct Case {
        const char* name;
        const char* text;
        const char* query;
        // Half-open byte offsets into text, not character counts: É takes two bytes in UTF-8, so
        // ÉLAN ends at 5, the space is byte 5 and élan covers 6 to 11.
        std::vector<TextRange> expected;
    };
    const Case cases[] = {
        {"Tattoo and t: T, then each t", "Tattoo", "t", {{0, 1}, {2, 3}, {3, 4}}},
        {"aaaa and aa: two, never overlapping", "aaaa", "aa", {{0, 2}, {2, 4}}},
        {"empty query: nothing", "Tattoo", "", {}},
        {"no match", "Tattoo", "x", {}},
        {"query longer than the text", "ab", "abc", {}},
        {"upper-case query", "la bamba", "BAM", {{3, 6}}},
        {"accented letters by bytes of the original", "ÉLAN élan", "élan", {{0, 5}, {6, 11}}},
        {"a capital whose full lower case is longer stays inside", "İstanbul", "stan", {{2, 6}}},
        {"invalid bytes do not break the search", "a\xff" "bc", "bc", {{2, 4}}},
    };
    for (const auto& c : cases) EXPECT_EQ(highlightRanges(c.text, c.query), c.expected) << c.name;
}

}  // namespace
}  // namespace bramet
