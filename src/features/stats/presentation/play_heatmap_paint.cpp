#include "features/stats/presentation/play_heatmap_paint.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace bramet {

namespace {

color::Argb withOpacity(color::Argb argb, double opacity) {
    const auto alpha = static_cast<color::Argb>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
    return (argb & 0x00FFFFFFu) | (alpha << 24);
}

void setSource(cairo_t* cr, color::Argb argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

HeatmapPicture HeatmapPicture::of(const std::vector<DailyUsage>& days, const CivilDay& today, int months,
                                  const std::string& localeName) {
    HeatmapPicture p;
    p.today = today;
    p.weekEnd = heatmapWeekEnd(today);
    p.weeks = heatmapWeekCount(months);
    p.minutesByDay = heatmapMinutesByDay(days);
    p.thresholds = heatmapThresholds(days);
    p.monthLabels.resize(static_cast<std::size_t>(p.weeks));
    for (int k = 0; k < p.weeks; k += 4) {
        p.monthLabels[static_cast<std::size_t>(k)] =
            heatmapMonthLabel(addDays(p.weekEnd, -7 * k), today, localeName);
    }
    return p;
}

std::optional<std::pair<int, int>> HeatmapGeometry::cellAt(double x, double y, int weeks) {
    const double w = width(weeks);
    if (x < 0 || x >= w || y < 0 || y >= 7 * kPitch) return std::nullopt;
    const int column = static_cast<int>((w - x) / kPitch);
    const int row = static_cast<int>(y / kPitch);
    if (column < 0 || column >= weeks) return std::nullopt;
    return std::make_pair(column, row);
}

color::Argb heatmapColorOf(int level, const HeatmapPalette& palette) {
    static constexpr double kNormal[] = {0.07, 0.30, 0.50, 0.75, 1.0};
    static constexpr double kHigh[] = {0.12, 0.50, 0.68, 0.85, 1.0};
    const int index = std::clamp(level, 0, 4);
    const double* shades = palette.highContrast ? kHigh : kNormal;
    return withOpacity(index == 0 ? palette.onSurface : palette.primary, shades[index]);
}

void drawPlayHeatmap(cairo_t* cr, const HeatmapPicture& picture, const HeatmapPalette& palette) {
    using G = HeatmapGeometry;
    const double width = G::width(picture.weeks);
    double clipX0 = 0, clipY0 = 0, clipX1 = width, clipY1 = G::height();
    cairo_clip_extents(cr, &clipX0, &clipY0, &clipX1, &clipY1);
    for (int k = 0; k < picture.weeks; ++k) {
        const double x = width - (k + 1) * G::kPitch;
        if (x > clipX1 || x + G::kPitch + G::kLabelWidth < clipX0) continue;
        for (int row = 0; row < 7; ++row) {
            const CivilDay day = heatmapCellDay(picture.weekEnd, k, row);
            if (std::chrono::sys_days{day} > std::chrono::sys_days{picture.today}) continue;  // future: blank
            const auto found = picture.minutesByDay.find(dayKeyOf(day));
            const int minutes = found == picture.minutesByDay.end() ? 0 : found->second;
            const color::Argb fill = heatmapColorOf(heatmapLevelOf(minutes, picture.thresholds), palette);
            const double cx = x + G::kMargin;
            const double cy = row * G::kPitch + G::kMargin;
            roundedRect(cr, cx, cy, G::kCell, G::kCell, 6);
            setSource(cr, fill);
            cairo_fill_preserve(cr);
            double lineWidth = 1;
            color::Argb outline = fill;
            if (day == picture.today) {
                outline = withOpacity(palette.onSurface, 0.85);
                lineWidth = 1.5;
            } else if (minutes < 1) {
                outline = withOpacity(palette.onSurface, 0.10);
            }
            setSource(cr, outline);
            cairo_set_line_width(cr, lineWidth);
            cairo_stroke(cr);
            if (picture.focused && picture.focused->first == k && picture.focused->second == row) {
                roundedRect(cr, cx - 1.5, cy - 1.5, G::kCell + 3, G::kCell + 3, 7);
                setSource(cr, palette.primary);
                cairo_set_line_width(cr, 2);
                cairo_stroke(cr);
            }
        }
        const auto& label = picture.monthLabels.size() > static_cast<std::size_t>(k)
                                ? picture.monthLabels[static_cast<std::size_t>(k)]
                                : std::string();
        if (label.empty()) continue;
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string(palette.font.c_str());
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(layout, label.c_str(), -1);
        pango_layout_set_width(layout, static_cast<int>(G::kLabelWidth * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        int lw = 0, lh = 0;
        pango_layout_get_pixel_size(layout, &lw, &lh);
        setSource(cr, withOpacity(palette.onSurface, 0.7));
        cairo_move_to(cr, x + G::kMargin, 7 * G::kPitch + (G::kLabelLine - lh) / 2);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
}

}  // namespace bramet
