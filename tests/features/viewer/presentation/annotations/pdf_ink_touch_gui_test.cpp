// Fingers on the ink over a PDF song: one draws, two move and zoom the
// pages and draw nothing, and the stroke the first finger had begun is
// dropped. The X server's test extension makes no touches, so the touch
// events here are made by hand and handed to the ink layer's own window, as
// GTK hands a touch screen's; the mode itself is opened by a real click.

#include <gtest/gtest.h>

#include "features/viewer/presentation/annotations/annotation_controller.hpp"
#include "features/viewer/presentation/annotations/annotation_touch_tracker.hpp"
#include "features/viewer/presentation/annotations/pdf_annotation_overlay.hpp"
#include "features/viewer/presentation/annotations/pdf_song_screen.hpp"

namespace bramet::test {
namespace {

struct Touch {
    GdkEventType type;
    int finger;
    double dx, dy;  // from the middle of the first page, in pixels
};

// A touch on the ink layer, `touch.dx`, `touch.dy` from (x0, y0) of the layer.
void sendTouchTo(PdfAnnotationOverlay& overlay, const Touch& touch, double x0, double y0) {
    const double x = x0 + touch.dx, y = y0 + touch.dy;
    int ox = 0, oy = 0;
    gdk_window_get_origin(overlay.get_window()->gobj(), &ox, &oy);
    GdkEvent* event = gdk_event_new(touch.type);
    event->touch.window = GDK_WINDOW(g_object_ref(overlay.get_window()->gobj()));
    event->touch.send_event = TRUE;
    event->touch.sequence = reinterpret_cast<GdkEventSequence*>(static_cast<std::intptr_t>(touch.finger));
    event->touch.x = x;
    event->touch.y = y;
    event->touch.x_root = x + ox;
    event->touch.y_root = y + oy;
    event->touch.emulating_pointer = touch.finger == 1;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(overlay.gobj()), event);
    gdk_event_free(event);
}

TEST(PdfInkTouchGuiTest, OneFingerDrawsTwoMoveAndZoomThePages) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    PdfSongScreen app(1280, 720);
    ScoreDetailView* view = app.open();
    ASSERT_NE(view, nullptr);
    auto& viewer = view->viewer();
    auto& ink = viewer.annotations();
    auto& pdf = *viewer.pdfView();
    ASSERT_TRUE(app.tapUntilControlsShown(*view));
    ASSERT_TRUE(clickAt(app.find("annotation_open")));
    app.wait();
    ASSERT_TRUE(ink.drawing());
    auto* overlay = viewer.inkOverlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->get_mapped());

    const GdkEventType B = GDK_TOUCH_BEGIN, U = GDK_TOUCH_UPDATE, E = GDK_TOUCH_END, C = GDK_TOUCH_CANCEL;
    const struct {
        const char* name;
        std::vector<Touch> touches;
        std::size_t strokesAdded;
        std::optional<double> offsetMoved;  // how far the pages scrolled down (none: a zoom moves them)
        bool zoomedIn;
    } cases[] = {
        {"one finger draws", {{B, 1, 0, 0}, {U, 1, 20, 10}, {U, 1, 40, 30}, {E, 1, 40, 30}}, 1, 0, false},
        {"a second finger drops the stroke and both move the pages",
         {{B, 1, 0, 0}, {U, 1, 10, 10}, {B, 2, 100, 0}, {U, 1, 10, -20}, {U, 2, 100, -30}, {E, 2, 100, -30},
          {E, 1, 10, -20}},
         0, 30, false},
        {"after the last finger lifted one draws again", {{B, 1, 0, 0}, {U, 1, 30, 0}, {E, 1, 30, 0}}, 1, 0, false},
        {"a cancelled touch draws nothing", {{B, 1, 0, 0}, {U, 1, 30, 0}, {C, 1, 30, 0}}, 0, 0, false},
        {"two fingers spread zoom the pages in",
         {{B, 1, -50, 0}, {B, 2, 50, 0}, {U, 1, -100, 0}, {U, 2, 100, 0}, {E, 1, -100, 0}, {E, 2, 100, 0}}, 0,
         std::nullopt, true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const PageRect page = pdf.layout().pages.at(0);
        // The fingers' places on the screen, fixed while the pages move under them.
        const auto [x0, y0] = overlay->toWidget(page.left + page.width / 2, page.top + page.height / 2);
        const std::size_t strokes = ink.strokes()->size();
        const double offset = pdf.offset(), zoom = pdf.zoom();
        bool droppedLive = false;
        for (const auto& touch : t.touches) {
            sendTouchTo(*overlay, touch, x0, y0);
            if (touch.type == B && touch.finger == 2) {
                EXPECT_TRUE(ink.navigating());
                droppedLive = !overlay->pages().livePoints();
            }
        }
        app.wait();
        EXPECT_EQ(ink.strokes()->size(), strokes + t.strokesAdded);
        EXPECT_FALSE(ink.navigating()) << "every finger lifted";
        EXPECT_EQ(viewer.inkTouches()->tracked(), 0u);
        EXPECT_FALSE(overlay->pages().livePoints().has_value());
        if (t.touches.size() > 2 && t.touches[2].type == B) EXPECT_TRUE(droppedLive) << "the stroke stayed";
        if (t.offsetMoved) EXPECT_NEAR(pdf.offset() - offset, *t.offsetMoved, 1.0);
        EXPECT_EQ(pdf.zoom() > zoom + 0.1, t.zoomedIn);
    }
    EXPECT_TRUE(ink.drawing());
}

}  // namespace
}  // namespace bramet::test
