// Ink over PDF pages without a view: layers over two stacked pages share one
// registry, so a stroke runs from one page onto the next and the eraser
// reaches across a page edge.

#include "features/viewer/presentation/annotations/pdf_annotation_pages.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "features/viewer/presentation/annotations/annotation_strokes_painter.hpp"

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

// Pixels of the page's ink painted by the layer, frame after frame, into an
// image `scale` times the page's size: a fresh picture per frame from the
// given strokes, for comparison.
std::vector<unsigned char> inkPixels(PdfPageAnnotationLayer* layer, const StrokeList& strokes, double scale,
                                     int frames = 1) {
    const PageRect shown{10, 20, 120, 160};
    const int w = static_cast<int>(160 * scale), h = static_cast<int>(220 * scale);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    for (int i = 0; i < frames; ++i) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_scale(cr, scale, scale);
        if (layer) {
            layer->paint(cr, shown);
        } else {
            cairo_translate(cr, shown.left, shown.top);
            AnnotationStrokesPainter{.strokes = strokes}.paint(cr, shown.width, shown.height);
        }
        cairo_destroy(cr);
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> out(data, data + cairo_image_surface_get_stride(surface) * h);
    cairo_surface_destroy(surface);
    return out;
}

// The share of bytes that differ by more than a rounding step.
double differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += std::abs(int(a[i]) - int(b[i])) > 2;
    return static_cast<double>(n) / static_cast<double>(a.size());
}

TEST(PdfAnnotationPagesTest, APageShowsItsStrokesAsTheyAreFrameAfterFrameAndAfterEveryChange) {
    const struct {
        const char* name;
        int strokes;
        double scale;
    } cases[] = {{"few strokes", 3, 1}, {"many strokes", 60, 1}, {"many, zoomed", 60, 2.5}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        AnnotationController controller;
        PdfAnnotationPages pages;
        PdfPageAnnotationLayer layer{controller, pages, PageRect{8, 8, 100, 200}, 0};
        std::vector<StrokePiece> pieces;
        for (int i = 0; i < t.strokes; ++i) {
            const float x = 0.05f + 0.9f * float(i % 10) / 10, y = 0.05f + 0.9f * float(i / 10) / 7;
            // The first reaches past the page's left edge.
            pieces.push_back({PdfPageAnchor{0}, {i == 0 ? -0.08f : x, y, x + 0.08f, y + 0.05f}});
        }
        pieces.push_back({PdfPageAnchor{1}, {0.5f, 0.5f, 0.6f, 0.6f}});  // another page's
        controller.addStrokes(pieces);
        const auto expected = inkPixels(nullptr, controller.strokesOn(PdfPageAnchor{0}), t.scale);
        EXPECT_LT(differing(inkPixels(&layer, {}, t.scale, 3), expected), 0.001);
        // A stroke more and one erased: the next frame shows the new list.
        controller.addStrokes({{PdfPageAnchor{0}, {0.1f, 0.9f, 0.9f, 0.95f}}});
        controller.eraseAt(PdfPageAnchor{0}, 0.05, 0.05, 0.02, 2);
        const auto changed = inkPixels(nullptr, controller.strokesOn(PdfPageAnchor{0}), t.scale);
        ASSERT_GT(differing(changed, expected), 0.001);
        EXPECT_LT(differing(inkPixels(&layer, {}, t.scale, 2), changed), 0.001);
    }
}

}  // namespace
}  // namespace bramet
