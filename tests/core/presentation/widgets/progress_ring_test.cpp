#include "core/presentation/widgets/progress_ring.hpp"

#include <gtest/gtest.h>

#include <gtkmm/cssprovider.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "core/presentation/widgets/gtk_test_support.hpp"

namespace bramet {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;

// Angular distance between two angles on the circle.
double apart(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), kTurn);
    return std::min(d, kTurn - d);
}

TEST(ProgressRingArcTest, TheArcBreathesBetweenATailAndThreeQuarters) {
    struct Case {
        double seconds;
        double sweepTurns;
    } cases[] = {{0.0, 0.08}, {0.65, 0.75}, {1.3, 0.08}, {1.95, 0.75}, {-1.0, 0.08}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_NEAR(progressRingArc(c.seconds).sweep / kTurn, c.sweepTurns, 1e-9);
    }
}

TEST(ProgressRingArcTest, NeitherEndOfTheArcEverJumps) {
    // A millisecond moves either end by a few degrees at most, also across
    // the turn of each breath, where the start takes over what the tail lost.
    RingArc before = progressRingArc(0);
    for (int ms = 1; ms <= 6000; ++ms) {
        const RingArc now = progressRingArc(ms / 1000.0);
        ASSERT_LT(apart(now.start, before.start), 0.05) << ms << " ms";
        ASSERT_LT(apart(now.start + now.sweep, before.start + before.sweep), 0.05) << ms << " ms";
        ASSERT_GE(now.start, 0.0);
        ASSERT_LT(now.start, kTurn);
        before = now;
    }
}

// Pixels the ring paints over a transparent square; the picture goes to
// `png` when named.
int paintedPixels(Gtk::Window& window, ProgressRing& ring, const char* png = nullptr) {
    test::settle();
    window.check_resize();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40, 40);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(ring.gobj()), cr->cobj());
    surface->flush();
    if (png) {
        const char* binary = std::getenv("BRAMET_BINARY_DIR");
        const auto dir = std::filesystem::path(binary ? binary : ".") / "screenshots" / "widgets";
        std::filesystem::create_directories(dir);
        surface->write_to_png((dir / png).string());
    }
    int count = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) count += surface->get_data()[y * surface->get_stride() + x * 4 + 3] != 0;
    }
    return count;
}

TEST(ProgressRingTest, DrawsItsArcOnlyWhileItTurns) {
    BRAMET_REQUIRE_GTK();
    Gtk::OffscreenWindow window;
    ProgressRing ring;
    ring.set_size_request(40, 40);
    // The theme fades a spinner in as it starts; the fade waits for frames
    // this test does not run, and the ring's own rule is what is tested.
    auto opaque = Gtk::CssProvider::create();
    opaque->load_from_data("spinner { opacity: 1; }");
    ring.get_style_context()->add_provider(opaque, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    window.add(ring);
    window.show_all();
    EXPECT_EQ(paintedPixels(window, ring), 0) << "a stopped ring shows nothing";
    ring.start();
    EXPECT_GT(paintedPixels(window, ring, "progress_ring.png"), 20) << "a turning ring shows its arc";
    ring.stop();
    EXPECT_EQ(paintedPixels(window, ring), 0);
}

}  // namespace
}  // namespace bramet
