/*
 * Checks a canvas that scrolls content far taller than any widget could be: it stays as tall as
 * its view, keeps an offset in an adjustment and calls a painter with content coordinates. Most
 * tests put it in a scroller through CanvasInWindow, whose view is 200 high, so the largest offset
 * is the extent less 200. Moves made through the canvas and moves made on the adjustment from
 * outside both change the offset, but they are reported differently.
 */
#include "core/presentation/widgets/scroll_canvas.hpp"

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cairomm/surface.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// A canvas in a ScrolledWindow in a 300 × 200 window, shown.
struct CanvasInWindow {
    Gtk::Window window;
    // Managed, so its container owns it and the pointer is good for as long as `window` lives.
    ScrollCanvas* canvas = Gtk::make_managed<ScrollCanvas>();

    CanvasInWindow() {
        window.set_default_size(300, 200);
        // With the external policy GTK shows no scroll bar and does not let the content force the
        // window's size.
        window.add(ScrollCanvas::inScroller(*canvas, Gtk::POLICY_EXTERNAL));
        window.show_all();
        test::pumpPending();
    }
};

TEST(ScrollCanvasTest, AdoptsTheScrolledWindowsAdjustmentWithoutGrowing) {
    BRAMET_REQUIRE_GTK();
    CanvasInWindow f;
    f.canvas->setExtent(700'000);  // 10,000 rows: far past cairo's limit
    test::pumpPending();
    // GTK puts a viewport around a child that cannot scroll itself. Finding the scroller as the
    // direct parent shows that the canvas takes the adjustment on its own.
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(f.canvas->get_parent());
    ASSERT_NE(scroller, nullptr);
    auto adjustment = scroller->get_vadjustment();
    EXPECT_EQ(f.canvas->get_vadjustment(), adjustment);
    EXPECT_DOUBLE_EQ(adjustment->get_upper(), 700'000);
    EXPECT_DOUBLE_EQ(adjustment->get_page_size(), 200);
    EXPECT_EQ(f.canvas->get_allocated_height(), 200) << "the canvas is as tall as the view, never as its content";
    EXPECT_DOUBLE_EQ(f.canvas->maxOffset(), 700'000 - 200);
}

TEST(ScrollCanvasTest, OffsetStaysInRange) {
    BRAMET_REQUIRE_GTK();
    CanvasInWindow f;
    f.canvas->setExtent(5000);
    struct Case {
        const char* name;
        double jump;
        double expected;
    };
    const Case cases[] = {
        {"inside", 1234.5, 1234.5},
        {"past the end", 99'999, 4800},
        {"before the start", -50, 0},
    };
    for (const auto& c : cases) {
        f.canvas->jumpTo(c.jump);
        EXPECT_DOUBLE_EQ(f.canvas->offset(), c.expected) << c.name;
    }
    // From the end of 5000, an extent of 1000 leaves a maximum of 1000 - 200 = 800. With 100 the
    // difference is negative and the offset is held at 0.
    f.canvas->jumpTo(4800);
    f.canvas->setExtent(1000);
    EXPECT_DOUBLE_EQ(f.canvas->offset(), 800) << "a shorter content pulls the view back";
    f.canvas->setExtent(100);
    EXPECT_DOUBLE_EQ(f.canvas->offset(), 0) << "content shorter than the view does not scroll";
}

TEST(ScrollCanvasTest, TellsUserScrollsApartFromItsOwnJumps) {
    BRAMET_REQUIRE_GTK();
    CanvasInWindow f;
    f.canvas->setExtent(5000);
    std::vector<double> offsets;
    int userScrolls = 0;
    f.canvas->signalOffsetChanged().connect([&](double o) { offsets.push_back(o); });
    f.canvas->signalUserScrolled().connect([&] { ++userScrolls; });

    f.canvas->jumpTo(300);
    f.canvas->animateTo(600);  // animations are off in tests: a jump
    EXPECT_EQ(userScrolls, 0);
    // Setting the adjustment from outside counts as the user's doing, while the two moves above,
    // made through the canvas, reach only the offset signal.
    f.canvas->get_vadjustment()->set_value(900);  // the scroll bar, the wheel
    EXPECT_EQ(userScrolls, 1);
    EXPECT_EQ(offsets, (std::vector<double>{300, 600, 900}));
    f.canvas->jumpTo(900);
    EXPECT_EQ(offsets.size(), 3u) << "no signal when nothing moved";
}

TEST(ScrollCanvasTest, PaintsOnlyTheViewInContentCoordinates) {
    BRAMET_REQUIRE_GTK();
    CanvasInWindow f;
    f.canvas->setExtent(700'000);
    f.canvas->jumpTo(650'000);
    std::vector<ScrollCanvas::Clip> clips;
    double deviceY = 0;
    f.canvas->setPainter([&](const Cairo::RefPtr<Cairo::Context>& cr, const ScrollCanvas::Clip& clip) {
        clips.push_back(clip);
        // Runs the current transform on a content point: 650,010 less the offset of 650,000 must
        // come out as 10.
        double x = 0, y = 650'010;
        cr->user_to_device(x, y);
        deviceY = y;
        cr->set_source_rgb(1, 0, 0);
        cr->rectangle(0, 650'010, 10, 10);
        cr->fill();
    });
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 300, 200);
    auto cr = Cairo::Context::create(surface);
    f.canvas->paintView(cr);
    // No pending events are run after the painter is set, so the one call comes from paintView
    // itself.
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_DOUBLE_EQ(clips[0].y, 650'000);
    EXPECT_DOUBLE_EQ(clips[0].height, 200);
    EXPECT_DOUBLE_EQ(clips[0].width, 300);
    EXPECT_DOUBLE_EQ(deviceY, 10) << "content y 650,010 lands 10 px into the view";
    // Cairo wants a flush before its pixel memory is read directly.
    surface->flush();
    const unsigned char* px = surface->get_data() + 15 * surface->get_stride() + 5 * 4;
    EXPECT_EQ(px[2], 255) << "the red square is drawn on the surface";

    // A partial redraw hands the painter only the damaged band.
    clips.clear();
    // This rectangle is in view coordinates, on the context already used above. That works because
    // paintView leaves no translation behind; otherwise the clip would miss the surface.
    cr->rectangle(0, 50, 300, 20);
    cr->clip();
    f.canvas->paintView(cr);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_DOUBLE_EQ(clips[0].y, 650'050);
    EXPECT_DOUBLE_EQ(clips[0].height, 20);
}

TEST(ScrollCanvasTest, RevealRangeScrollsTheLeastNeeded) {
    BRAMET_REQUIRE_GTK();
    CanvasInWindow f;
    f.canvas->setExtent(5000);
    f.canvas->jumpTo(1000);
    struct Case {
        const char* name;
        double top, bottom;
        double expected;
    };
    // The cases run in order on one canvas, each from the offset the last one left. Below: 1350 -
    // 200 = 1150. The last range is 500 high and cannot fit, so its top wins over its bottom,
    // which would give 2300.
    const Case cases[] = {
        {"in view", 1050, 1100, 1000},
        {"below", 1300, 1350, 1150},
        {"above", 900, 950, 900},
        {"taller than the view shows its top", 2000, 2500, 2000},
    };
    for (const auto& c : cases) {
        f.canvas->revealRange(c.top, c.bottom);
        EXPECT_DOUBLE_EQ(f.canvas->offset(), c.expected) << c.name;
    }
}

TEST(ScrollCanvasTest, StandaloneCanvasScrollsByWheel) {
    BRAMET_REQUIRE_GTK();
    Gtk::Window window;
    auto* canvas = Gtk::make_managed<ScrollCanvas>();
    window.set_default_size(300, 200);
    window.add(*canvas);
    window.show_all();
    test::pumpPending();
    canvas->setExtent(5000);
    int userScrolls = 0;
    canvas->signalUserScrolled().connect([&] { ++userScrolls; });

    ASSERT_TRUE(test::scrollAt(*canvas, 1));
    test::pumpPending();
    // How far one wheel step goes is left open; it must move down and count as one user scroll,
    // though no scroller is there to handle it.
    EXPECT_GT(canvas->offset(), 0);
    EXPECT_EQ(userScrolls, 1);
}

TEST(ScrollCanvasTest, MouseDragMovesTheContentWhenAsked) {
    BRAMET_REQUIRE_GTK();
    CanvasInWindow f;
    f.canvas->setExtent(5000);
    f.canvas->jumpTo(1000);
    f.canvas->setDragToScroll(true);
    test::sendButton(*f.canvas, GDK_BUTTON_PRESS, 100, 150, 1, 1000);
    test::sendDragMotion(*f.canvas, 100, 50, 1500);
    // Read while the button is still down: 1000 + (150 - 50) = 1100, with nothing taken off for a
    // drag threshold.
    EXPECT_DOUBLE_EQ(f.canvas->offset(), 1100) << "dragging up by 100 px shows 100 px further down";
    test::sendButton(*f.canvas, GDK_BUTTON_RELEASE, 100, 50, 1, 3000);
}

}  // namespace
}  // namespace bramet
