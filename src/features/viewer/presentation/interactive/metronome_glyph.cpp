/*
 * Draws the metronome icon centred in a fixed square and larger while the pulse flag is set.
 * setPulse only flips the flag and queues a redraw; on_draw reads it and picks the size.
 */
#include "features/viewer/presentation/interactive/metronome_glyph.hpp"

#include <gtkmm/stylecontext.h>

#include <cmath>

#include "core/theme/app_icon.hpp"

namespace bramet {

MetronomeGlyph::MetronomeGlyph(double size) : _size(size) {
    // Room for the beat's growth, so the bar never changes size.
    const int side = static_cast<int>(std::ceil(size * 1.3));
    // The default size of 28 asks for 37 px, the ceiling of 36.4.
    set_size_request(side, side);
    set_valign(Gtk::ALIGN_CENTER);
    get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
}

void MetronomeGlyph::setPulse(bool pulse) {
    if (pulse == _pulse) return;
    _pulse = pulse;
    queue_draw();
}

bool MetronomeGlyph::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Gdk::RGBA rgba = get_style_context()->get_color(get_style_context()->get_state());
    // Turns 0..1 into a rounded byte, so 0.5 gives 128; the four bytes are packed below with alpha
    // on top.
    const auto channel = [](double v) { return static_cast<color::Argb>(std::lround(v * 255.0)); };
    const color::Argb argb = (channel(rgba.get_alpha()) << 24) | (channel(rgba.get_red()) << 16) |
                             (channel(rgba.get_green()) << 8) | channel(rgba.get_blue());
    const double size = _pulse ? _size * 1.3 : _size;
    const double x = (get_allocated_width() - size) / 2.0;
    const double y = (get_allocated_height() - size) / 2.0;
    paintBrametIcon(cr->cobj(), BrametIcon::metronome, x, y, size, argb);
    return true;
}

}  // namespace bramet
