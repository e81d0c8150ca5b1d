#pragma once

// The small pill that shows a song's booklet number in the library rows:
// bold tabular figures in the on-primary colour on a primary pill, with a
// 2.5 px ring in the low surface-container colour so it stands off a cover.
// Painted with cairo; main thread (Pango).

#include <cairo.h>

#include <cstdint>
#include <string>

namespace bramet {

struct BookletBadgeColors {
    std::uint32_t primary;             // 0xAARRGGBB
    std::uint32_t onPrimary;
    std::uint32_t surfaceContainerLow;

    static BookletBadgeColors light() { return {0xFF6750A4, 0xFFFFFFFF, 0xFFF7F2FA}; }
    static BookletBadgeColors dark() { return {0xFFD0BCFF, 0xFF381E72, 0xFF1D1B20}; }
};

struct BookletBadgeSize {
    double width;
    double height;
};

class BookletBadge {
public:
    static constexpr double kMinWidth = 34;
    static constexpr double kPadX = 9;
    static constexpr double kPadY = 3;
    static constexpr double kBorder = 2.5;

    // The pill's outer size for that number at that font size (points).
    static BookletBadgeSize measure(cairo_t* cr, const std::string& number, double fontSize = 12);
    // Paints the pill with its top-left corner at (x, y).
    static void paint(cairo_t* cr, double x, double y, const std::string& number, const BookletBadgeColors& colors,
                      double fontSize = 12);
};

}  // namespace bramet
