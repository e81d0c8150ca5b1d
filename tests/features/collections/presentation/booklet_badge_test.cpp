/*
 * Checks the badge's measured size and its painted pixels, drawing on cairo image surfaces so that
 * no window is needed. The painting test also saves one picture per colour scheme.
 */
#include "features/collections/presentation/booklet_badge.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace bramet {
namespace {

std::filesystem::path screenshotDir() {
    // Without the variable the pictures go under the working directory.
    const char* build = std::getenv("BRAMET_BINARY_DIR");
    auto dir = std::filesystem::path(build ? build : ".") / "screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

std::uint32_t pixelAt(cairo_surface_t* surface, int x, int y) {
    // Pending drawing has to reach the memory buffer before it is read directly.
    cairo_surface_flush(surface);
    // The stride is in bytes, so the row offset is added before the cast to 32-bit pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                 cairo_image_surface_get_stride(surface) * y);
    // RGB24 leaves the top eight bits undefined, so they are masked off.
    return row[x] & 0xFFFFFF;
}

TEST(BookletBadge, AtLeast34WideAndGrowsWithTheNumber) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
    cairo_t* cr = cairo_create(surface);
    const auto one = BookletBadge::measure(cr, "1");
    const auto six = BookletBadge::measure(cr, "123456");
    EXPECT_DOUBLE_EQ(one.width, BookletBadge::kMinWidth);
    EXPECT_GT(six.width, BookletBadge::kMinWidth);
    EXPECT_DOUBLE_EQ(one.height, six.height);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(BookletBadge, PaintsARingedPillInBothSchemes) {
    const char* numbers[] = {"1", "12", "12a", "IV", "123456"};
    for (const bool dark : {false, true}) {
        const auto colors = dark ? BookletBadgeColors::dark() : BookletBadgeColors::light();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 120, 200);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, dark ? 0.08 : 1, dark ? 0.08 : 1, dark ? 0.09 : 1);
        cairo_paint(cr);
        // The first pill starts at (8, 8), so the pixels read below are (20, 9), near its top
        // edge, and (13, 20), five pixels in from its left edge.
        double y = 8;
        for (const char* n : numbers) {
            BookletBadge::paint(cr, 8, y, n, colors);
            y += BookletBadge::measure(cr, n).height + 8;
        }
        // The surface outlives its context and can still be read and saved.
        cairo_destroy(cr);
        // The left end of the first pill: ring colour at its rim, primary inside it.
        EXPECT_EQ(pixelAt(surface, 8 + 12, 9), colors.surfaceContainerLow & 0xFFFFFF);
        EXPECT_EQ(pixelAt(surface, 8 + 5, 8 + 12), colors.primary & 0xFFFFFF);
        const auto file = screenshotDir() / (std::string("booklet_badge_") + (dark ? "dark" : "light") + ".png");
        EXPECT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
    }
}

}  // namespace
}  // namespace bramet
