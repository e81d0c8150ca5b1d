// The floating island draws its pill and shadow from a picture it keeps:
// at every width, after a change of width either way, and after a change
// of style, it must look as the style draws a plain box of its classes.

#include "core/presentation/widgets/floating_island.hpp"

#include <gtest/gtest.h>

#include <gdkmm/window.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "core/presentation/widgets/component_css.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"

namespace bramet {
namespace {

// Room around the widget for its shadow.
constexpr int kRoom = 12;

Cairo::RefPtr<Cairo::ImageSurface> drawn(Gtk::Widget& widget) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width() + 2 * kRoom,
                                               widget.get_allocated_height() + 2 * kRoom);
    auto cr = Cairo::Context::create(surface);
    cr->translate(kRoom, kRoom);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
    surface->flush();
    return surface;
}

// The largest difference of one channel between two pictures of one size.
int islandLargestDifference(const Cairo::RefPtr<Cairo::ImageSurface>& a, const Cairo::RefPtr<Cairo::ImageSurface>& b) {
    if (a->get_width() != b->get_width() || a->get_height() != b->get_height()) return 256;
    int largest = 0;
    for (int y = 0; y < a->get_height(); ++y) {
        const unsigned char* rowA = a->get_data() + y * a->get_stride();
        const unsigned char* rowB = b->get_data() + y * b->get_stride();
        for (int x = 0; x < a->get_width() * 4; ++x) largest = std::max(largest, std::abs(rowA[x] - rowB[x]));
    }
    return largest;
}

// Runs the loop until the window has painted a frame: styles are
// recomputed in the frame before its paint, as on screen.
void paintedFrame(Gtk::Window& window) {
    bool painted = false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    ASSERT_NE(clock, nullptr);
    const gulong id =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }), &painted);
    window.queue_draw();
    const gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!painted && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
    g_signal_handler_disconnect(clock, id);
    ASSERT_TRUE(painted);
}

struct Pair {
    Pair() {
        installComponentCss(plain);
        plain.get_style_context()->add_class("bramet-island");
        plain.get_style_context()->add_class("ink-outline");
        for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&island), static_cast<Gtk::Widget*>(&plain)}) {
            w->set_halign(Gtk::ALIGN_START);
            column.pack_start(*w, Gtk::PACK_SHRINK);
        }
        column.set_spacing(3 * kRoom);
        column.set_margin_start(kRoom);
        column.set_margin_top(kRoom);
        window.set_default_size(700, 300);
        window.add(column);
        window.show_all();
        test::settleLayout(window);
    }
    void resize(int width, int height) {
        island.set_size_request(width, height);
        plain.set_size_request(width, height);
        test::settleLayout(window);
    }
    Gtk::Window window;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
    FloatingIsland island;
    Gtk::Box plain;
};

TEST(FloatingIslandTest, LooksAsTheStyleDrawsItAtEveryWidth) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "no display";
    Pair pair;
    // One island through all sizes: narrower than its kept picture, much
    // wider (the stretched middle), back, and taller.
    const struct Size {
        int width;
        int height;
    } sizes[] = {{300, 44}, {120, 44}, {40, 44}, {90, 44}, {640, 44}, {300, 60}, {44, 44}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        pair.resize(s.width, s.height);
        ASSERT_EQ(pair.island.get_allocated_width(), s.width);
        ASSERT_EQ(pair.plain.get_allocated_width(), s.width);
        EXPECT_LE(islandLargestDifference(drawn(pair.island), drawn(pair.plain)), 2);
    }
}

// The colour at a point of a widget drawn on a surface of the window's own
// kind, as on screen (a picture's surface would make the island draw anew).
std::array<int, 3> onScreen(Gtk::Widget& widget, int x, int y) {
    const int width = widget.get_allocated_width() + 2 * kRoom;
    const int height = widget.get_allocated_height() + 2 * kRoom;
    cairo_surface_t* screen =
        gdk_window_create_similar_surface(widget.get_window()->gobj(), CAIRO_CONTENT_COLOR_ALPHA, width, height);
    cairo_t* cr = cairo_create(screen);
    cairo_translate(cr, kRoom, kRoom);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr);
    cairo_destroy(cr);
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto copy = Cairo::Context::create(image);
    cairo_set_source_surface(copy->cobj(), screen, 0, 0);
    copy->paint();
    image->flush();
    cairo_surface_destroy(screen);
    // BGRA in memory.
    const unsigned char* p = image->get_data() + (kRoom + y) * image->get_stride() + (kRoom + x) * 4;
    return {p[2], p[1], p[0]};
}

TEST(FloatingIslandTest, FollowsANewStyleOnScreen) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "no display";
    Pair pair;
    pair.resize(200, 44);
    paintedFrame(pair.window);
    const auto before = onScreen(pair.island, 100, 22);
    ASSERT_FALSE(before[0] > 180 && before[1] < 60) << "the pill is not red before";
    // A class that turns the pill red, as a theme change would: its size
    // and shadow stay, so only the new style can tell the kept picture is old.
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".bramet-island.warm { background-color: #d02020; }");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_USER);
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&pair.island), static_cast<Gtk::Widget*>(&pair.plain)}) {
        w->get_style_context()->add_class("warm");
    }
    paintedFrame(pair.window);
    const auto island = onScreen(pair.island, 100, 22);
    EXPECT_EQ(island, onScreen(pair.plain, 100, 22));
    EXPECT_GT(island[0], 180);
    EXPECT_LT(island[1], 60);
    EXPECT_LE(islandLargestDifference(drawn(pair.island), drawn(pair.plain)), 2);
    Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css);
}

}  // namespace
}  // namespace bramet
