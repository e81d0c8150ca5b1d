/*
 * Draws one version icon centred in its allocation, taking the colour from the style context at
 * each draw, so a change of state or style class shows without the icon being set again.
 */
#include "features/viewer/presentation/versions/version_icon_view.hpp"

#include <cmath>

#include <gtkmm/stylecontext.h>

#include "core/theme/app_icon.hpp"

namespace bramet {

VersionIconView::VersionIconView(VersionIcon icon, double size) : _icon(std::move(icon)), _size(size) {
    // Rounded up so that a fractional size is not cut off: 18.5 asks for 19 px.
    const int side = static_cast<int>(std::ceil(size));
    set_size_request(side, side);
    set_valign(Gtk::ALIGN_CENTER);
    get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
}

void VersionIconView::setIcon(VersionIcon icon) {
    if (icon == _icon) return;
    _icon = std::move(icon);
    queue_draw();
}

bool VersionIconView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Gdk::RGBA rgba = get_style_context()->get_color(get_style_context()->get_state());
    // Maps 0..1 to 0..255, so an alpha of 0.5 becomes 128, the top byte of the packed colour.
    const auto channel = [](double v) { return static_cast<color::Argb>(std::lround(v * 255.0)); };
    const color::Argb argb = (channel(rgba.get_alpha()) << 24) | (channel(rgba.get_red()) << 16) |
                             (channel(rgba.get_green()) << 8) | channel(rgba.get_blue());
    const double x = (get_allocated_width() - _size) / 2.0;
    const double y = (get_allocated_height() - _size) / 2.0;
    // A glyph of 0 marks a named symbol.
    if (_icon.glyph) {
        paintBrametIcon(cr->cobj(), static_cast<BrametIcon>(_icon.glyph), x, y, _size, argb);
    } else {
        paintAppIcon(cr->cobj(), _icon.symbol, x, y, _size, argb);
    }
    return true;
}

}  // namespace bramet
