#pragma once

// The "When you play" chart: 24 bars for the hours 0 to 23, each 7 px wide
// with rounded ends over a faint bar reaching the chart's top, the hour under
// 0, 6, 12 and 18, and a tooltip with the hour and its minutes. A plain
// drawing function and the widget that shows it. Main thread or tests.

#include <cairo.h>
#include <gtkmm/drawingarea.h>

#include <optional>
#include <string>

#include "core/theme/color/color_utils.hpp"
#include "core/theme/theme_controller.hpp"
#include "features/stats/domain/stats_summary.hpp"

namespace bramet {

struct HourChartPalette {
    color::Argb bar = 0xFF6750A4;
    color::Argb label = 0xFF49454F;
    std::string font = "Sans 9";
};

struct HourChartGeometry {
    static constexpr double kHeight = 140;
    static constexpr double kBarWidth = 7;
    static constexpr double kLabelLine = 20;
    // The centre of an hour's bar in a chart of that width.
    static double barCentre(int hour, double width) { return (hour + 0.5) * width / 24.0; }
    // The hour whose slot holds x, or none outside the chart.
    static std::optional<int> hourAt(double x, double width);
};

// "7:00\n12 min"
std::string hourChartTooltip(int hour, int minutes);

void drawHourChart(cairo_t* cr, const HourChart& chart, const HourChartPalette& palette, double width);

class HourChartView : public Gtk::DrawingArea {
public:
    explicit HourChartView(ThemeDataHolder& theme);
    ~HourChartView() override { _themeConnection.disconnect(); }
    void setChart(HourChart chart);
    const HourChart& chart() const { return _chart; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    ThemeDataHolder& _theme;
    HourChart _chart;
    sigc::connection _themeConnection;
};

}  // namespace bramet
