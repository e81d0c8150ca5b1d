/*
 * Checks a strip that keeps wide content within its room, slides it sideways and fades the side
 * where it is cut. The range calculation is tested as plain arithmetic without a display. The
 * other tests build a StripPage, where the strip sits in a clickable row inside a vertically
 * scrolling page, and send it synthetic scrolls and clicks. Since the strip shares its events with
 * the row and the page, the tests look both at what it takes for itself and at what it lets
 * through.
 */
#include "core/presentation/widgets/clipped_strip.hpp"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"

namespace bramet {
namespace {

TEST(ClippedStripTest, SlidesOnlyAsFarAsTheContentOverflows) {
    struct Case {
        int natural, room, range;
    };
    // The range is the overflow, held at zero: 600 in a room of 200 leaves 400 to slide, while 120
    // in 200 would give -80 and becomes 0. With no room at all the whole width of 10 is left.
    const Case cases[] = {{600, 200, 400}, {200, 200, 0}, {120, 200, 0}, {0, 0, 0}, {10, 0, 10}};
    for (const auto& c : cases) EXPECT_EQ(clippedStripRange(c.natural, c.room), c.range) << c.natural << "/" << c.room;
}

// The area paints one opaque colour, so any transparency measured later comes from the strip's
// fade. It is a managed widget: the container it is added to takes care of freeing it.
Gtk::DrawingArea* filledArea(int width, int height) {
    auto* area = Gtk::make_managed<Gtk::DrawingArea>();
    area->set_size_request(width, height);
    area->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source_rgb(0.2, 0.4, 0.6);
        cr->paint();
        return true;
    });
    return area;
}

// A 200-pixel page scrolling down a column: a strip of 600 pixels of content
// over a tall body, inside a row that takes clicks.
struct StripPage {
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
    Gtk::EventBox row;
    ClippedStrip* strip = nullptr;
    Glib::RefPtr<Gtk::GestureMultiPress> press;
    int taps = 0;

    StripPage() {
        window.set_default_size(200, 300);
        // With horizontal scrolling off, the scroller takes its width from its content. A strip
        // that asked for its full 600 pixels would therefore widen the page, which the width test
        // would notice.
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        strip = Gtk::make_managed<ClippedStrip>(*filledArea(600, 30));
        row.add(*strip);
        press = Gtk::GestureMultiPress::create(row);
        press->signal_released().connect([this](int, double, double) { ++taps; });
        column.pack_start(row, Gtk::PACK_SHRINK);
        // This body is far taller than the 300-pixel window, which gives the page somewhere to
        // scroll.
        column.pack_start(*filledArea(200, 2000), Gtk::PACK_SHRINK);
        scroller.add(column);
        window.add(scroller);
        window.show_all();
        test::settle();
    }
};

TEST(ClippedStripTest, WideContentKeepsTheRowToThePageAndFadesWhereItIsCut) {
    BRAMET_REQUIRE_GTK();
    StripPage page;
    EXPECT_LE(page.strip->get_allocated_width(), 200) << "the content did not widen the page";
    EXPECT_EQ(page.strip->range(), 600 - page.strip->get_allocated_width());
    const int w = page.strip->get_allocated_width();
    // A height of 15 is the middle of the 30-pixel strip, so the samples avoid its top and bottom
    // edges.
    EXPECT_GT(test::alphaAt(*page.strip, 2, 15), 0.95) << "the start is not cut";
    EXPECT_GT(test::alphaAt(*page.strip, w / 2, 15), 0.95);
    EXPECT_LT(test::alphaAt(*page.strip, w - 1, 15), 0.1) << "the cut end fades out";

    page.strip->scrollTo(page.strip->range());
    test::settle();
    EXPECT_LT(test::alphaAt(*page.strip, 0, 15), 0.1) << "slid to the end, the cut start fades";
    EXPECT_GT(test::alphaAt(*page.strip, w - 1, 15), 0.95) << "and the end is whole";
}

TEST(ClippedStripTest, SidewaysScrollsSlideTheStripAndPlainOnesScrollThePage) {
    BRAMET_REQUIRE_GTK();
    StripPage page;
    auto page_offset = [&] { return page.scroller.get_vadjustment()->get_value(); };
    struct Case {
        const char* what;
        GdkScrollDirection direction;
        // The deltas matter for GDK_SCROLL_SMOOTH; the wheel rows carry their direction in the
        // event itself and leave these at 0.
        double dx, dy;
        GdkModifierType state;
        bool slides;  // else the page scrolls
    };
    const Case cases[] = {
        {"wheel down", GDK_SCROLL_DOWN, 0, 0, GdkModifierType(0), false},
        {"touchpad down", GDK_SCROLL_SMOOTH, 0, 1, GdkModifierType(0), false},
        {"wheel down with Shift", GDK_SCROLL_DOWN, 0, 0, GDK_SHIFT_MASK, true},
        {"touchpad right", GDK_SCROLL_SMOOTH, 1, 0, GdkModifierType(0), true},
        {"wheel right", GDK_SCROLL_RIGHT, 0, 0, GdkModifierType(0), true},
    };
    for (const auto& c : cases) {
        // Both offsets go back to 0 before each row. Otherwise a slide left over from the row
        // before would break the check that the other one did not move.
        page.strip->scrollTo(0);
        page.scroller.get_vadjustment()->set_value(0);
        test::settle();
        test::sendScroll(*page.strip, 20, 15, c.direction, c.dx, c.dy, c.state);
        test::settle();
        if (c.slides) {
            EXPECT_GT(page.strip->offset(), 0) << c.what;
            EXPECT_EQ(page_offset(), 0) << c.what;
        } else {
            EXPECT_EQ(page.strip->offset(), 0) << c.what;
            EXPECT_GT(page_offset(), 0) << c.what;
        }
    }
    // Never past either end.
    page.strip->scrollTo(-50);
    EXPECT_EQ(page.strip->offset(), 0);
    // Out-of-range targets are clamped: -50 gives 0, and 10000 gives the range, which is 400 when
    // the strip is 200 wide.
    page.strip->scrollTo(10'000);
    EXPECT_EQ(page.strip->offset(), page.strip->range());
}

TEST(ClippedStripTest, AClickOnTheStripReachesTheRowAroundIt) {
    BRAMET_REQUIRE_GTK();
    StripPage page;
    // The row counts releases, so both halves of the click have to pass through the strip.
    test::click(*page.strip, 40, 15);
    test::settle();
    EXPECT_EQ(page.taps, 1);
}

}  // namespace
}  // namespace bramet
