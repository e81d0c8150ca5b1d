/*
 * Paints a square cover from a decoded file, a loading square or a placeholder, and keeps the
 * finished pixels for cheap repaints. New inputs lead to an existence check through the cover
 * cache; on_draw then looks for the decode there, asks for it when it is absent, and paints again
 * once the answer comes. The result is kept as a surface per widget, and plain placeholders also
 * in a table shared between widgets. The kept surface is matched by theme, pixbuf and scale alone,
 * so changed inputs must drop it through redraw.
 */
#include "core/presentation/widgets/cover_art_image.hpp"

#include <gdkmm/general.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/presentation/widgets/generated_cover.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/cairo_color.hpp"

namespace bramet {

using color::Argb;
using color::ColorRole;

namespace {

void roundedSquare(cairo_t* cr, double x, double y, double size, double radius) {
    roundedRectPath(cr, x, y, size, size, radius);
}

// A 1-pixel line just inside the edge.
void outline(cairo_t* cr, double size, double radius, Argb argb, double alpha) {
    // A stroke is centred on its path, so the half-pixel inset puts a 1-wide line wholly inside:
    // at size 56 the path runs from 0.5 to 55.5 and the line covers 0 to 1 and 55 to 56. The
    // radius shrinks by the same half so the corners stay concentric with the shape.
    roundedSquare(cr, 0.5, 0.5, size - 1, std::max(0.0, radius - 0.5));
    setSourceArgb(cr, argb, alpha);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Border opacity for placeholders and the loading square, about 0.47; a decoded cover gets its
// border at full opacity.
constexpr double kFaintBorder = 120.0 / 255.0;

}  // namespace

Cairo::RefPtr<Cairo::ImageSurface> coverPictureSurface(double size, double scale,
                                                       const std::function<void(cairo_t*)>& paint) {
    // Rounded up so a fractional size is not cut off: 56 points at scale 2 give 112 pixels, 56.5
    // at scale 1 give 57.
    const int side = static_cast<int>(std::ceil(size * scale));
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
    // With the device scale set, `paint` works in points and the surface turns them into pixels.
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    cairo_t* picture = cairo_create(surface->cobj());
    paint(picture);
    cairo_destroy(picture);
    // Ends pending drawing, so the pixels are complete before the surface serves as a source
    // elsewhere.
    surface->flush();
    return surface;
}

Argb coverHashColor(std::string_view seed) {
    static constexpr Argb kSwatches[18] = {0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5, 0xFF2196F3,
                                           0xFF03A9F4, 0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFCDDC39,
                                           0xFFFFEB3B, 0xFFFFC107, 0xFFFF9800, 0xFFFF5722, 0xFF795548, 0xFF607D8B};
    // The divisor must equal the table's length. The same seed gives the same swatch on every run,
    // since the hash depends on the text alone.
    return kSwatches[coverFnv1a(seed) % 18u];
}

void paintCoverPlaceholder(cairo_t* cr, const CoverArtInputs& in, const ThemeData& theme) {
    const double s = in.size;
    const bool ink = theme.readingStyle.ink;
    // A song is recognised by the default icon with neither colour given; setting one of the
    // colours is enough to get the flat square with an icon instead.
    const bool isSong = in.placeholderIcon == "music_note" && !in.placeholderBackground && !in.placeholderIconColor;
    cairo_save(cr);
    if (isSong && !ink) {
        roundedSquare(cr, 0, 0, s, in.cornerRadius);
        cairo_clip(cr);
        paintGeneratedCover(cr, s, in.seed, theme.isDark());
        // The clip is lifted before the outline so its soft edge does not thin the line; the
        // restore below brings back the clip the caller had.
        cairo_reset_clip(cr);
        if (in.border) outline(cr, s, in.cornerRadius, theme[ColorRole::outlineVariant], kFaintBorder);
        cairo_restore(cr);
        return;
    }
    roundedSquare(cr, 0, 0, s, in.cornerRadius);
    setSourceArgb(cr, in.placeholderBackground.value_or(theme[ColorRole::surfaceContainerHighest]));
    cairo_fill(cr);
    if (in.border) outline(cr, s, in.cornerRadius, theme[ColorRole::outlineVariant], kFaintBorder);
    const Argb iconColor =
        in.placeholderIconColor.value_or(ink ? theme[ColorRole::onSurface] : coverHashColor(in.seed));
    // An icon with a given colour is drawn larger: at size 56 it is 28 points wide and starts at
    // 14, otherwise it is 19.6 wide and starts at 18.2.
    const double iconSize = s * (in.placeholderIconColor ? 0.5 : 0.35);
    paintAppIcon(cr, in.placeholderIcon, (s - iconSize) / 2, (s - iconSize) / 2, iconSize, iconColor);
    cairo_restore(cr);
}

// A given path counts as existing until the check answers, so the first paint can already ask for
// the decode. _exists reads the member, not the moved-from parameter, which relies on _inputs
// being declared before it.
CoverArtImage::CoverArtImage(CoverCache& cache, ThemeDataHolder& theme, CoverArtInputs inputs)
    : _cache(cache), _theme(theme), _inputs(std::move(inputs)), _exists(_inputs.coverPath.has_value()) {
    const int side = static_cast<int>(std::ceil(_inputs.size));
    set_size_request(side, side);
    // track_obj ties the connection to this widget's lifetime, so a theme change after its
    // destruction does not reach the lambda.
    _theme.signalChanged().connect(sigc::track_obj([this](const auto&) { redraw(); }, *this));
    checkFile();
}

// The cache may still hold callbacks with a copy of this flag; they read it before using the
// widget.
CoverArtImage::~CoverArtImage() { *_alive = false; }

void CoverArtImage::setInputs(CoverArtInputs inputs) {
    const bool recheck = inputs.coverPath != _inputs.coverPath || inputs.updatedAtMs != _inputs.updatedAtMs;
    _inputs = std::move(inputs);
    const int side = static_cast<int>(std::ceil(_inputs.size));
    set_size_request(side, side);
    if (recheck) checkFile();
    redraw();
}

// Needed after a change that on_draw cannot notice by itself, such as a new size, seed or border.
void CoverArtImage::redraw() {
    _drawn = {};
    queue_draw();
}

void CoverArtImage::on_unmap() {
    // Off screen a row keeps no picture: a long list holds only what shows.
    _drawn = {};
    Gtk::DrawingArea::on_unmap();
}

void CoverArtImage::checkFile() {
    if (!_inputs.coverPath) {
        _exists = false;
        _checkedPath.reset();
        return;
    }
    // A path that was already answered for is not asked about again. Until a new path's answer
    // arrives, _exists keeps its earlier value.
    if (_inputs.coverPath == _checkedPath) return;
    const std::string path = *_inputs.coverPath;
    _cache.exists(path, [this, alive = _alive, path](bool found) {
        // Stale answers (the path changed meanwhile) are dropped.
        if (!*alive || _inputs.coverPath != path) return;
        _exists = found;
        _checkedPath = path;
        redraw();
    });
}

// Needs a cover path. Both showing and on_draw build their request here, so they look up the same
// cache entry: size 56 at scale factor 2 needs 112 pixels and asks for width 128.
CoverImageRequest CoverArtImage::currentRequest() const {
    const int scale = get_scale_factor() > 0 ? get_scale_factor() : 1;
    return coverImageProvider(*_inputs.coverPath, scale, _inputs.size);
}

std::string CoverArtImage::showing() const {
    if (_inputs.loading) return "loading";
    if (!_inputs.coverPath || !_exists) return "placeholder";
    const auto request = currentRequest();
    if (_cache.failed(request)) return "placeholder";
    // peek moves the entry to the front of the cache, so even this query counts as a use.
    return const_cast<CoverCache&>(_cache).peek(request) ? "cover" : "waiting";
}

namespace {

// The device pixels per widget pixel when `cr` maps the widget one to one
// onto whole device pixels: then a picture drawn once at that scale copies
// exactly. None under any other transform (an animation's scale, a fraction).
std::optional<int> coverArtDeviceScale(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return std::nullopt;
    double deviceX = 1;
    double deviceY = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &deviceX, &deviceY);
    if (deviceX != deviceY || deviceX < 1 || deviceX != std::floor(deviceX)) return std::nullopt;
    const double x = m.x0 * deviceX;
    const double y = m.y0 * deviceY;
    // The widget's offset must also fall on whole device pixels: 10.5 points pass at scale 2
    // (pixel 21) but not at scale 1, where a copy would be blurred.
    if (x != std::floor(x) || y != std::floor(y)) return std::nullopt;
    return static_cast<int>(deviceX);
}

// Placeholders drawn once and shared by every picture that shows the same
// one: a list builds its rows anew far more often than a seed, a size or a
// theme changes, and a generated cover costs far more than a copy. The key
// holds everything a placeholder's pixels depend on.
std::string placeholderKey(const CoverArtInputs& in, const ThemeData& theme, int scale) {
    // The separator keeps neighbouring fields apart, so seed "ab" with icon "c" and seed "a" with
    // icon "bc" get different keys.
    std::string key = in.seed;
    key += '\x1f';
    key += in.placeholderIcon;
    const Argb parts[] = {in.placeholderBackground.value_or(0), in.placeholderIconColor.value_or(0),
                          theme[ColorRole::outlineVariant], theme[ColorRole::surfaceContainerHighest],
                          theme[ColorRole::onSurface]};
    for (Argb part : parts) key += '\x1f' + std::to_string(part);
    key += '\x1f' + std::to_string(in.size) + '\x1f' + std::to_string(in.cornerRadius) + '\x1f' + std::to_string(scale);
    // These flags tell a colour that was not given from a given colour of value 0, which look
    // alike in the numbers above. A new input that affects the placeholder's pixels has to join
    // this key.
    key += in.placeholderBackground ? 'b' : '-';
    key += in.placeholderIconColor ? 'i' : '-';
    key += in.border ? 'o' : '-';
    key += theme.isDark() ? 'd' : 'l';
    key += theme.readingStyle.ink ? 'k' : '-';
    return key;
}

Cairo::RefPtr<Cairo::ImageSurface> sharedPlaceholder(const CoverArtInputs& in, const ThemeData& theme, int scale) {
    // Main thread only, as every picture is. Bounded: past the cap it starts over.
    static std::unordered_map<std::string, Cairo::RefPtr<Cairo::ImageSurface>> drawn;
    constexpr std::size_t kMostPlaceholders = 512;
    std::string key = placeholderKey(in, theme, scale);
    if (auto it = drawn.find(key); it != drawn.end()) return it->second;
    auto surface = coverPictureSurface(in.size, scale, [&](cairo_t* picture) { paintCoverPlaceholder(picture, in, theme); });
    // Clearing comes before the insert, so the new picture stays and the table holds at most 512.
    // Widgets still showing a dropped surface keep it through their own reference; as surfaces are
    // shared, they must not be painted on after this.
    if (drawn.size() >= kMostPlaceholders) drawn.clear();
    drawn.emplace(std::move(key), surface);
    return surface;
}

}  // namespace

// The order of the cases decides: loading wins over a decoded picture, then comes a file that
// failed, then the plain placeholder.
void CoverArtImage::paintPicture(cairo_t* cr, const ThemeData& theme, const Glib::RefPtr<Gdk::Pixbuf>& pixbuf) {
    const double s = _inputs.size;
    const double r = _inputs.cornerRadius;
    if (_inputs.loading) {
        roundedSquare(cr, 0, 0, s, r);
        setSourceArgb(cr, theme[ColorRole::surfaceContainerHighest]);
        cairo_fill(cr);
        outline(cr, s, r, theme[ColorRole::outlineVariant], kFaintBorder);
        // A still progress ring: the list repaints when the fetch ends.
        const double ring = std::min(20.0, s * 0.3);
        cairo_new_path(cr);
        // Three quarters of a circle, clockwise from the top to the left. At size 56 the ring is
        // 16.8 wide; from about 67 up it stays at 20.
        cairo_arc(cr, s / 2, s / 2, ring / 2, -std::numbers::pi / 2, std::numbers::pi);
        setSourceArgb(cr, theme[ColorRole::primary]);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        return;
    }
    if (pixbuf) {
        cairo_save(cr);
        roundedSquare(cr, 0, 0, s, r);
        cairo_clip(cr);
        // Cover fit: fill the square, centred.
        const double scale = std::max(s / pixbuf->get_width(), s / pixbuf->get_height());
        cairo_translate(cr, (s - pixbuf->get_width() * scale) / 2, (s - pixbuf->get_height() * scale) / 2);
        cairo_scale(cr, scale, scale);
        gdk_cairo_set_source_pixbuf(cr, pixbuf->gobj(), 0, 0);
        // The filter belongs to the source pattern, so it has to be set after the source.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        // Scale and clip must be gone before the outline, or its line would be scaled with the
        // picture.
        cairo_restore(cr);
        if (_inputs.border) outline(cr, s, r, theme[ColorRole::outlineVariant], 1.0);
        return;
    }
    if (_inputs.coverPath && _exists) {
        // A file that does not decode: the placeholder, always outlined.
        CoverArtInputs withBorder = _inputs;
        withBorder.border = true;
        paintCoverPlaceholder(cr, withBorder, theme);
        return;
    }
    paintCoverPlaceholder(cr, _inputs, theme);
}

bool CoverArtImage::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    cairo_t* cr = context->cobj();
    const ThemeData& theme = *_theme.get();
    const double s = _inputs.size;
    const double r = _inputs.cornerRadius;

    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    if (!_inputs.loading && _inputs.coverPath && _exists) {
        const CoverImageRequest request = currentRequest();
        // Without this test a failed decode would answer its request at once, redraw and ask again
        // without end.
        if (!_cache.failed(request)) {
            pixbuf = _cache.peek(request);
            if (!pixbuf) {
                // Still decoding: a plain square until it comes.
                roundedSquare(cr, 0, 0, s, r);
                setSourceArgb(cr, theme[ColorRole::surfaceContainerHighest]);
                cairo_fill(cr);
                // The picture itself is ignored here: the redraw leads back to on_draw, where peek
                // finds it. This square is not stored in _drawn, so it cannot outlast the wait.
                _cache.request(request, [this, alive = _alive](const Glib::RefPtr<Gdk::Pixbuf>&) {
                    if (*alive) redraw();
                });
                return true;
            }
        }
    }
    const std::optional<int> deviceScale = coverArtDeviceScale(cr);
    if (!deviceScale) {
        paintPicture(cr, theme, pixbuf);
        return true;
    }
    const int scale = *deviceScale;
    // A file that failed to decode is not plain, because its outline is forced on while the shared
    // placeholder follows the border input.
    const bool plainPlaceholder = !_inputs.loading && !pixbuf && !(_inputs.coverPath && _exists);
    if (plainPlaceholder && (!_drawn.surface || _drawn.theme != &theme || _drawn.pixbuf || _drawn.scale != scale)) {
        _drawn = Drawn{.surface = sharedPlaceholder(_inputs, theme, scale), .theme = &theme, .pixbuf = {}, .scale = scale};
    }
    // A shared placeholder set just above already matches here, so this draws for the remaining
    // cases: loading, a decoded cover, a failed file.
    if (!_drawn.surface || _drawn.theme != &theme || _drawn.pixbuf != pixbuf || _drawn.scale != scale) {
        auto surface = coverPictureSurface(s, scale, [&](cairo_t* picture) { paintPicture(picture, theme, pixbuf); });
        _drawn = Drawn{.surface = surface, .theme = &theme, .pixbuf = pixbuf, .scale = scale};
    }
    cairo_save(cr);
    cairo_set_source_surface(cr, _drawn.surface->cobj(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

}  // namespace bramet
