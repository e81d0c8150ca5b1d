// Ink over PDF pages without a view: layers over two stacked pages share one
// registry, so a stroke runs from one page onto the next and the eraser
// reaches across a page edge.

#include "features/viewer/presentation/annotations/pdf_annotation_pages.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace bramet {
namespace {

// Two 100 x 200 pages, 20 units apart, as the view lays them out.
struct TwoPages {
    AnnotationController controller;
    PdfAnnotationPages pages;
    PdfPageAnnotationLayer first{controller, pages, PageRect{8, 8, 100, 200}, 0};
    PdfPageAnnotationLayer second{controller, pages, PageRect{8, 228, 100, 200}, 1};
    TwoPages() { controller.startDrawing(); }
};

TEST(PdfAnnotationPagesTest, AStrokeAcrossTwoPagesIsTwoStrokesInOneUndoStep) {
    TwoPages t;
    // Down page 0 (layer coordinates of the press's layer), through the gap, onto page 1.
    ASSERT_TRUE(t.first.pointerDown(1, 50, 150));
    t.first.pointerMove(1, 50, 190);
    t.first.pointerMove(1, 50, 210);  // in the gap
    t.first.pointerMove(1, 50, 250);  // on page 1: the press's layer still follows
    t.first.pointerMove(1, 50.2, 250.2);  // under half a unit: dropped
    ASSERT_TRUE(t.pages.livePoints().has_value());
    EXPECT_EQ(t.pages.livePoints()->size(), 8u);
    t.first.pointerUp(1, false);
    EXPECT_FALSE(t.pages.livePoints().has_value());

    const auto onFirst = t.controller.strokesOn(PdfPageAnchor{0});
    const auto onSecond = t.controller.strokesOn(PdfPageAnchor{1});
    ASSERT_EQ(onFirst.size(), 1u);
    ASSERT_EQ(onSecond.size(), 1u);
    EXPECT_EQ(onFirst[0]->points, (std::vector<float>{0.5f, 0.75f, 0.5f, 0.95f, 0.5f, 1.05f}));
    // Page 1's piece starts at the gap point, above the page: a joint.
    EXPECT_FLOAT_EQ(onSecond[0]->points[1], -0.05f);
    EXPECT_FLOAT_EQ(onSecond[0]->points[3], 0.15f);
    t.controller.undo();
    EXPECT_TRUE(t.controller.strokes()->empty());
}

TEST(PdfAnnotationPagesTest, TheEraserReachesAcrossAPageEdge) {
    TwoPages t;
    // Page 0's piece of a stroke drawn down across the edge ends on page 1's top.
    t.controller.addStrokes({{PdfPageAnchor{0}, {0.5f, 0.9f, 0.5f, 1.1f}}, {PdfPageAnchor{1}, {0.9f, 0.9f}}});
    t.controller.setInk(AnnotationInk::eraser);
    // Pressed on page 1, half a unit under its top edge, where that piece ends.
    ASSERT_TRUE(t.second.pointerDown(2, 50, 0.5));
    t.second.pointerUp(2, false);
    EXPECT_TRUE(t.controller.strokesOn(PdfPageAnchor{0}).empty());
    EXPECT_EQ(t.controller.strokesOn(PdfPageAnchor{1}).size(), 1u);
    t.controller.undo();
    EXPECT_EQ(t.controller.strokes()->size(), 2u);
}

TEST(PdfAnnotationPagesTest, LiveInkAndRefusedPresses) {
    TwoPages t;
    t.controller.setInk(AnnotationInk::highlighter);
    ASSERT_TRUE(t.first.pointerDown(1, 10, 10));
    EXPECT_EQ(t.pages.liveColor(), 0x66E53935u);
    EXPECT_DOUBLE_EQ(t.pages.liveWidth(), 4 * 0.004 * 100);
    EXPECT_FALSE(t.first.pointerDown(2, 20, 20));  // a second pointer
    t.first.pointerUp(1, true);                    // a cancel drops the stroke
    EXPECT_TRUE(t.controller.strokes()->empty());

    PdfPageAnnotationLayer empty{t.controller, t.pages, PageRect{8, 448, 0, 0}, 2};
    EXPECT_FALSE(empty.pointerDown(3, 0, 0));
    // A zero-size page in the registry takes no piece and gives no NaN.
    ASSERT_TRUE(t.first.pointerDown(4, 10, 10));
    t.first.pointerMove(4, 20, 20);
    t.first.pointerUp(4, false);
    ASSERT_EQ(t.controller.strokes()->size(), 1u);
    for (float v : t.controller.strokes()->front()->points) EXPECT_TRUE(std::isfinite(v));
}

TEST(PdfAnnotationPagesTest, ALayerLeavesTheRegistryUnlessANewerOneTookItsPage) {
    AnnotationController controller;
    PdfAnnotationPages pages;
    auto old = std::make_unique<PdfPageAnnotationLayer>(controller, pages, PageRect{0, 0, 10, 10}, 0);
    auto newer = std::make_unique<PdfPageAnnotationLayer>(controller, pages, PageRect{0, 0, 20, 20}, 0);
    old.reset();
    ASSERT_TRUE(pages.rectOf(0).has_value());
    EXPECT_EQ(pages.rectOf(0)->width, 20);
    newer.reset();
    EXPECT_FALSE(pages.rectOf(0).has_value());
}

}  // namespace
}  // namespace bramet
