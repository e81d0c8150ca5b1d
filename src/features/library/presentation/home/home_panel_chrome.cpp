/*
 * Lays out and paints the edge where the home header meets the library panel. The header clip
 * reports a height set from outside but lays its child out at full natural height, cuts the rest
 * off while drawing and reports a new natural height through a callback. The bleed container hands
 * its child slightly more room than it has itself. The shadow blurs a rounded shape into an alpha
 * mask once per width and colour, then tints that mask on every paint.
 */
#include "features/library/presentation/home/home_panel_chrome.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bramet {
namespace {

constexpr double kPanelRadius = 24;
constexpr double kAlpha = 0.13;
// Three box passes of this radius come close to a Gaussian of sigma 3.
constexpr int kBoxRadius = 3;

// The arcs run clockwise, left edge to top and then top to right edge, because cairo's y axis
// points down. The new sub-path keeps cairo from joining the first arc to a current point left by
// an earlier shape, such as the rectangle in paint().
void roundedTop(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    cr->begin_new_sub_path();
    cr->arc(x + r, y + r, r, M_PI, 1.5 * M_PI);
    cr->arc(x + w - r, y + r, r, 1.5 * M_PI, 2 * M_PI);
    cr->line_to(x + w, y + h);
    cr->line_to(x, y + h);
    cr->close_path();
}

// One box pass over rows (horizontal) or columns of an A8 picture.
void boxPass(std::vector<float>& px, int w, int h, bool horizontal) {
    // Results go to a second buffer, so pixels already blurred never feed the sums of their
    // neighbours.
    std::vector<float> out(px.size());
    const int outer = horizontal ? h : w;
    const int inner = horizontal ? w : h;
    const float scale = 1.0f / (2 * kBoxRadius + 1);
    for (int o = 0; o < outer; ++o) {
        auto at = [&](int i) -> float {
            // Past either end the edge pixel repeats, so a shape touching the border doesn't fade
            // there.
            i = std::clamp(i, 0, inner - 1);
            return horizontal ? px[o * w + i] : px[i * w + o];
        };
        float sum = 0;
        for (int i = -kBoxRadius; i <= kBoxRadius; ++i) sum += at(i);
        for (int i = 0; i < inner; ++i) {
            (horizontal ? out[o * w + i] : out[i * w + o]) = sum * scale;
            // Slides the 7-sample window on by one: going from i = 10 to 11 adds sample 14 and
            // drops sample 7, so the cost per pixel doesn't grow with the radius.
            sum += at(i + kBoxRadius + 1) - at(i - kBoxRadius);
        }
    }
    px.swap(out);
}

}  // namespace

HeaderClip::HeaderClip() { set_has_window(false); }

void HeaderClip::setVisibleHeight(double height) {
    height = std::max(0.0, height);
    // A change under 0.01 px isn't stored either, so small steps add up against the last accepted
    // height until they pass the limit.
    if (std::abs(height - _visible) < 0.01) return;
    _visible = height;
    queue_resize();
}

Gtk::SizeRequestMode HeaderClip::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void HeaderClip::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
        child->get_preferred_width(minimum, natural);
    }
}

void HeaderClip::get_preferred_height_vfunc(int& minimum, int& natural) const {
    // Rounded up to whole pixels, so a visible height of 120.4 asks for 121.
    minimum = natural = static_cast<int>(std::ceil(_visible));
}

void HeaderClip::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(std::ceil(_visible));
}

void HeaderClip::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    int minimum = 0;
    int natural = 0;
    child->get_preferred_height_for_width(allocation.get_width(), minimum, natural);
    // With a natural height of 300 and a visible height of 120, the child still gets 300 from the
    // same top edge, and on_draw() hides the lower 180.
    Gtk::Allocation full(allocation.get_x(), allocation.get_y(), allocation.get_width(), natural);
    child->size_allocate(full);
    set_clip(allocation);
    // Reported only on a change, so a callback that sets a new visible height doesn't set off an
    // endless round of allocations. The starting value of -1 makes even a first height of 0 count
    // as new.
    if (natural != _natural) {
        _natural = natural;
        if (onNaturalHeight) onNaturalHeight(natural);
    }
}

bool HeaderClip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
    cr->clip();
    return Gtk::Bin::on_draw(cr);
}

void InkBleed::setBleeding(bool bleeding) {
    if (bleeding == _bleeding) return;
    _bleeding = bleeding;
    queue_resize();
}

void InkBleed::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    if (!_bleeding) {
        child->size_allocate(allocation);
        return;
    }
    // Whole pixels: GTK allocates in them. 3 px wider centred, 2 px taller.
    Gtk::Allocation wider(allocation.get_x() - 2, allocation.get_y(), allocation.get_width() + 4,
                          allocation.get_height() + 2);
    child->size_allocate(wider);
    set_clip(allocation);
}

void PanelTopShadow::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, std::uint32_t argb,
                           double opacity) {
    if (opacity <= 0 || width <= 0) return;
    const int w = static_cast<int>(std::ceil(width));
    const int h = static_cast<int>(kStripHeight);
    if (!_mask || w != _width || argb != _argb) {
        // The rounded top sits 8 px below the strip's top, moved up by 1 px.
        std::vector<float> px(static_cast<std::size_t>(w) * h, 0.0f);
        auto shape = Cairo::ImageSurface::create(Cairo::FORMAT_A8, w, h);
        {
            auto c = Cairo::Context::create(shape);
            // The shape runs 7 px past the strip's bottom, so its lower edge is cut off and only
            // the top edge and corners blur.
            roundedTop(c, 0, 7, w, h, kPanelRadius);
            c->fill();
        }
        shape->flush();
        // Cairo may pad each row, so rows are stepped by the stride and not by the width.
        const int stride = shape->get_stride();
        const unsigned char* data = shape->get_data();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) px[y * w + x] = data[y * stride + x] / 255.0f;
        }
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(px, w, h, true);
            boxPass(px, w, h, false);
        }
        _mask = Cairo::ImageSurface::create(Cairo::FORMAT_A8, w, h);
        unsigned char* out = _mask->get_data();
        const int outStride = _mask->get_stride();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Clamped first, since a rounding error above 1 would wrap round to a dark value
                // in the byte.
                out[y * outStride + x] = static_cast<unsigned char>(std::lround(std::clamp(px[y * w + x], 0.0f, 1.0f) * 255));
            }
        }
        _mask->mark_dirty();
        _width = w;
        _argb = argb;
        ++_renders;
    }
    cr->save();
    // Only outside the panel's rounded top: the shadow never darkens the panel.
    cr->rectangle(0, 0, w, h);
    roundedTop(cr, 0, 7, w, h, kPanelRadius);
    // The rectangle and the rounded top overlap, and even-odd drops what is covered twice, leaving
    // the rows above the panel and the two corner gaps.
    cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
    cr->clip();
    const double r = ((argb >> 16) & 0xFF) / 255.0;
    const double g = ((argb >> 8) & 0xFF) / 255.0;
    const double b = (argb & 0xFF) / 255.0;
    // The alpha byte of argb is ignored: opacity 0.5 gives 0.13 * 0.5 = 0.065.
    cr->set_source_rgba(r, g, b, kAlpha * std::clamp(opacity, 0.0, 1.0));
    cr->mask(_mask, 0, 0);
    cr->restore();
}

}  // namespace bramet
