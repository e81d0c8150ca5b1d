#include "features/library/presentation/home/home_panel_chrome.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

int alphaAt(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
    s->flush();
    return s->get_data()[y * s->get_stride() + x * 4 + 3];
}

TEST(PanelTopShadow, ShadowsOnlyAboveThePanelAndIsMadeOncePerColourAndWidth) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 32);
    auto cr = Cairo::Context::create(surface);
    PanelTopShadow shadow;
    shadow.paint(cr, 200, 0xFF000000, 1);
    EXPECT_GT(alphaAt(surface, 100, 5), 0);    // just above the panel's top edge
    EXPECT_EQ(alphaAt(surface, 100, 20), 0);   // on the panel itself: nothing
    EXPECT_LT(alphaAt(surface, 100, 0), alphaAt(surface, 100, 5));  // fading out upwards
    EXPECT_LT(alphaAt(surface, 100, 5), 40);   // a soft shadow, 0.13 at most
    EXPECT_EQ(shadow.renders(), 1);

    // Scrolling repaints at other opacities without blurring again.
    shadow.paint(cr, 200, 0xFF000000, 0.5);
    shadow.paint(cr, 200, 0xFF000000, 0);
    EXPECT_EQ(shadow.renders(), 1);
    shadow.paint(cr, 200, 0xFF101010, 1);
    shadow.paint(cr, 180, 0xFF101010, 1);
    EXPECT_EQ(shadow.renders(), 3);
}

}  // namespace
}  // namespace bramet
