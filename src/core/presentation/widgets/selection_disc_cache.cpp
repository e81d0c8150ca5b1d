/*
 * Paints an unticked disc by copying a stored picture where the copy equals the drawing, and
 * passes other cases to paintSelectionDisc. Each call checks the transform and target, describes
 * the wanted picture by size, place within a pixel, colours and antialiasing, and draws it only if
 * no stored one matches. A theme change needs no clearing: new colours simply match no old
 * picture.
 */
#include "core/presentation/widgets/selection_disc_cache.hpp"

#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/presentation/widgets/selection_bar.hpp"
#include "core/presentation/widgets/style_colors.hpp"

namespace bramet {

namespace {

// Puts 16 bits of each channel side by side, so opaque red becomes 0xFFFF00000000FFFF. Clamping
// keeps an out-of-range channel from spilling into its neighbour.
std::uint64_t packedDiscColor(const Gdk::RGBA& c) {
    auto channel = [](double v) { return static_cast<std::uint64_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0)); };
    return channel(c.get_red()) << 48 | channel(c.get_green()) << 32 | channel(c.get_blue()) << 16 |
           channel(c.get_alpha());
}

}  // namespace

void SelectionDiscCache::paint(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& styleSource, double cx,
                               double cy, double radius, std::optional<std::size_t> position, bool showNumber) {
    cairo_t* raw = cr->cobj();
    cairo_matrix_t m;
    cairo_get_matrix(raw, &m);
    // Inside a pushed group this is the group's surface, the one really drawn on.
    cairo_surface_t* target = cairo_get_group_target(raw);
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    // A copy matches the drawing only where user space maps onto whole
    // pixels by a shift and one scale, drawn over what is there.
    const bool copyable = !position && _capacity > 0 && m.xy == 0 && m.yx == 0 && m.xx == m.yy && m.xx > 0 &&
                          scaleX == 1 && scaleY == 1 && offsetX == std::floor(offsetX) &&
                          offsetY == std::floor(offsetY) && cairo_get_operator(raw) == CAIRO_OPERATOR_OVER;
    // Ticked discs, a zero capacity, rotated or flipped contexts and surfaces with a device scale
    // other than 1 end here.
    if (!copyable) return paintSelectionDisc(cr, styleSource, cx, cy, radius, position, showNumber);

    const double scale = m.xx;
    double x = cx, y = cy;
    cairo_user_to_device(raw, &x, &y);
    // The ring reaches `radius`; two pixels more for its soft edge.
    const double half = radius * scale + 2;
    // Whole-pixel corners leave the fraction in the phase. With radius 12 at scale 1, x = 30.25
    // gives half 14, left 16 and phase 14.25; x = 31.25 gives the same phase and shares the
    // picture.
    const double left = std::floor(x - half);
    const double top = std::floor(y - half);
    Picture wanted;
    wanted.radius = radius;
    wanted.scale = scale;
    wanted.phaseX = x - left;
    wanted.phaseY = y - top;
    wanted.fill = packedDiscColor(styleColor(styleSource, "surface"));
    wanted.ring = packedDiscColor(styleColor(styleSource, "outline_variant"));
    wanted.antialias = static_cast<int>(cairo_get_antialias(raw));
    auto found = std::find_if(_pictures.begin(), _pictures.end(), [&](const Picture& p) {
        return p.radius == wanted.radius && p.scale == wanted.scale && p.phaseX == wanted.phaseX &&
               p.phaseY == wanted.phaseY && p.fill == wanted.fill && p.ring == wanted.ring &&
               p.antialias == wanted.antialias;
    });
    if (found == _pictures.end()) {
        // The phase is below half + 1, so the disc's far edge stays below 2 * half + 1 and fits.
        const int size = static_cast<int>(std::ceil(2 * half)) + 2;
        wanted.pixels = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
        auto into = Cairo::Context::create(wanted.pixels);
        cairo_set_antialias(into->cobj(), static_cast<cairo_antialias_t>(wanted.antialias));
        // Shifting before scaling keeps the phase in pixels; the other way round it would be
        // multiplied by `scale`.
        into->translate(wanted.phaseX, wanted.phaseY);
        into->scale(scale, scale);
        paintSelectionDisc(into, styleSource, 0, 0, radius, std::nullopt, showNumber);
        wanted.pixels->flush();
        // Drops the picture added first, even if it was used lately.
        if (_pictures.size() >= _capacity) _pictures.erase(_pictures.begin());
        _pictures.push_back(std::move(wanted));
        // Adding or erasing invalidates iterators, so `found` is taken anew.
        found = _pictures.end() - 1;
    }
    cairo_save(raw);
    // `left` and `top` are already device pixels; the caller's transform would move them a second
    // time.
    cairo_identity_matrix(raw);
    cairo_set_source_surface(raw, found->pixels->cobj(), left, top);
    cairo_rectangle(raw, left, top, found->pixels->get_width(), found->pixels->get_height());
    cairo_fill(raw);
    cairo_restore(raw);
}

}  // namespace bramet
