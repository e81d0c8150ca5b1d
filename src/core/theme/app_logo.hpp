#pragma once

// The app logo, drawn from "assets/icons/bramet.svg" (light themes) or
// "bramet_dark.svg" (dark themes), with the logo's own blue 0xFF7FB0FF
// replaced by the theme's logo colour. Pictures are parsed once per file and
// colour. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtkmm/drawingarea.h>

#include "core/theme/theme_controller.hpp"

using RsvgHandle = struct _RsvgHandle;

namespace bramet {

// Swaps one colour of an SVG text for another; two mappers with the same
// colour are the same mapper, so their pictures are cached once.
struct AccentMapper {
    color::Argb color;
    bool operator==(const AccentMapper&) const = default;
    // Every "#7fb0ff" (any letter case) becomes the mapper's colour.
    std::string substitute(const std::string& svg) const;
};

// Parsed logo pictures, by file and colour. Main thread only.
class LogoPictures {
public:
    LogoPictures() = default;
    ~LogoPictures();
    LogoPictures(const LogoPictures&) = delete;
    LogoPictures& operator=(const LogoPictures&) = delete;

    // Null when the file is missing or not an SVG (logged once).
    RsvgHandle* picture(bool dark, color::Argb accent);
    std::size_t size() const { return _pictures.size(); }

private:
    std::map<std::pair<bool, color::Argb>, RsvgHandle*> _pictures;
};

// Paints the logo into a square of `size` at the origin.
void paintAppLogo(cairo_t* cr, RsvgHandle* picture, double size);

class AppLogo : public Gtk::DrawingArea {
public:
    // size: the picture's width and height; none keeps the picture's own 128.
    AppLogo(ThemeDataHolder& theme, LogoPictures& pictures, std::optional<double> size = std::nullopt);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    ThemeDataHolder& _theme;
    LogoPictures& _pictures;
    double _size;
};

}  // namespace bramet
