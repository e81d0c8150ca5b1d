#include "core/theme/app_logo.hpp"

#include <librsvg/rsvg.h>

#include <sigc++/adaptors/track_obj.h>

#include <cctype>

#include "core/logging/app_logger.hpp"
#include "core/theme/theme_css.hpp"
#include "core/utils/asset_bundle.hpp"

namespace bramet {

namespace {

constexpr double kOwnSize = 128;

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
    RsvgHandle* handle = nullptr;
    const char* asset = dark ? "assets/icons/bramet_dark.svg" : "assets/icons/bramet.svg";
    try {
        const std::string svg = AccentMapper{accent}.substitute(FileAssetBundle().loadString(asset));
        GError* error = nullptr;
        handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
        if (!handle) {
            AppLogger::warning(std::string("Logo not readable: ") + (error ? error->message : asset),
                               std::string_view("Theme"));
            g_clear_error(&error);
        }
    } catch (const AssetError& error) {
        AppLogger::warning(std::string("Logo missing: ") + error.what(), std::string_view("Theme"));
    }
    _pictures.emplace(key, handle);
    return handle;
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
    const double x = (get_allocated_width() - _size) / 2.0;
    const double y = (get_allocated_height() - _size) / 2.0;
    cr->save();
    cr->translate(x, y);
    paintAppLogo(cr->cobj(), _pictures.picture(theme->isDark(), theme->logoColors.accent), _size);
    cr->restore();
    return true;
}

}  // namespace bramet
