/*
 * Checks that shifting a mark on a page moves its coordinates by the given offsets and leaves
 * text, font, ink and line width alone. The std::get around a result also proves that it is still
 * the same kind of mark, since it throws on another kind.
 */
#include "features/print/domain/models/sheet_marks.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(SheetMarksTest, ShiftingMovesEveryPointAndKeepsTheRest) {
    const TextMark text{1, 2, "Am", SheetFont::bold, 9, SheetInk::chord, 0.5};
    EXPECT_EQ(std::get<TextMark>(shifted(text, 10, 20)), (TextMark{11, 22, "Am", SheetFont::bold, 9, SheetInk::chord, 0.5}));
    const LineMark line{0, 1, 2, 3, 0.7, SheetInk::rule};
    EXPECT_EQ(std::get<LineMark>(shifted(line, 1, -1)), (LineMark{1, 0, 3, 2, 0.7, SheetInk::rule}));
    const CurveMark curve{0, 0, 1, 1, 2, 0, 0.4, SheetInk::muted};
    EXPECT_EQ(std::get<CurveMark>(shifted(curve, 5, 5)), (CurveMark{5, 5, 6, 6, 7, 5, 0.4, SheetInk::muted}));
    const PolylineMark poly{{{0, 0}, {1, 2}}, 0.8, true, SheetInk::text};
    EXPECT_EQ(std::get<PolylineMark>(shifted(poly, 1, 1)), (PolylineMark{{{1, 1}, {2, 3}}, 0.8, true, SheetInk::text}));
    // With no points there is nothing to move, so the result must equal the input.
    const PolylineMark empty{{}, 0.8, false, SheetInk::rule};
    EXPECT_EQ(std::get<PolylineMark>(shifted(empty, 3, 3)), empty);
    const DiagramMark diagram{4, 5, 30, 40,
                              std::make_shared<const SheetDiagram>(PianoSheetDiagram{"C", {0, 4, 7}, 2, std::nullopt}),
                              std::nullopt, 4.6};
    DiagramMark moved = std::get<DiagramMark>(shifted(diagram, 1, 2));
    EXPECT_EQ(moved.x, 5);
    EXPECT_EQ(moved.y, 7);
    // With both coordinates put back, one comparison covers all the remaining fields.
    moved.x = 4;
    moved.y = 5;
    EXPECT_EQ(moved, diagram);
    EXPECT_EQ(moved.diagram, diagram.diagram);  // the drawing is shared, not copied
    EXPECT_EQ(toString(SheetInk::muted), "SheetInk.muted");
    EXPECT_EQ(toString(SheetFont::mono), "SheetFont.mono");
}

}  // namespace
}  // namespace bramet
