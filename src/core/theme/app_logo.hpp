#pragma once

// The app logo, drawn from "assets/icons/bramet.svg" (light themes) or
// "bramet_dark.svg" (dark themes), with the logo's own blue 0xFF7FB0FF
// replaced by the theme's logo colour. Pictures are parsed once per file and
// colour. On screen the logo is a picture rendered once per file, colour and
// pixel size on a worker thread: reading the file and the SVG renderer (a
// large library) never cost the main thread, nor the first frame, which shows
// the logo's place empty until its picture arrives. The rendered pictures are
// kept on disk, so later starts read them back and never load the renderer.
// Main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <cairomm/surface.h>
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
    // keptIn: the folder where rendered pictures are kept between starts;
    // empty keeps none.
    explicit LogoPictures(std::filesystem::path keptIn = {});
    ~LogoPictures();
    // The user's cache folder for them.
    static std::filesystem::path defaultKeptIn();
    LogoPictures(const LogoPictures&) = delete;
    LogoPictures& operator=(const LogoPictures&) = delete;

    // Null when the file is missing or not an SVG (logged once).
    RsvgHandle* picture(bool dark, color::Argb accent);
    std::size_t size() const { return _pictures.size(); }

    // The logo rendered into a square of `pixels`, or null while it is
    // being rendered (and when it cannot be). A missing picture is started
    // on a worker; `ready` runs on the main loop once it has arrived, unless
    // these pictures are gone by then.
    Cairo::RefPtr<Cairo::ImageSurface> rendered(bool dark, color::Argb accent, int pixels,
                                                std::function<void()> ready);

private:
    struct Rendering {
        Cairo::RefPtr<Cairo::ImageSurface> surface;
        bool done = false;
        std::vector<std::function<void()>> waiting;
    };
    using RenderKey = std::tuple<bool, color::Argb, int>;

    std::filesystem::path _keptIn;
    std::map<std::pair<bool, color::Argb>, RsvgHandle*> _pictures;
    // Shared with the renderings under way, which drop their result once
    // these pictures are gone.
    std::shared_ptr<std::map<RenderKey, Rendering>> _rendered = std::make_shared<std::map<RenderKey, Rendering>>();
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
