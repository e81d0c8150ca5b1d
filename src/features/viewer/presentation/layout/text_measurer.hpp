#pragma once

// How the sheet layout learns the size of a text: an interface so the layout
// stays pure. The app measures with Pango (PangoTextMeasurer); tests use a
// fixed advance per character. Main thread only (the caches are plain maps).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace bramet {

enum class FontFamily { text, monospace };

// The font families behind FontFamily, by name.
struct FontFamilies {
    std::string text = "Sans";
    std::string monospace = "Monospace";
    bool operator==(const FontFamilies&) const = default;
};

struct SheetTextStyle {
    double size = 16;  // logical pixels
    int weight = 400;
    bool italic = false;
    FontFamily family = FontFamily::text;
    double lineHeight = 1.2;     // the line box is size × lineHeight tall
    double letterSpacing = 0;    // logical pixels after every character
    bool tabularFigures = false; // OpenType "tnum"
    bool underline = false;      // drawn lines: the width stays the same
    bool strikethrough = false;

    double lineBox() const { return size * lineHeight; }
    bool operator==(const SheetTextStyle&) const = default;
    std::size_t hash() const;
};

// Ascent and descent of the style's font, in logical pixels.
struct FontExtents {
    double ascent = 0;
    double descent = 0;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The advance width of the text set on one line, trailing blanks included.
    virtual double width(std::string_view text, const SheetTextStyle& style) = 0;
    virtual FontExtents extents(const SheetTextStyle& style) = 0;
};

// The distance from the top of a line box to its baseline: the font's own
// height sits in the middle of the box.
inline double baselineInBox(const SheetTextStyle& style, const FontExtents& e) {
    return (style.lineBox() - (e.ascent + e.descent)) / 2 + e.ascent;
}

}  // namespace bramet

template <>
struct std::hash<bramet::SheetTextStyle> {
    std::size_t operator()(const bramet::SheetTextStyle& v) const { return v.hash(); }
};
