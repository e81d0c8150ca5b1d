// Cutting a stroke at page edges, mending strokes cut per text line, and the
// eraser's reach.

#include "features/annotations/domain/stroke_geometry.hpp"

#include <gtest/gtest.h>

#include "features/annotations/domain/ink_colors.hpp"

namespace bramet {
namespace {

// The first page covers y 0 to 100 and the second y 120 to 220, which leaves a gap of 20 that
// belongs to neither. The tie case needs y = 110 to lie exactly 10 from both.
const std::vector<Zone> kPages = {{0, {0, 0, 100, 100}}, {1, {0, 120, 100, 220}}};

// Points are a flat list of x, y pairs. A point inside another zone closes the current piece and
// opens a new one that starts with the previous point, so neighbouring pieces share a point and no
// ink is lost between them. A point in no zone stays with the current piece. In the second case y
// = 108 is 8 from page 0 and 12 from page 1, so the stroke starts on page 0; y = 130 then cuts it,
// and the page 0 piece, holding one point, is dropped.
TEST(SplitStrokeByZoneTest, CutsWhereAStrokeEntersAnotherZone) {
    const struct {
        const char* name;
        std::vector<Zone> zones;
        std::vector<double> points;
        // The order is that of drawing, and a key may come back later. For y = 90, 125, 95 the
        // piece with 90 alone is dropped, which leaves 90 to 125 on page 1 and 125 to 95 on page
        // 0. A stroke that is never cut keeps its piece even with a single point.
        std::vector<ZonePiece> pieces;
    } cases[] = {
        {"across the gap: the gap point stays with the first piece and starts the second",
         kPages,
         {10, 10, 10, 50, 10, 110, 10, 130, 10, 150},
         {{0, {10, 10, 10, 50, 10, 110}}, {1, {10, 110, 10, 130, 10, 150}}}},
        {"first point in no zone takes the nearest; a one-point first piece is dropped",
         kPages,
         {10, 108, 10, 130, 10, 140},
         {{1, {10, 108, 10, 130, 10, 140}}}},
        {"nearest zone by distance, the first on a tie",
         kPages,
         {10, 110, 10, 105},
         {{0, {10, 110, 10, 105}}}},
        {"down and back up makes three pieces",
         kPages,
         {10, 90, 10, 125, 10, 95},
         {{1, {10, 90, 10, 125}}, {0, {10, 125, 10, 95}}}},
        {"a single point is one piece", kPages, {5, 5}, {{0, {5, 5}}}},
        {"fewer than two numbers", kPages, {5}, {}},
        {"no zones", {}, {5, 5, 6, 6}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = splitStrokeByZone(c.zones, c.points);
        const auto& expected = c.pieces;
        // The loop below indexes both lists with the same i, so a difference in size has to stop
        // the test here.
        ASSERT_EQ(pieces.size(), expected.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].key, expected[i].key) << i;
            // Exact equality works because the pieces repeat input points; no new point is
            // computed where the stroke crosses a page edge.
            EXPECT_EQ(pieces[i].points, expected[i].points) << i;
        }
    }
}

// Builds a piece anchored to a whole line, with no second anchor value. Tool and width are the
// same for all, so the cases differ just in line, colour and points.
StrokePtr linePiece(int line, std::vector<float> points, std::uint32_t color = 0xFFE53935) {
    return makeStroke(AnnotationTool::pen, color, 0.16, TextLineAnchor{line, std::nullopt}, std::move(points));
}

// The end of one piece and the start of the next are the same place measured from different lines.
// In the first case (3, 1.8) meets (3, 0.3), a difference of 1.5, so 0.5 becomes 2.0 and the
// shared point is kept once. The shift adds up over several lines: 1.5 - 0.2 = 1.3 turns 1.4 into
// 2.7, then 2.7 - 0.1 = 2.6 turns 0.3 into 2.9.
TEST(JoinTextLinePiecesTest, MendsPiecesCutPerLine) {
    const struct {
        const char* name;
        StrokeList in;
        std::vector<std::vector<float>> points;  // per stroke out
        // A mended stroke keeps the line of its first piece, because its points are all expressed
        // relative to that line.
        std::vector<int> lines;
    } cases[] = {
        {"down a line: later points move down by the shared point's difference",
         {linePiece(2, {1, 1, 3, 1.8f}), linePiece(3, {3, 0.3f, 4, 0.5f})},
         {{1, 1, 3, 1.8f, 4, 2.0f}},
         {2}},
        {"up a line: points move up",
         {linePiece(3, {1, 1, 3, 0.3f}), linePiece(2, {3, 1.8f, 4, 1.9f})},
         {{1, 1, 3, 0.3f, 4, 0.4f}},
         {3}},
        {"dy > 0 while the line goes up: not joined",
         {linePiece(2, {1, 1, 3, 1.8f}), linePiece(1, {3, 0.3f, 4, 0.5f})},
         {{1, 1, 3, 1.8f}, {3, 0.3f, 4, 0.5f}},
         {2, 1}},
        {"another colour: not joined",
         {linePiece(2, {1, 1, 3, 1.8f}), linePiece(3, {3, 0.3f, 4, 0.5f}, 0xFF000000)},
         {{1, 1, 3, 1.8f}, {3, 0.3f, 4, 0.5f}},
         {2, 3}},
        {"three lines in a row",
         {linePiece(1, {0, 0, 1, 1.5f}), linePiece(2, {1, 0.2f, 2, 1.4f}), linePiece(3, {2, 0.1f, 3, 0.3f})},
         {{0, 0, 1, 1.5f, 2, 2.7f, 3, 2.9f}},
         {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StrokeList out = joinTextLinePieces(c.in);
        ASSERT_EQ(out.size(), c.points.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i]->points.size(), c.points[i].size());
            // The moved values come from float additions, so they are compared with a tolerance.
            for (std::size_t k = 0; k < c.points[i].size(); ++k) EXPECT_NEAR(out[i]->points[k], c.points[i][k], 1e-5);
            EXPECT_EQ(std::get<TextLineAnchor>(out[i]->anchor).line, c.lines[i]);
        }
    }
}

// The lone piece and the line-3 piece have the points that are joined in the first case above.
// Here the stroke anchored with a second value stands between them, so four strokes must come out.
// Comparing the pointers shows that an unjoined stroke is handed on, not rebuilt.
TEST(JoinTextLinePiecesTest, OtherStrokesPassThroughAsTheSameObjects) {
    const StrokePtr pdf = makeStroke(AnnotationTool::pen, 0xFF000000, 0.004, PdfPageAnchor{0}, {0.1f, 0.1f});
    const StrokePtr charStroke = makeStroke(AnnotationTool::pen, 0xFFE53935, 0.16, TextLineAnchor{3, 2}, {3, 0.3f});
    const StrokePtr lone = linePiece(2, {1, 1, 3, 1.8f});
    // A run is closed before each anchored stroke: the line-3 piece after it is not joined.
    const StrokeList in = {lone, charStroke, linePiece(3, {3, 0.3f, 4, 0.5f}), pdf};
    const StrokeList out = joinTextLinePieces(in);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], lone);
    EXPECT_EQ(out[1], charStroke);
    EXPECT_EQ(out[3], pdf);
}

// The eraser radius is 0.012 and half of the width 0.004 is 0.002, so the limit is 0.014. Vertical
// distance is multiplied by yScale before it is compared: 0.01 * 1.5 = 0.015 misses, while 0.01 *
// 1 hits.
TEST(StrokeHitTest, ReachesRadiusPlusHalfTheWidth) {
    const auto dot = makeStroke(AnnotationTool::pen, 0, 0.004, PdfPageAnchor{0}, {0.5f, 0.5f});
    const auto line = makeStroke(AnnotationTool::pen, 0, 0.004, PdfPageAnchor{0}, {0.1f, 0.5f, 0.9f, 0.5f});
    // A segment of zero length has no direction to project onto and must act as a dot.
    const auto same = makeStroke(AnnotationTool::pen, 0, 0.004, PdfPageAnchor{0}, {0.5f, 0.5f, 0.5f, 0.5f});
    const auto none = makeStroke(AnnotationTool::pen, 0, 0.004, PdfPageAnchor{0}, {});
    const struct {
        const char* name;
        const StrokePtr& stroke;
        double x, y, yScale;
        bool hit;
    } cases[] = {
        {"dot, 0.01 away (limit 0.014)", dot, 0.51, 0.5, 1, true},
        {"dot, 0.02 away", dot, 0.52, 0.5, 1, false},
        {"0.01 page heights below is 0.015 page widths at yScale 1.5", dot, 0.5, 0.51, 1.5, false},
        {"the same at yScale 1", dot, 0.5, 0.51, 1, true},
        {"over the middle of a segment", line, 0.5, 0.51, 1, true},
        {"past the segment's end", line, 0.93, 0.5, 1, false},
        {"a segment of two equal points", same, 0.51, 0.5, 1, true},
        {"no points", none, 0.5, 0.5, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strokeHit(*c.stroke, c.x, c.y, 0.012, c.yScale), c.hit);
    }
}

// Both ends of the bar are the same red. Hue 90 lies halfway between yellow and green, so red is
// at half of 255, 127.5, which rounds up to 0x80.
TEST(InkColorsTest, HueBarEndsAndMiddle) {
    EXPECT_EQ(ink_colors::colorOfHue(0), 0xFFFF0000u);
    EXPECT_EQ(ink_colors::colorOfHue(360), 0xFFFF0000u);
    EXPECT_EQ(ink_colors::colorOfHue(180), 0xFF00FFFFu);
    EXPECT_EQ(ink_colors::colorOfHue(90), 0xFF80FF00u);
    EXPECT_NEAR(ink_colors::hueOf(0xFF00FFFF), 180, 1e-9);
    EXPECT_NEAR(ink_colors::hueOf(0xFFFF00FF), 300, 1e-9);
    EXPECT_TRUE(ink_colors::isPreset(0xFF1E88E5));
    EXPECT_FALSE(ink_colors::isPreset(0xFF00FFFF));
}

}  // namespace
}  // namespace bramet
