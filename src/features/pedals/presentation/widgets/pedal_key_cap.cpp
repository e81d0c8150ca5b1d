/*
 * Measures and draws key names as keyboard keys, alone or in a wrapping row. Sizes are taken from
 * the text once, when a widget is made, and drawing uses the same text layout, so the label fits
 * its cap. The row computes its line breaks in one function used for both the height request and
 * the drawing. A theme change only repaints: the colours are looked up at each draw.
 */
#include "features/pedals/presentation/widgets/pedal_key_cap.hpp"

#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include <cmath>

#include "core/theme/app_surfaces.hpp"
#include "core/theme/cairo_color.hpp"

namespace bramet {

namespace {

constexpr double kKeyCapRadius = 8;

Glib::RefPtr<Pango::Layout> capLayout(Gtk::Widget& widget, const std::string& label, bool small) {
    auto layout = widget.create_pango_layout(label);
    Pango::FontDescription font = widget.get_style_context()->get_font();
    font.set_weight(small ? Pango::WEIGHT_SEMIBOLD : Pango::WEIGHT_BOLD);
    // The label styles: medium (12 px) when small, large (14 px) otherwise.
    font.set_absolute_size((small ? 12 : 14) * PANGO_SCALE);
    layout->set_font_description(font);
    return layout;
}

// Text plus padding on both sides, 2 px more, and the ledge rounded up. A small label measuring 20
// by 15 gives 20 + 14 + 2 = 36 wide and 15 + 2 + 2 + 2 = 21 high. The ledge heights must match
// those in drawPedalKeyCap.
std::pair<int, int> capSize(Gtk::Widget& widget, const std::string& label, bool small) {
    int w = 0, h = 0;
    capLayout(widget, label, small)->get_pixel_size(w, h);
    const int padX = small ? 7 : 9;
    const int padY = small ? 1 : 3;
    const double ledge = small ? 1.5 : 2.5;
    return {w + 2 * padX + 2, h + 2 * padY + 2 + static_cast<int>(std::ceil(ledge))};
}

}  // namespace

KeyCapColors keyCapColors(const ThemeData* theme) {
    using color::ColorRole;
    // Without a theme the cap is still readable: white face, grey edge, near-black text.
    if (!theme) return {0xFFFFFFFF, 0xFF777777, 0xFF1C1B1F};
    const bool ink = AppSurfaces::isInk(*theme);
    return {(*theme)[ColorRole::surface], (*theme)[ink ? ColorRole::onSurface : ColorRole::outline],
            (*theme)[ColorRole::onSurface]};
}

PedalKeyCap::PedalKeyCap(std::string label, bool small, ThemeDataHolder& theme)
    : _label(std::move(label)), _small(small), _theme(theme) {
    set_name("pedal_key_cap");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    // Uses the member, as the parameter has been moved from.
    get_accessible()->set_name(_label);
    _theme.signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &PedalKeyCap::queue_draw)));
    const auto [w, h] = capSize(*this, _label, _small);
    set_size_request(w, h);
}

Glib::RefPtr<Pango::Layout> PedalKeyCap::layout() { return capLayout(*this, _label, _small); }

void drawPedalKeyCap(cairo_t* cr, PangoLayout* text, double x, double y, double w, double h, bool small,
                     const KeyCapColors& colors) {
    // For a small cap of 36 by 21 the face is 35 by 18.5, from y 0.5 to 19, and the ledge shape
    // ends at 20.5, inside the cap. The half-pixel offset lets the 1 px border fall on whole
    // pixels at the top and left.
    const double ledge = small ? 1.5 : 2.5;
    const double faceW = w - 1;
    const double faceH = h - 1 - ledge;
    // The ledge: the same shape, showing below the face.
    roundedRectPath(cr, x + 0.5, y + 0.5 + ledge, faceW, faceH, kKeyCapRadius);
    setSourceArgb(cr, colors.edge);
    cairo_fill(cr);
    roundedRectPath(cr, x + 0.5, y + 0.5, faceW, faceH, kKeyCapRadius);
    setSourceArgb(cr, colors.face);
    // Keeps the path, so the border is stroked along the very same outline.
    cairo_fill_preserve(cr);
    setSourceArgb(cr, colors.edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(text, &tw, &th);
    setSourceArgb(cr, colors.text);
    // Centred on the face and not on the full height, or the text would sit too low by half the
    // ledge.
    cairo_move_to(cr, x + (w - tw) / 2, y + 0.5 + (faceH - th) / 2);
    pango_cairo_show_layout(cr, text);
}

bool PedalKeyCap::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    drawPedalKeyCap(context->cobj(), layout()->gobj(), 0, 0, get_allocated_width(), get_allocated_height(), _small,
                    keyCapColors(_theme.get().get()));
    return true;
}

namespace {
constexpr int kCapsGap = 6;
}  // namespace

PedalKeyCaps::PedalKeyCaps(const std::vector<std::string>& labels, bool small, ThemeDataHolder& theme)
    : _labels(labels), _small(small), _theme(theme) {
    set_name("pedal_key_caps");
    set_hexpand(true);
    std::string all;
    for (const auto& label : _labels) {
        // One size for each label in the same order; on_draw reads both lists with one index.
        _sizes.push_back(capSize(*this, label, small));
        all += (all.empty() ? "" : ", ") + label;
    }
    get_accessible()->set_name(all);
    _theme.signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &PedalKeyCaps::queue_draw)));
}

// Fills lines greedily. With width 100 and three caps of 40 by 28, the second goes to x 46, the
// third would end at 132 and so wraps to y 34, and the height is 62. No caps give height 0.
std::vector<PedalKeyCaps::Placed> PedalKeyCaps::place(int width, int& height) const {
    std::vector<Placed> out;
    double x = 0, y = 0, lineH = 0;
    for (const auto& [w, h] : _sizes) {
        // The x > 0 test keeps a cap wider than the line at the start of its line, instead of
        // leaving an empty line above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += lineH + kCapsGap;
            lineH = 0;
        }
        out.push_back({x, y});
        x += w + kCapsGap;
        lineH = std::max<double>(lineH, h);
    }
    height = static_cast<int>(std::ceil(y + lineH));
    return out;
}

Gtk::SizeRequestMode PedalKeyCaps::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// The minimum is the widest cap, one per line if need be; the natural width is all caps on one
// line, such as 3 × 40 + 2 × 6 = 132.
void PedalKeyCaps::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
    for (const auto& [w, h] : _sizes) {
        minimum = std::max(minimum, w);
        natural += w + (natural > 0 ? kCapsGap : 0);
    }
}

void PedalKeyCaps::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    place(width, minimum);
    natural = minimum;
}

// With no width given, the height is that for the minimum width, where the caps wrap most.
void PedalKeyCaps::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int w = 0, n = 0;
    get_preferred_width_vfunc(w, n);
    get_preferred_height_for_width_vfunc(w, minimum, natural);
}

bool PedalKeyCaps::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    int height = 0;
    // Placed anew from the allocated width, which can differ from the width last asked about.
    const auto placed = place(get_allocated_width(), height);
    const auto colors = keyCapColors(_theme.get().get());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        auto text = capLayout(*this, _labels[i], _small);
        drawPedalKeyCap(context->cobj(), text->gobj(), placed[i].x, placed[i].y, _sizes[i].first, _sizes[i].second,
                        _small, colors);
    }
    return true;
}

}  // namespace bramet
