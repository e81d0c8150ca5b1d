// The stroke painter on an image surface: dots, round caps, the capless
// joint of a stroke continued from the next page, and untrusted numbers.

#include "features/viewer/presentation/annotations/annotation_strokes_painter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace bramet {
namespace {

// Paints strokes on a 100 by 100 px image and reads single pixels back, so geometry is checked as
// ink or no ink at chosen points. Canvas owns both the surface and its context and releases them
// itself, so it must not be copied. The last test needs no canvas and only compares two painters.
struct Canvas {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_t* cr = cairo_create(surface);
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // The alpha of a pixel.
    int alpha(int x, int y) {
        // Cairo may still hold drawing back; the flush has to come before the pixels are read
        // directly.
        cairo_surface_flush(surface);
        const auto* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // ARGB32 keeps alpha in the top byte of a native 32-bit value, which is byte 3 on a
        // little-endian machine. The stride is in bytes.
        return data[y * stride + x * 4 + 3];
    }
};

TEST(AnnotationStrokesPainterTest, PaintsDotsCapsAndJoints) {
    const struct {
        const char* name;
        std::vector<float> points;
        int x, y;
        bool inked;
    } cases[] = {
        // Width 0.1 of a 100 px page: a 10 px line.
        {"a one-point stroke is a dot of the line's width", {0.5f, 0.5f}, 53, 50, true},
        {"outside the dot", {0.5f, 0.5f}, 57, 50, false},
        {"a line has round caps past its end", {0.2f, 0.5f, 0.6f, 0.5f}, 63, 50, true},
        {"a piece coming from above the page has no cap there", {0.5f, -0.1f, 0.5f, 0.5f}, 50, 0, true},
        {"the cap's circle round the outside point is left out", {0.5f, -0.02f, 0.5f, 0.5f}, 50, 1, false},
        {"points that are not numbers are left out",
         {0.2f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.1f, 0.6f, 0.5f}, 40, 50, true},
    };
    // The radius is 5 px: a dot at x 50 covers 53 but not 57, and a line ending at 60 reaches 65,
    // past 63. With a point at y -2, a cap would reach y 3, so a bare pixel at y 1 shows it was
    // left out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        AnnotationStrokesPainter painter{
            .strokes = {makeStroke(AnnotationTool::pen, 0xFF000000, 0.1, PdfPageAnchor{0}, c.points)}};
        painter.paint(canvas.cr, 100, 100);
        EXPECT_EQ(canvas.alpha(c.x, c.y) > 128, c.inked) << canvas.alpha(c.x, c.y);
    }
}

TEST(AnnotationStrokesPainterTest, ScaleAndLiveStroke) {
    Canvas canvas;
    // In em: 10 px per em from the origin.
    AnnotationStrokesPainter painter{
        .strokes = {makeStroke(AnnotationTool::pen, 0xFF000000, 0.4, TextLineAnchor{0, 0}, {2, 2})},
        .live = LiveStroke{0x66FF0000, {80, 10, 80, 90}, 6},
        .scale = 10.0};
    painter.paint(canvas.cr, 100, 100);
    // 2 em is 20 px and 0.4 em a 4 px dot, which covers pixel 21. The live stroke is already in
    // pixels: scaled, its x of 80 would fall outside the canvas.
    EXPECT_GT(canvas.alpha(21, 20), 128);
    EXPECT_NEAR(canvas.alpha(80, 50), 0x66, 2);  // the highlighter's alpha
}

TEST(AnnotationStrokesPainterTest, RepaintsWhenItsKeyOrLiveInkChanges) {
    // Equal values at different addresses, so the key has to be compared by address.
    const int a = 0, b = 0;
    const AnnotationStrokesPainter base{.repaintKey = &a};
    const struct {
        const char* name;
        AnnotationStrokesPainter next;
        bool repaint;
    } cases[] = {
        {"same key", {.repaintKey = &a}, false},
        {"new key", {.repaintKey = &b}, true},
        {"a live stroke appears", {.live = LiveStroke{1, {}, 1}, .repaintKey = &a}, true},
        {"a scale", {.repaintKey = &a, .scale = 2.0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.next.shouldRepaint(base), c.repaint);
    }
}

}  // namespace
}  // namespace bramet
