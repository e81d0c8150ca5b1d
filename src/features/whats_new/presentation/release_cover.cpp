/*
 * Paints the release cover with Cairo from two animation values kept in the widget. The first map
 * starts two animators, whose callbacks store the new value and queue a redraw; drawing then asks
 * the geometry code for the shapes at the current width, entrance and pulse. Background, shapes,
 * handle and texts are painted in that order, so the texts lie on top. A fixed frame stops both
 * animators and sets the two values directly.
 */
#include "features/whats_new/presentation/release_cover.hpp"

#include <array>
#include <cmath>

#include <atkmm/object.h>
#include <pangomm/layout.h>

#include "core/theme/app_surfaces.hpp"
#include "core/theme/app_theme.hpp"
#include "features/whats_new/domain/release_cover_geometry.hpp"

namespace bramet {

namespace {

struct Rgb {
    double r, g, b;
};

// Splits a 0xRRGGBB number into the 0 to 1 channels Cairo takes: 0x7FB0FF gives 127/255, 176/255
// and 255/255, about 0.50, 0.69 and 1.
constexpr Rgb rgb(unsigned hex) {
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

constexpr std::array<Rgb, 4> kDarkPalette{rgb(0x7FB0FF), rgb(0xB39DDB), rgb(0x4DB6AC), rgb(0xFFCA28)};
constexpr std::array<Rgb, 4> kLightPalette{rgb(0xFFCA28), rgb(0xFF8A65), rgb(0x81C784), rgb(0xB39DDB)};

// The alpha byte is dropped; callers give Cairo their own opacity.
Rgb fromArgb(color::Argb argb) {
    return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0};
}

// A rounded rectangle with its own radius per corner (top-left, top-right,
// bottom-right, bottom-left), each no more than half the shorter side.
void releaseRoundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, std::array<double, 4> radii) {
    // A radius above this limit would make neighbouring arcs overlap. Callers use the cap on
    // purpose: a 40 by 40 box asked for radii of 40 gets 20 at each corner, which is a circle.
    const double most = std::min(w, h) / 2;
    for (double& r : radii) r = std::min(r, most);
    const double pi = M_PI;
    // Without a new sub-path, Cairo would join the current point to the first arc with a straight
    // line. The arcs run clockwise from the top right, Cairo adds the sides between them, and
    // closing the path adds the top edge.
    cr->begin_new_sub_path();
    cr->arc(w - radii[1], radii[1], radii[1], -pi / 2, 0);
    cr->arc(w - radii[2], h - radii[2], radii[2], 0, pi / 2);
    cr->arc(radii[3], h - radii[3], radii[3], pi / 2, pi);
    cr->arc(radii[0], radii[0], radii[0], pi, 3 * pi / 2);
    cr->close_path();
}

// Leaves before the save when nothing would be visible, so save and restore stay paired.
void drawShape(const Cairo::RefPtr<Cairo::Context>& cr, const PlacedShape& shape, const Rgb& colour) {
    if (shape.opacity <= 0) return;
    const double b = shape.size;
    const double w = shapeWidth(shape.kind, b), h = shapeHeight(shape.kind, b);
    cr->save();
    // Cairo applies the last transform to the path first: the shape is moved so that its middle is
    // at the origin, scaled, turned, then carried to its place. Scale and angle therefore work
    // around the shape's centre and not its top left corner.
    cr->translate(shape.left + w / 2, shape.top + h / 2);
    cr->rotate(shape.angle);
    cr->scale(shape.scale, shape.scale);
    cr->translate(-w / 2, -h / 2);
    switch (shape.kind) {
        case CoverShapeKind::circle: releaseRoundedRect(cr, w, h, {b, b, b, b}); break;
        case CoverShapeKind::arch: releaseRoundedRect(cr, w, h, {b / 2, b / 2, 0, 0}); break;
        case CoverShapeKind::pill: releaseRoundedRect(cr, w, h, {b, b, b, b}); break;
        case CoverShapeKind::quarter: releaseRoundedRect(cr, w, h, {b, 0, 0, 0}); break;
    }
    cr->set_source_rgba(colour.r, colour.g, colour.b, shape.opacity);
    cr->fill();
    cr->restore();
}

}  // namespace

ReleaseCover::ReleaseCover(std::string version, std::optional<std::string> date, std::string label,
                           const ThemeData* theme)
    : _version(std::move(version)),
      _date(std::move(date)),
      _theme(theme),
      _entranceAnimator(std::chrono::milliseconds(1400), curves::linear),
      _pulseAnimator(std::chrono::milliseconds(2800), curves::linear) {
    set_name("release_cover");
    set_size_request(-1, kHeight);
    set_hexpand(true);
    get_accessible()->set_name(label);
    get_accessible()->set_role(Atk::ROLE_HEADER);
}

void ReleaseCover::on_map() {
    Gtk::DrawingArea::on_map();
    // A widget can be mapped more than once; the flag lets the entrance play the first time only.
    if (_started) return;
    _started = true;
    if (!Animator::animationsEnabled()) {
        // The resting layout, breathing still at its start.
        showFrame(1, 0);
        return;
    }
    // The pulse starts together with the entrance and does not wait for it to end.
    _entranceAnimator.start(
        *this,
        [this](double v) {
            _entrance = v;
            queue_draw();
        },
        {});
    startPulse();
}

void ReleaseCover::startPulse() {
    _pulseAnimator.start(
        *this,
        [this](double v) {
            _pulse = v;
            queue_draw();
        },
        [this] { startPulse(); });
}

void ReleaseCover::showFrame(double entrance, double pulse) {
    _entranceAnimator.stop();
    _pulseAnimator.stop();
    // Marks the cover as started, so a frame set before the first map is not replaced by the
    // animation when the widget appears.
    _started = true;
    _entrance = entrance;
    _pulse = pulse;
    queue_draw();
}

bool ReleaseCover::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width(), height = get_allocated_height();
    const bool ink = _theme && AppSurfaces::isInk(*_theme);
    const bool dark = _theme && _theme->isDark();
    Rgb text = dark ? Rgb{1, 1, 1} : rgb(0x1B1B1E);
    if (ink && _theme) text = fromArgb((*_theme)[color::ColorRole::onSurface]);
    cr->save();
    // The sheet's rounded top corners: the cover fills them exactly.
    releaseRoundedRect(cr, width, height, {28, 28, 0, 0});
    cr->clip();
    if (!ink) {
        const Rgb background = dark ? rgb(0x16233A) : rgb(0xC9DCFF);
        cr->set_source_rgb(background.r, background.g, background.b);
        cr->paint();
        const auto& palette = dark ? kDarkPalette : kLightPalette;
        for (const PlacedShape& shape : releaseCoverShapes(width, _entrance, _pulse)) {
            // The remainder keeps the index inside the four palette entries.
            drawShape(cr, shape, palette[static_cast<std::size_t>(shape.color) % 4]);
        }
    }
    // The sheet's own handle, then the version and date centred in what is left.
    cr->save();
    cr->set_source_rgba(text.r, text.g, text.b, 0.4);
    // Centres the 32 px handle: at a width of 400 it runs from 184 to 216, and from 22 to 26 px
    // down.
    cr->translate((width - 32) / 2, 22);
    releaseRoundedRect(cr, 32, 4, {2, 2, 2, 2});
    cr->fill();
    cr->restore();

    const std::string family = _theme && _theme->textTheme.fontFamily ? *_theme->textTheme.fontFamily : "Sans";
    auto versionLayout = create_pango_layout(_version);
    Pango::FontDescription versionFont(family);
    // An absolute size is in device units, so these texts do not grow with the screen's font
    // resolution.
    versionFont.set_absolute_size(104 * PANGO_SCALE);
    versionFont.set_weight(static_cast<Pango::Weight>(800));
    versionLayout->set_font_description(versionFont);
    int vw = 0, vh = 0;
    versionLayout->get_pixel_size(vw, vh);
    Glib::RefPtr<Pango::Layout> dateLayout;
    int dw = 0, dh = 0;
    if (_date) {
        dateLayout = create_pango_layout(*_date);
        Pango::FontDescription dateFont(family);
        dateFont.set_absolute_size(22 * PANGO_SCALE);
        dateLayout->set_font_description(dateFont);
        dateLayout->get_pixel_size(dw, dh);
    }
    const double top = 34;  // below the handle and its 8 px
    const double block = vh + (_date ? 8 + dh : 0);
    // With a height of 280, a version text 120 px high and a date 28 px high, the block is 120 + 8
    // + 28 = 156, so y is 34 + (280 - 34 - 156) / 2 = 79 and the date starts at 207. The lower
    // bound of 0 keeps a block too tall for the space from moving up over the handle.
    const double y = top + std::max(0.0, (height - top - block) / 2);
    cr->set_source_rgb(text.r, text.g, text.b);
    cr->move_to((width - vw) / 2, y);
    versionLayout->show_in_cairo_context(cr);
    if (dateLayout) {
        cr->set_source_rgba(text.r, text.g, text.b, 0.75);
        cr->move_to((width - dw) / 2, y + vh + 8);
        dateLayout->show_in_cairo_context(cr);
    }
    cr->restore();
    return true;
}

}  // namespace bramet
