/*
 * Pins the two operations on booklet numbers: normalize, which turns free text into a short label
 * or nothing, and compare, which orders two optional labels. The last test uses compare as a sort
 * predicate, which relies on the antisymmetry that the swapped comparisons check.
 */
#include "features/songs/domain/booklet_number.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace bramet {
namespace {

TEST(BookletNumber, NormalizeTrimsCollapsesAndCuts) {
    struct Case {
        std::optional<std::string> in;
        std::optional<std::string> out;
    };
    // Blanks, including the no-break space, are trimmed and collapsed, and text with nothing left
    // becomes nullopt. The limit is six UTF-16 units: in the last case the note sign would take
    // units six and seven, so it is dropped whole and five remain.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"  \t\n ", std::nullopt},
        {"  12   b ", "12 b"},
        {"12\t\u00a0a", "12 a"},
        {"1234567", "123456"},
        {"123456", "123456"},
        {"IV", "IV"},
        {"12345\xF0\x9F\x8E\xB5", "12345"},  // a cut never splits a surrogate pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BookletNumber::normalize(c.in), c.out) << (c.in ? *c.in : "<none>");
    }
}

// Reduces a result to -1, 0 or 1, so the tests depend on its sign and not its size.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(BookletNumber, CompareIsNaturalAndPutsNoneLast) {
    struct Case {
        std::optional<std::string> a;
        std::optional<std::string> b;
        int expected;
    };
    // Runs of digits compare by value, so 2 comes before 10, and digits come before letters.
    const Case cases[] = {
        {"2", "10", -1},
        {"10", "10a", -1},
        {"10a", "10b", -1},
        {"9", "A1", -1},
        {"A", "a", -1},       // equal chunks: the whole texts in their own case
        {"12 a", "12a", -1},  // equal chunks: the blank sorts before the letter
        {"007", "7", -1},     // equal numbers: decided by the whole texts
        {"99999999999999999999999", "100000000000000000000000", -1},  // no overflow
        {"IV", "iv", -1},
        {"x", std::nullopt, -1},
        {std::nullopt, std::nullopt, 0},
        {"12", "12", 0},
    };
    for (const auto& c : cases) {
        const std::string label = (c.a ? *c.a : "<none>") + " vs " + (c.b ? *c.b : "<none>");
        EXPECT_EQ(sign(BookletNumber::compare(c.a, c.b)), c.expected) << label;
        EXPECT_EQ(sign(BookletNumber::compare(c.b, c.a)), -c.expected) << label << " (swapped)";
    }
}

TEST(BookletNumber, SortsABookletInReadingOrder) {
    std::vector<std::optional<std::string>> numbers = {"10b", std::nullopt, "B2", "1", "10", "10a", "b1", "2"};
    std::stable_sort(numbers.begin(), numbers.end(),
                     [](const auto& a, const auto& b) { return BookletNumber::compare(a, b) < 0; });
    // b1 precedes B2 because case is ignored at first and 1 is below 2; a plain byte comparison
    // would put B2 first.
    const std::vector<std::optional<std::string>> expected = {"1", "2", "10", "10a", "10b", "b1", "B2", std::nullopt};
    EXPECT_EQ(numbers, expected);
}

}  // namespace
}  // namespace bramet
