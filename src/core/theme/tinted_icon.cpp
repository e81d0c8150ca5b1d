/*
 * Loads and recolours an icon once, keeps the pixbuf in a process-wide map, and draws it at its
 * logical size. The RGBA overload packs its colour into an Argb and goes through the same map, so
 * both share entries. The scale given for painting has to be the one the icon was made with.
 */
#include "core/theme/tinted_icon.hpp"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace bramet {

Glib::RefPtr<Gdk::Pixbuf> tintedSymbolicIcon(const std::string& name, int size, color::Argb ink, int scale) {
    static std::map<std::tuple<std::string, int, color::Argb, int>, Glib::RefPtr<Gdk::Pixbuf>> icons;
    auto key = std::make_tuple(name, size, ink, scale);
    if (auto it = icons.find(key); it != icons.end()) return it->second;
    Glib::RefPtr<Gdk::Pixbuf> icon;
    try {
        if (auto info = Gtk::IconTheme::get_default()->lookup_icon(name, size, scale, Gtk::ICON_LOOKUP_FORCE_SIZE)) {
            Gdk::RGBA rgba;
            rgba.set_rgba(color::redFromArgb(ink) / 255.0, color::greenFromArgb(ink) / 255.0,
                          color::blueFromArgb(ink) / 255.0, 1.0);
            bool symbolic = false;
            // The four colours stand for foreground, success, warning and error; passing the same
            // one gives a single-colour icon.
            icon = info.load_symbolic(rgba, rgba, rgba, rgba, symbolic);
        }
    } catch (const Glib::Error&) {
        // No icon theme: the icon's place stays empty.
    }
    // Null results are stored too, so a missing icon isn't looked up again on every frame.
    icons.emplace(std::move(key), icon);
    return icon;
}

Glib::RefPtr<Gdk::Pixbuf> tintedSymbolicIcon(const std::string& name, int size, const Gdk::RGBA& ink, int scale) {
    // Rounding and clamping keep a value from spilling into the next channel's bits: 0.5 gives
    // 128, 1.2 gives 255.
    const auto channel = [](double v) { return static_cast<color::Argb>(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return tintedSymbolicIcon(name, size,
                              (channel(ink.get_alpha()) << 24) | (channel(ink.get_red()) << 16) |
                                  (channel(ink.get_green()) << 8) | channel(ink.get_blue()),
                              scale);
}

void paintTintedIcon(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& icon, double x,
                     double y, int scale) {
    if (!icon) return;
    cr->save();
    cr->translate(x, y);
    // An icon of size 16 at scale 2 is 32 pixels wide; halving the units draws it 16 wide.
    cr->scale(1.0 / scale, 1.0 / scale);
    Gdk::Cairo::set_source_pixbuf(cr, icon, 0, 0);
    cr->paint();
    cr->restore();
}

}  // namespace bramet
