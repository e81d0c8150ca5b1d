#pragma once

// Icons of the rounded Material Symbols font, by name ("play_arrow",
// "skip_next"): the font draws a name as one glyph (a ligature). The icon
// takes the text colour of its place in the CSS, so it follows the theme.
// Main thread only.

#include <string>
#include <string_view>

#include <cairo.h>
#include <gtkmm/label.h>

#include "core/theme/color/color_utils.hpp"

namespace bramet {

inline constexpr const char* kMaterialSymbolsFamily = "Material Symbols Rounded";

class AppIcon : public Gtk::Label {
public:
    explicit AppIcon(std::string_view name, double size = 24);

    void setIcon(std::string_view name);
    void setSize(double size);
    const std::string& icon() const { return _name; }

private:
    void refresh();

    std::string _name;
    double _size;
};

// The same icon for cairo painters: centred in the square (x, y, size).
void paintAppIcon(cairo_t* cr, std::string_view name, double x, double y, double size, color::Argb argb);

// Our own four icons (guitar, bass, metronome, back 10 s), drawn as paths.
// Code points of the BrametIcons font they stand for: U+E800, U+E803, U+E806, U+E807.
enum class BrametIcon { guitar = 0xE800, bass = 0xE803, metronome = 0xE806, back10 = 0xE807 };

void paintBrametIcon(cairo_t* cr, BrametIcon icon, double x, double y, double size, color::Argb argb);

}  // namespace bramet
