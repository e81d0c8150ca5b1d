#include "core/theme/app_logo.hpp"

#include <librsvg/rsvg.h>

#include <sigc++/adaptors/track_obj.h>

#include <cctype>

#include <cmath>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "core/logging/app_logger.hpp"
#include "core/providers/post_back.hpp"
#include "core/theme/theme_css.hpp"
#include "core/utils/asset_bundle.hpp"
#include "core/utils/worker_pool.hpp"

namespace bramet {

namespace {

constexpr double kOwnSize = 128;

const char* logoAsset(bool dark) {
    return dark ? "assets/icons/bramet_dark.svg" : "assets/icons/bramet.svg";
}

// Any thread: the logo file's text in its colour; empty (with the reason)
// when the file cannot be read.
std::string logoSvg(bool dark, color::Argb accent, std::string& problem) {
    try {
        return AccentMapper{accent}.substitute(FileAssetBundle().loadString(logoAsset(dark)));
    } catch (const AssetError& error) {
        problem = std::string("Logo missing: ") + error.what();
        return {};
    }
}

// Any thread: an SVG text parsed; null (with the reason) when it is not one.
RsvgHandle* parseSvg(const std::string& svg, bool dark, std::string& problem) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!handle) {
        problem = std::string("Logo not readable: ") + (error ? error->message : logoAsset(dark));
        g_clear_error(&error);
    }
    return handle;
}

// Where the picture of this text at this size is kept between starts: named
// by the text's digest, so a changed logo or colour is another file.
std::filesystem::path keptLogoFile(const std::filesystem::path& folder, const std::string& svg, int pixels) {
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(svg.data()),
                                                svg.size());
    std::string name = std::string(digest, 32) + "-" + std::to_string(pixels) + ".png";
    g_free(digest);
    return folder / name;
}

// Any thread: a kept picture of `pixels` square, or null when there is none
// or it is not a whole one.
cairo_surface_t* readKeptLogo(const std::filesystem::path& file, int pixels) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored)) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    // A picture without transparency is written without alpha and comes back RGB24.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) &&
        cairo_image_surface_get_width(surface) == pixels && cairo_image_surface_get_height(surface) == pixels) {
        return surface;
    }
    cairo_surface_destroy(surface);
    return nullptr;
}

// Any thread: keeps a rendered picture; written aside and renamed, so a
// reader never sees half a file. Failing to keep it only costs a render.
void keepLogo(const std::filesystem::path& file, cairo_surface_t* surface) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return;
    std::ostringstream partName;
    partName << file.filename().string() << ".part-" << ::getpid() << "-" << std::this_thread::get_id();
    const std::filesystem::path part = file.parent_path() / partName.str();
    if (cairo_surface_write_to_png(surface, part.c_str()) == CAIRO_STATUS_SUCCESS) {
        std::filesystem::rename(part, file, error);
    }
    // Gone once renamed; what a failed write or rename left is removed.
    std::filesystem::remove(part, error);
}

// Any thread: the logo rendered into a square of `pixels`; null (with the
// reason) when it cannot be parsed. A picture kept in `keptIn` by an earlier
// start is read instead: the SVG renderer is then not even loaded.
cairo_surface_t* renderLogo(bool dark, color::Argb accent, int pixels, const std::filesystem::path& keptIn,
                            std::string& problem) {
    const std::string svg = logoSvg(dark, accent, problem);
    if (!problem.empty()) return nullptr;
    std::filesystem::path kept;
    if (!keptIn.empty()) {
        kept = keptLogoFile(keptIn, svg, pixels);
        if (cairo_surface_t* surface = readKeptLogo(kept, pixels)) return surface;
    }
    RsvgHandle* handle = parseSvg(svg, dark, problem);
    if (!handle) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* cr = cairo_create(surface);
    paintAppLogo(cr, handle, pixels);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    g_object_unref(handle);
    if (!kept.empty()) keepLogo(kept, surface);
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

LogoPictures::LogoPictures(std::filesystem::path keptIn) : _keptIn(std::move(keptIn)) {}

std::filesystem::path LogoPictures::defaultKeptIn() {
    return std::filesystem::path(g_get_user_cache_dir()) / "bramet" / "logo";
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
    const std::string svg = logoSvg(dark, accent, problem);
    RsvgHandle* handle = problem.empty() ? parseSvg(svg, dark, problem) : nullptr;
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
    runDetached([renderings, key, dark, accent, pixels, keptIn = _keptIn] {
        std::string problem;
        cairo_surface_t* surface = renderLogo(dark, accent, pixels, keptIn, problem);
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
    });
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
    // A picture that takes no input: it paints into its parent's window
    // instead of making and mapping one of its own.
    set_has_window(false);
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
