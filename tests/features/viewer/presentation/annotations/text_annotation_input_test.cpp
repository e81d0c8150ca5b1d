// The line a press picks among the sheet's lines: on it, above the first, in
// a gap, beside the text, and in the right one of two columns.

#include "features/viewer/presentation/annotations/text_annotation_input.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(TextAnnotationInputTest, PickTakesTheLineUnderOrNearestThePress) {
    // Two columns: lines 2 and 3 on the left, 7 and 8 on the right, a gap of
    // 10 between 2 and 3.
    const std::vector<CollectedLine> lines{
        {16, 2, nullptr, {20, 100, 300, 40}},
        {16, 3, nullptr, {20, 150, 300, 40}},
        {16, 7, nullptr, {340, 100, 300, 40}},
        {16, 8, nullptr, {340, 140, 300, 40}},
    };
    struct Case {
        const char* name;
        double x, y;
        int line;
    };
    const Case cases[] = {
        {"on a line", 50, 120, 2},
        {"above the first line", 50, 10, 2},
        // Line 8 of the other column is at that height: the column comes first.
        {"in the gap, nearer the line below", 50, 147, 3},
        {"in the gap, nearer the line above", 50, 142, 2},
        {"in the middle of the gap: the earlier", 50, 145, 2},
        {"left of the text, on the line's height", 5, 170, 3},
        {"in the right column", 400, 160, 8},
        {"between the columns, nearer the right", 335, 120, 7},
        {"below everything, in the right column", 500, 900, 8},
    };
    for (const auto& c : cases) {
        auto picked = TextAnnotationInput::pick(lines, c.x, c.y);
        ASSERT_TRUE(picked) << c.name;
        EXPECT_EQ(picked->lineIndex, c.line) << c.name;
    }
    EXPECT_FALSE(TextAnnotationInput::pick({}, 0, 0));
}

}  // namespace
}  // namespace bramet
