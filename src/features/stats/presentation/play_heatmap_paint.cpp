/*
 * Turns daily usage into a HeatmapPicture and paints it with cairo and pango. HeatmapPicture::of()
 * does the calendar work once and stores minutes and labels by column, so drawPlayHeatmap() needs
 * no date lookups for its cells and limits its loops to the columns near the clip. Drawing, hit
 * testing and labels share one layout: column 0 is the current week at the right edge and higher
 * columns lie further left. Painting goes from the ordinary squares to today's square, the focus
 * ring and the labels, so the later ones lie on top.
 */
#include "features/stats/presentation/play_heatmap_paint.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace bramet {

namespace {

// Replaces the colour's alpha and does not multiply it: 0xFF6750A4 at 0.5 gives 127.5, rounded to
// 128, so 0x806750A4.
color::Argb withOpacity(color::Argb argb, double opacity) {
    const auto alpha = static_cast<color::Argb>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
    return (argb & 0x00FFFFFFu) | (alpha << 24);
}

void setHeatmapSource(cairo_t* cr, color::Argb argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

// The four corner arcs run clockwise from the top right, and cairo joins them with straight edges.
// The new sub-path prevents a line from an earlier current point. The radius must not exceed half
// of either side.
void heatmapRoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

// Leaves focused empty, so a caller that replaces a picture has to carry the focus over itself.
HeatmapPicture HeatmapPicture::of(const std::vector<DailyUsage>& days, const CivilDay& today, int months,
                                  const std::string& localeName) {
    HeatmapPicture p;
    p.today = today;
    p.weekEnd = heatmapWeekEnd(today);
    p.weeks = heatmapWeekCount(months);
    p.minutesByDay = heatmapMinutesByDay(days);
    p.thresholds = heatmapThresholds(days);
    // Every cell starts as -1, and days up to today are then overwritten with their minutes or 0.
    // That keeps "not yet here" apart from "nothing played". Column 3, row 2 is stored at 3 * 7 +
    // 2 = 23.
    p.cellMinutes.assign(static_cast<std::size_t>(p.weeks) * 7, -1);
    const auto todayDays = std::chrono::sys_days{today};
    for (int k = 0; k < p.weeks; ++k) {
        for (int row = 0; row < 7; ++row) {
            const CivilDay day = heatmapCellDay(p.weekEnd, k, row);
            if (std::chrono::sys_days{day} > todayDays) continue;
            const auto found = p.minutesByDay.find(dayKeyOf(day));
            p.cellMinutes[static_cast<std::size_t>(k * 7 + row)] = found == p.minutesByDay.end() ? 0 : found->second;
        }
    }
    p.monthLabels.resize(static_cast<std::size_t>(p.weeks));
    // Labels sit on columns 0, 4, 8 and so on, counted from the right. Each is taken from the last
    // day of its column's week: column 4 uses the day 28 days before weekEnd.
    for (int k = 0; k < p.weeks; k += 4) {
        p.monthLabels[static_cast<std::size_t>(k)] =
            heatmapMonthLabel(addDays(p.weekEnd, -7 * k), today, localeName);
    }
    return p;
}

// Measures the column from the right edge: with 22 weeks (572 px), the point (560, 60) gives 12 /
// 26 = 0 and 60 / 26 = 2, so column 0, row 2. The margins around a square count as part of its
// cell, so the pointer finds no gaps between days.
std::optional<std::pair<int, int>> HeatmapGeometry::cellAt(double x, double y, int weeks) {
    const double w = width(weeks);
    if (x < 0 || x >= w || y < 0 || y >= 7 * kPitch) return std::nullopt;
    const int column = static_cast<int>((w - x) / kPitch);
    const int row = static_cast<int>(y / kPitch);
    if (column < 0 || column >= weeks) return std::nullopt;
    return std::make_pair(column, row);
}

// Level 0 is a faint tint of the text colour, higher levels are the primary colour at rising
// opacity. Level 2 is drawn at 0.50, or at 0.68 in high contrast. The clamp keeps the table index
// valid for any level.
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
    // Only the columns the clip reaches (a label may run 88 px to the right).
    const int firstColumn = std::max(0, static_cast<int>((width - clipX1) / G::kPitch) - 1);
    // For a 572 px strip clipped to 100..300, the first column is 10 - 1 = 9 and the last is (572
    // - 100 + 88) / 26 + 1 = 22, cut to 21. With no weeks the last column is -1 and the loops do
    // not run.
    const int lastColumn =
        std::min(picture.weeks - 1, static_cast<int>((width - clipX0 + G::kLabelWidth) / G::kPitch) + 1);
    const auto cellX = [&](int column) { return width - (column + 1) * G::kPitch + G::kMargin; };
    const auto cellY = [](int row) { return row * G::kPitch + G::kMargin; };
    const int todayRow = isoWeekday(picture.today) - 1;
    const std::size_t cells = picture.cellMinutes.size();

    // Each shade's square is drawn once into a small picture and then copied
    // to its cells: 2,000 pixel-aligned copies instead of 2,000 curved fills.
    double scaleX = 1, scaleY = 1;
    // At a device scale of 2 each 24 px sprite gets 48 x 48 real pixels, so the copies stay sharp
    // on dense screens.
    cairo_surface_get_device_scale(cairo_get_target(cr), &scaleX, &scaleY);
    // One pixel is added on each side because the 1 px outline reaches half a pixel beyond the
    // square. Cells are 26 px apart, so neighbouring sprites do not overlap.
    const double sprite = G::kCell + 2;
    cairo_surface_t* sprites[5] = {};
    for (int shade = 0; shade <= 4; ++shade) {
        sprites[shade] = cairo_surface_create_similar_image(cairo_get_target(cr), CAIRO_FORMAT_ARGB32,
                                                            static_cast<int>(std::ceil(sprite * scaleX)),
                                                            static_cast<int>(std::ceil(sprite * scaleY)));
        cairo_surface_set_device_scale(sprites[shade], scaleX, scaleY);
        cairo_t* sc = cairo_create(sprites[shade]);
        heatmapRoundedRect(sc, 1, 1, G::kCell, G::kCell, 6);
        setHeatmapSource(sc, heatmapColorOf(shade, palette));
        cairo_fill_preserve(sc);
        // A played day is outlined in its own colour, a day without play faintly.
        setHeatmapSource(sc, shade == 0 ? withOpacity(palette.onSurface, 0.10) : heatmapColorOf(shade, palette));
        cairo_set_line_width(sc, 1);
        // The inner half of the outline lies over the fill, so a translucent shade gets a stronger
        // rim: 0.30 over 0.30 comes to about 0.51.
        cairo_stroke(sc);
        cairo_destroy(sc);
    }
    for (int k = firstColumn; k <= lastColumn; ++k) {
        for (int row = 0; row < 7; ++row) {
            const std::size_t i = static_cast<std::size_t>(k * 7 + row);
            // Today is left out because it is painted below with its own outline; its translucent
            // fill would look darker if drawn twice.
            if (i >= cells || (k == 0 && row == todayRow)) continue;
            const int minutes = picture.cellMinutes[i];
            if (minutes < 0) continue;  // still to come: blank
            // Levels can go above 4, while there are five sprites, 0 to 4.
            const int shade = std::min(heatmapLevelOf(minutes, picture.thresholds), 4);
            const double x = cellX(k) - 1;
            const double y = cellY(row) - 1;
            cairo_set_source_surface(cr, sprites[shade], x, y);
            cairo_rectangle(cr, x, y, sprite, sprite);
            cairo_fill(cr);
        }
    }
    // The context holds its own reference to the sprite last used as its source, so this gives up
    // just the references made above.
    for (auto* surface : sprites) cairo_surface_destroy(surface);
    // In column 0 the cell index equals the row, so todayRow indexes cellMinutes directly. The
    // size check covers a picture without cells.
    if (firstColumn == 0 && cells > static_cast<std::size_t>(todayRow) && todayRow >= 0) {
        const int minutes = std::max(0, picture.cellMinutes[static_cast<std::size_t>(todayRow)]);
        heatmapRoundedRect(cr, cellX(0), cellY(todayRow), G::kCell, G::kCell, 6);
        setHeatmapSource(cr, heatmapColorOf(heatmapLevelOf(minutes, picture.thresholds), palette));
        cairo_fill_preserve(cr);
        setHeatmapSource(cr, withOpacity(palette.onSurface, 0.85));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    // The ring stands 1.5 px outside the square, so the day's shade stays visible within it. No
    // column check is needed, as the clip drops a ring that is out of view.
    if (picture.focused) {
        const auto [k, row] = *picture.focused;
        heatmapRoundedRect(cr, cellX(k) - 1.5, cellY(row) - 1.5, G::kCell + 3, G::kCell + 3, 7);
        setHeatmapSource(cr, palette.primary);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }

    PangoLayout* layout = nullptr;
    for (int k = firstColumn; k <= lastColumn; ++k) {
        const auto index = static_cast<std::size_t>(k);
        if (index >= picture.monthLabels.size() || picture.monthLabels[index].empty()) continue;
        // Created at the first label, so a redraw without labels skips the font setup. The text
        // colour is also set just once, which holds because nothing later in the loop changes the
        // source.
        if (!layout) {
            layout = pango_cairo_create_layout(cr);
            PangoFontDescription* font = pango_font_description_from_string(palette.font.c_str());
            pango_layout_set_font_description(layout, font);
            pango_font_description_free(font);
            // Pango counts in its own units, hence the scale. Labels start 4 * 26 = 104 px apart,
            // so text cut at 88 px cannot run into the next one.
            pango_layout_set_width(layout, static_cast<int>(G::kLabelWidth * PANGO_SCALE));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            setHeatmapSource(cr, withOpacity(palette.onSurface, 0.7));
        }
        pango_layout_set_text(layout, picture.monthLabels[index].c_str(), -1);
        int lw = 0, lh = 0;
        pango_layout_get_pixel_size(layout, &lw, &lh);
        // Centres the text in the 22 px line below the squares: a 14 px high label starts at 182 +
        // 4 = 186.
        cairo_move_to(cr, cellX(k), 7 * G::kPitch + (G::kLabelLine - lh) / 2);
        pango_cairo_show_layout(cr, layout);
    }
    if (layout) g_object_unref(layout);
}

}  // namespace bramet
