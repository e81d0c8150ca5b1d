#include "core/theme/app_logo.hpp"

#include <librsvg/rsvg.h>

#include <sigc++/adaptors/track_obj.h>

#include <cctype>

#include <cmath>
#include <thread>

#include "core/logging/app_logger.hpp"
#include "core/providers/post_back.hpp"
#include "core/theme/theme_css.hpp"
#include "core/utils/asset_bundle.hpp"

namespace bramet {

namespace {

constexpr double kOwnSize = 128;

const char* logoAsset(bool dark) {
    return dark ? "assets/icons/bramet_dark.svg" : "assets/icons/bramet.svg";
}

// Any thread: the logo file in its colour, parsed; null (with the reason)
// when the file cannot be read or is not an SVG.
RsvgHandle* parseLogo(bool dark, color::Argb accent, std::string& problem) {
    std::string svg;
    try {
        svg = AccentMapper{accent}.substitute(FileAssetBundle().loadString(logoAsset(dark)));
    } catch (const AssetError& error) {
        problem = std::string("Logo missing: ") + error.what();
        return nullptr;
    }
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!handle) {
        problem = std::string("Logo not readable: ") + (error ? error->message : logoAsset(dark));
        g_clear_error(&error);
    }
    return handle;
}

// Any thread: the logo rendered into a square of `pixels`; null (with the
// reason) when it cannot be parsed.
cairo_surface_t* renderLogo(bool dark, color::Argb accent, int pixels, std::string& problem) {
    RsvgHandle* handle = parseLogo(dark, accent, problem);
    if (!handle) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* cr = cairo_create(surface);
    paintAppLogo(cr, handle, pixels);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    g_object_unref(handle);
    return surface;
}

}  // namespace

std::string AccentMapper::substitute(const std::string& svg) const {
    // The bramet blue stays as drawn: no substitution to make.
    if (color == LogoColors::kLogoBlue) return svg;
    const std::string replacement = ThemeCss::cssColor(color | 0xFF000000u);
    static constexpr std::string_view kBlue = "#7fb0ff";
    std::string out;
    out.reserve(svg.size());
    for (std::size_t i = 0; i < svg.size();) {
        bool match = i + kBlue.size() <= svg.size();
        for (std::size_t k = 0; match && k < kBlue.size(); ++k) {
            match = std::tolower(static_cast<unsigned char>(svg[i + k])) == kBlue[k];
        }
        // "#7fb0ff0" would be another colour (with alpha): only whole six-digit matches.
        if (match && i + kBlue.size() < svg.size() && std::isxdigit(static_cast<unsigned char>(svg[i + kBlue.size()]))) {
            match = false;
        }
        if (match) {
            out += replacement;
            i += kBlue.size();
        } else {
            out += svg[i++];
        }
    }
    return out;
}

LogoPictures::~LogoPictures() {
    for (auto& [key, handle] : _pictures) {
        if (handle) g_object_unref(handle);
    }
}

RsvgHandle* LogoPictures::picture(bool dark, color::Argb accent) {
    const auto key = std::make_pair(dark, accent);
    if (auto it = _pictures.find(key); it != _pictures.end()) return it->second;
    std::string problem;
    RsvgHandle* handle = parseLogo(dark, accent, problem);
    if (!handle) AppLogger::warning(problem, std::string_view("Theme"));
    _pictures.emplace(key, handle);
    return handle;
}

Cairo::RefPtr<Cairo::ImageSurface> LogoPictures::rendered(bool dark, color::Argb accent, int pixels,
                                                          std::function<void()> ready) {
    const RenderKey key{dark, accent, pixels};
    Rendering& rendering = (*_rendered)[key];
    if (rendering.done) return rendering.surface;
    if (ready) rendering.waiting.push_back(std::move(ready));
    if (rendering.waiting.size() > 1) return {};  // already under way
    std::weak_ptr<std::map<RenderKey, Rendering>> renderings = _rendered;
    std::thread([renderings, key, dark, accent, pixels] {
        std::string problem;
        cairo_surface_t* surface = renderLogo(dark, accent, pixels, problem);
        postToMainLoop([renderings, key, surface, problem] {
            auto owner = renderings.lock();
            if (!owner) {
                if (surface) cairo_surface_destroy(surface);
                return;
            }
            if (!problem.empty()) AppLogger::warning(problem, std::string_view("Theme"));
            Rendering& done = (*owner)[key];
            done.done = true;
            if (surface) done.surface = Cairo::RefPtr<Cairo::ImageSurface>(new Cairo::ImageSurface(surface, true));
            auto waiting = std::move(done.waiting);
            for (auto& callback : waiting) callback();
        });
    }).detach();
    return {};
}

void paintAppLogo(cairo_t* cr, RsvgHandle* picture, double size) {
    if (!picture) return;
    RsvgRectangle viewport{0, 0, size, size};
    rsvg_handle_render_document(picture, cr, &viewport, nullptr);
}

AppLogo::AppLogo(ThemeDataHolder& theme, LogoPictures& pictures, std::optional<double> size)
    : _theme(theme), _pictures(pictures), _size(size.value_or(kOwnSize)) {
    set_name("app_logo");
    set_size_request(static_cast<int>(_size), static_cast<int>(_size));
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    _theme.signalChanged().connect(sigc::track_obj([this](const auto&) { queue_draw(); }, *this));
}

bool AppLogo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& theme = _theme.get();
    const int scale = std::max(1, get_scale_factor());
    const int pixels = static_cast<int>(std::ceil(_size * scale));
    // A slot lets go of this logo when it is destroyed before its picture comes.
    sigc::slot<void()> redraw = sigc::track_obj([this] { queue_draw(); }, *this);
    auto picture =
        _pictures.rendered(theme->isDark(), theme->logoColors.accent, pixels, [redraw] { redraw(); });
    if (!picture) return true;
    const double x = (get_allocated_width() - _size) / 2.0;
    const double y = (get_allocated_height() - _size) / 2.0;
    cr->save();
    cr->translate(x, y);
    cr->scale(_size / pixels, _size / pixels);
    cr->set_source(picture, 0, 0);
    cr->paint();
    cr->restore();
    return true;
}

}  // namespace bramet
