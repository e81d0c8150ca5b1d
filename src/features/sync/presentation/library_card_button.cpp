/*
 * Measures and paints an icon or spinner and a one-line label inside a single button. The size
 * requests and on_draw share a Pango layout that makeLayout creates when first needed and a style
 * change discards. on_draw lets the base class paint first, then centres the row and shortens the
 * label if room is short. While a busy button is mapped and animations are on, a tick callback
 * asks for a redraw each frame, and the angle comes from the frame clock.
 */
#include "features/sync/presentation/library_card_button.hpp"

#include <gtkmm/icontheme.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/theme/tinted_icon.hpp"

namespace bramet {

namespace {

// `icon` at `size` px with its top left corner at (x, y), turned by `turn`
// (0..1) about its centre.
void cardButtonPaintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& icon, double x,
                         double y, int size, int scale, double turn) {
    cr->save();
    // With the origin at the icon's centre, the rotation leaves that centre in place; the icon is
    // then painted from half its size up and left.
    cr->translate(x + size / 2.0, y + size / 2.0);
    if (turn != 0) cr->rotate(turn * 2 * std::numbers::pi);
    paintTintedIcon(cr, icon, -size / 2.0, -size / 2.0, scale);
    cr->restore();
}

bool cardButtonAnimates() {
    auto settings = Gtk::Settings::get_default();
    return !settings || settings->property_gtk_enable_animations().get_value();
}

}  // namespace

// Whether the theme has the icon is asked once, here, and not at all for a busy button, which
// draws the spinner instead.
LibraryCardButton::LibraryCardButton(std::string icon, std::string label, bool busy)
    : Glib::ObjectBase("BrametLibraryCardButton"),
      _icon(std::move(icon)),
      _label(std::move(label)),
      _busy(busy),
      _hasIcon(busy || Gtk::IconTheme::get_default()->has_icon(_icon)) {
    set_name("library-card-button");
    get_style_context()->add_class("library-card-button");
    // The label is painted, not a child widget, so assistive tools get it from here.
    if (auto accessible = get_accessible()) accessible->set_name(_label);
}

LibraryCardButton::~LibraryCardButton() { stopSpinning(); }

LibraryCardButton::Frame LibraryCardButton::frame() const {
    Frame f;
    static_cast<StyleFrame&>(f) = styleFrameOf(*this);
    auto style = get_style_context();
    gtk_style_context_get(style->gobj(), static_cast<GtkStateFlags>(style->get_state()), "min-width", &f.minimumWidth,
                          "min-height", &f.minimumHeight, nullptr);
    return f;
}

// Does nothing while a layout exists. Text sizes are taken before any width is set, so they are
// those of the whole label on one line.
void LibraryCardButton::makeLayout() const {
    if (_layout) return;
    _layout = const_cast<LibraryCardButton*>(this)->create_pango_layout(_label);
    _layout->set_ellipsize(Pango::ELLIPSIZE_END);
    Pango::Rectangle ink, logical;
    _layout->get_extents(ink, logical);
    _textWidth = PANGO_PIXELS_CEIL(logical.get_width());
    _textHeight = PANGO_PIXELS_CEIL(logical.get_height());
    auto ellipsis = const_cast<LibraryCardButton*>(this)->create_pango_layout("\u2026");
    int height = 0;
    ellipsis->get_pixel_size(_ellipsisWidth, height);
    // A new layout has no width limit, and _cutTo must say so or on_draw could skip setting one.
    _cutTo = -1;
}

int LibraryCardButton::leading() const {
    if (_busy) return kSpinner + kGap;
    return _hasIcon ? kIcon + kGap : 0;
}

// The label stays on one line, so height does not depend on width and the two "for" variants below
// can ignore their argument.
Gtk::SizeRequestMode LibraryCardButton::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

void LibraryCardButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
    makeLayout();
    const Frame f = frame();
    // At its narrowest the button still has room for the icon and a bare ellipsis.
    minimum = f.horizontal() + std::max(f.minimumWidth, leading() + _ellipsisWidth);
    natural = f.horizontal() + std::max(f.minimumWidth, leading() + _textWidth);
}

void LibraryCardButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
    makeLayout();
    const Frame f = frame();
    const int content = std::max({f.minimumHeight, _busy ? kSpinner : _hasIcon ? kIcon : 0, _textHeight});
    minimum = natural = std::max(kMinimumHeight, f.vertical() + content);
}

void LibraryCardButton::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

void LibraryCardButton::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

bool LibraryCardButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The button's own look: its background, hover, pressed and focus ring.
    Gtk::Button::on_draw(cr);
    makeLayout();
    const Frame f = frame();
    const int contentWidth = get_allocated_width() - f.horizontal();
    const int contentHeight = get_allocated_height() - f.vertical();
    const int before = leading();
    // The icon and the label side by side, centred as a row of their
    // natural width would be; the label takes what is left when narrower.
    const int rowWidth = std::min(contentWidth, before + _textWidth);
    // With an icon (24 px with its gap) and a 76 px text, 200 px of content gives a 100 px row
    // starting 50 px in. With 80 px the row fills it all and the text is cut to 56.
    const int rowX = f.left + (contentWidth - rowWidth) / 2;
    // At least 1, as a negative width would tell Pango not to limit the line.
    const int room = std::max(rowWidth - before, 1);
    const int cutTo = room < _textWidth ? room : -1;
    if (cutTo != _cutTo) {
        _layout->set_width(cutTo < 0 ? -1 : cutTo * PANGO_SCALE);
        _cutTo = cutTo;
    }
    const Gdk::RGBA colour = get_style_context()->get_color(get_state_flags());
    const int scale = std::max(1, get_scale_factor());
    const double iconY = f.top + (contentHeight - kIcon) / 2;
    if (_busy) {
        // Frame time is in microseconds, so the spinner turns once a second: 250,000 into a second
        // is a quarter turn. Without a tick it stands still at 0.
        const double turn =
            _tick ? static_cast<double>(get_frame_clock()->get_frame_time() % 1'000'000) / 1'000'000.0 : 0.0;
        // The 16 px picture sits 1 px inside the spinner's 18 px place.
        cardButtonPaintIcon(cr, tintedSymbolicIcon("process-working-symbolic", kIcon, colour, scale),
                            rowX + (kSpinner - kIcon) / 2, iconY, kIcon, scale, turn);
    } else if (_hasIcon) {
        cardButtonPaintIcon(cr, tintedSymbolicIcon(_icon, kIcon, colour, scale), rowX, iconY, kIcon,
                            scale, 0);
    }
    Pango::Rectangle ink, logical;
    _layout->get_pixel_extents(ink, logical);
    // An ellipsized line may be narrower than its room, so the slack is split evenly. Rounding
    // down keeps the text on whole pixels.
    const double x = rowX + before + std::floor(0.5 * (room - logical.get_width()) - logical.get_x());
    const double y = f.top + std::floor(0.5 * (contentHeight - logical.get_height()));
    get_style_context()->render_layout(cr, x, y, _layout);
    return true;
}

void LibraryCardButton::on_style_updated() {
    Gtk::Button::on_style_updated();
    // The font may have changed: the label is laid out again when next asked.
    _layout.reset();
    queue_resize();
}

void LibraryCardButton::on_map() {
    Gtk::Button::on_map();
    if (_busy && cardButtonAnimates()) startSpinning();
}

void LibraryCardButton::on_unmap() {
    // An unmapped button must not go on asking for frames; on_map starts the spinner again.
    stopSpinning();
    Gtk::Button::on_unmap();
}

void LibraryCardButton::startSpinning() {
    // A second callback would overwrite the first one's id, which could then no longer be removed.
    if (_tick) return;
    _tick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        queue_draw();
        // Returning true keeps the callback installed until stopSpinning removes it.
        return true;
    });
}

void LibraryCardButton::stopSpinning() {
    if (!_tick) return;
    remove_tick_callback(_tick);
    _tick = 0;
}

}  // namespace bramet
