// The heatmap drawn headless on an image surface: future days stay blank,
// today wears the strong outline, level 5 looks like level 4, and the hours
// chart's bar for 45 seconds is not drawn.

#include "features/stats/presentation/play_heatmap_paint.hpp"

#include <gtest/gtest.h>

#include "features/stats/presentation/hour_chart.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Owns an image surface and reads single pixels back. A new ARGB32 image is fully transparent, so
// a pixel of 0 means that nothing was painted there.
struct Surface {
    Surface(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
    ~Surface() { cairo_surface_destroy(surface); }
    // Flushes first, since cairo may hold back drawing until then. Rows are found by the stride,
    // which is in bytes and may exceed the width times 4. Fractions of x and y are cut off, and
    // both must lie inside the image.
    std::uint32_t at(double x, double y) {
        cairo_surface_flush(surface);
        auto* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        return *reinterpret_cast<std::uint32_t*>(data + static_cast<int>(y) * stride + static_cast<int>(x) * 4);
    }
    cairo_surface_t* surface;
};

TEST(PlayHeatmapPaintTest, FutureBlankTodayOutlinedAndLevelFiveLikeFour) {
    // Wednesday 11 March 2026: Thursday to Sunday of this week are in the future.
    const CivilDay today = 2026y / March / 11d;
    // Two weeks, with Monday as row 0: 9 and 10 March fall in the current week (column 0), 2 to 4
    // March in the one before (column 1). Today has no usage of its own.
    std::vector<DailyUsage> days{{"2026-03-09", 5min}, {"2026-03-10", 10min}, {"2026-03-02", 20min},
                                 {"2026-03-03", 41min}, {"2026-03-04", 300min}};
    auto picture = HeatmapPicture::of(days, today, 5, "en");
    // Sorted, the minutes are 5, 10, 20, 41 and 300; the thresholds are the upper four, so the
    // longest day equals the fourth and cannot go past it.
    ASSERT_EQ(picture.thresholds, (HeatmapThresholds{10, 20, 41, 300}));
    picture.thresholds = {10, 20, 40, 41};  // 300 minutes is then above the fourth: level 5
    const int width = static_cast<int>(HeatmapGeometry::width(picture.weeks));
    Surface s(width, static_cast<int>(HeatmapGeometry::height()));
    cairo_t* cr = cairo_create(s.surface);
    drawPlayHeatmap(cr, picture, HeatmapPalette{});
    // Ends the drawing context before any pixel is read; the image itself belongs to the Surface.
    cairo_destroy(cr);

    using G = HeatmapGeometry;
    // Columns count from the right edge, so column 0 is the newest week; the added half reaches
    // the middle of the cell.
    auto centre = [&](int column, int row) {
        return s.at(width - (column + 0.5) * G::kPitch, (row + 0.5) * G::kPitch);
    };
    auto edge = [&](int column, int row) {  // on the outline, halfway down the left side
        return s.at(width - (column + 1) * G::kPitch + G::kMargin, (row + 0.5) * G::kPitch);
    };
    EXPECT_EQ(centre(0, 3), 0u) << "Thursday is still to come";
    EXPECT_EQ(centre(0, 6), 0u);
    EXPECT_NE(centre(0, 2), 0u) << "today is drawn";
    EXPECT_NE(edge(0, 2), centre(0, 2)) << "today's outline stands out";
    EXPECT_EQ(centre(1, 2), centre(1, 1)) << "level 5 (300 min) looks like level 4 (41 min)";
    // Both are Mondays: 20 minutes on 2 March is level 2, 5 minutes on 9 March level 1.
    EXPECT_NE(centre(1, 0), centre(0, 0)) << "20 min and 5 min differ";
    EXPECT_EQ(HeatmapGeometry::cellAt(width - 1, 1, picture.weeks), std::make_pair(0, 0));
    // Just below the seven day rows there is no cell to hit.
    EXPECT_FALSE(HeatmapGeometry::cellAt(width - 1, 7 * G::kPitch + 2, picture.weeks)) << "the label line";
}

// The top byte of the colour is its opacity, the percentage of 255 rounded to the nearest: 7 % is
// 17.85 and gives 18, 30 % is 76.5 and gives 77. Cutting off instead would give 17 and 76.
TEST(PlayHeatmapPaintTest, LevelColoursFollowContrast) {
    HeatmapPalette normal;
    HeatmapPalette high = normal;
    high.highContrast = true;
    EXPECT_EQ(heatmapColorOf(0, normal) >> 24, 18u);   // 7 %
    EXPECT_EQ(heatmapColorOf(0, high) >> 24, 31u);     // 12 %
    EXPECT_EQ(heatmapColorOf(1, normal) >> 24, 77u);   // 30 %
    EXPECT_EQ(heatmapColorOf(3, high) >> 24, 217u);    // 85 %
    EXPECT_EQ(heatmapColorOf(5, normal), heatmapColorOf(4, normal));
}

TEST(PlayHeatmapPaintTest, HoursChartDrawsOnlyWholeMinutes) {
    const auto chart = hourChartOf({{21, 12min}, {3, 45s}});
    Surface s(480, static_cast<int>(HourChartGeometry::kHeight));
    cairo_t* cr = cairo_create(s.surface);
    drawHourChart(cr, chart, HourChartPalette{}, 480);
    cairo_destroy(cr);
    // Six pixels above the label line, near the foot of the bars, where even a low bar would show.
    const double low = HourChartGeometry::kHeight - HourChartGeometry::kLabelLine - 6;
    const auto faint = s.at(HourChartGeometry::barCentre(3, 480), low);
    // Hour 4 has no usage at all and serves as the reference for an undrawn bar.
    EXPECT_EQ(faint, s.at(HourChartGeometry::barCentre(4, 480), low)) << "45 s: only the faint bar";
    EXPECT_NE(faint, s.at(HourChartGeometry::barCentre(21, 480), low));
    // The last pixel column still belongs to hour 23; no hour 24 comes out at the right edge.
    EXPECT_EQ(HourChartGeometry::hourAt(479, 480), 23);
    EXPECT_EQ(hourChartTooltip(7, 12), "7:00\n12 min");
}

}  // namespace
}  // namespace bramet::test
