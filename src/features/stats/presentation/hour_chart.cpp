/*
 * Draws 24 hourly bars with cairo and wraps them in a widget with tooltips. setChart stores the
 * values and queues a redraw; on_draw then takes the theme's colours and passes everything to
 * drawHourChart, which needs no widget. Drawing and tooltips share HourChartGeometry, so the hour
 * found under the pointer matches the bar painted there at any width.
 */
#include "features/stats/presentation/hour_chart.hpp"

#include <sigc++/adaptors/track_obj.h>
#include <gtkmm/tooltip.h>
#include <pango/pangocairo.h>

#include <cmath>

#include <fmt/format.h>

namespace bramet {

namespace {

// The alpha byte of argb is ignored; transparency comes from opacity alone.
void setChartSource(cairo_t* cr, color::Argb argb, double opacity = 1) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          opacity);
}

// Adds the outline to the current path only; the caller sets the colour and fills. A bar shorter
// than its own width becomes a plain rectangle, because the two end arcs would overlap.
void bar(cairo_t* cr, double x, double top, double bottom) {
    const double r = HourChartGeometry::kBarWidth / 2;
    if (bottom - top < 2 * r) {
        cairo_rectangle(cr, x - r, top, 2 * r, bottom - top);
        return;
    }
    cairo_new_sub_path(cr);
    // Cairo angles grow clockwise on screen, so pi to 2 pi passes over the top and 0 to pi passes
    // under the bottom.
    cairo_arc(cr, x, top + r, r, M_PI, 2 * M_PI);
    cairo_arc(cr, x, bottom - r, r, 0, M_PI);
    cairo_close_path(cr);
}

}  // namespace

std::optional<int> HourChartGeometry::hourAt(double x, double width) {
    if (width <= 0 || x < 0 || x >= width) return std::nullopt;
    // At width 240 each slot is 10 wide, so x = 75 falls in hour 7.
    return std::clamp(static_cast<int>(x * 24.0 / width), 0, 23);
}

std::string hourChartTooltip(int hour, int minutes) { return fmt::format("{}:00\n{} min", hour, minutes); }

void drawHourChart(cairo_t* cr, const HourChart& chart, const HourChartPalette& palette, double width) {
    using G = HourChartGeometry;
    const double bottom = G::kHeight - G::kLabelLine;
    const double top = G::kBarWidth / 2;
    const double span = bottom - top;
    for (int hour = 0; hour < 24; ++hour) {
        const double x = G::barCentre(hour, width);
        bar(cr, x, top, bottom);
        setChartSource(cr, palette.bar, 0.10);
        cairo_fill(cr);
        const int minutes = chart.minutes[static_cast<std::size_t>(hour)];
        if (minutes > 0) {
            // The busiest hour fills the span of 116.5: with a top of 60, 30 minutes give a height
            // of 58.25.
            const double h = span * minutes / std::max(1, chart.top);
            bar(cr, x, bottom - h, bottom);
            setChartSource(cr, palette.bar);
            cairo_fill(cr);
        }
        if (hour % 6 != 0) continue;
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string(palette.font.c_str());
        pango_layout_set_font_description(layout, font);
        // The layout keeps its own copy of the description, so this one can be freed at once.
        pango_font_description_free(font);
        const std::string text = std::to_string(hour);
        pango_layout_set_text(layout, text.c_str(), -1);
        int lw = 0, lh = 0;
        pango_layout_get_pixel_size(layout, &lw, &lh);
        setChartSource(cr, palette.label);
        cairo_move_to(cr, x - lw / 2.0, bottom + (G::kLabelLine - lh) / 2);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
}

HourChartView::HourChartView(ThemeDataHolder& theme) : _theme(theme) {
    set_name("stats_hour_chart");
    set_size_request(-1, static_cast<int>(HourChartGeometry::kHeight));
    set_has_tooltip(true);
    signal_query_tooltip().connect(
        [this](int x, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            const auto hour = HourChartGeometry::hourAt(x, get_allocated_width());
            if (!hour) return false;
            tooltip->set_text(hourChartTooltip(*hour, _chart.minutes[static_cast<std::size_t>(*hour)]));
            const double centre = HourChartGeometry::barCentre(*hour, get_allocated_width());
            // The tip belongs to a strip 12 px wide around the bar's centre, so it is placed by
            // the bar and not by the pointer.
            tooltip->set_tip_area(Gdk::Rectangle(static_cast<int>(centre - 6), 0, 12, get_allocated_height()));
            return true;
        },
        false);
    // Cut when the chart goes: the theme outlives every screen.
    _themeConnection = _theme.signalChanged().connect(sigc::track_obj([this](const auto&) { queue_draw(); }, *this));
}

void HourChartView::setChart(HourChart chart) {
    _chart = chart;
    queue_draw();
}

bool HourChartView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    HourChartPalette palette;
    // Without a theme the palette keeps its default colours.
    if (const auto& theme = _theme.get()) {
        palette.bar = (*theme)[color::ColorRole::primary];
        palette.label = (*theme)[color::ColorRole::onSurfaceVariant];
    }
    drawHourChart(cr->cobj(), _chart, palette, get_allocated_width());
    return true;
}

}  // namespace bramet
