#pragma once

// A symbolic icon of the icon theme in one colour, at `size` px for a
// `scale` of device pixels: looked up and recoloured once per name, size,
// colour and scale, for painters that draw it on every frame. Null when the
// icon theme has none. Main thread only.

#include <string>

#include <cairomm/context.h>
#include <gdkmm/pixbuf.h>
#include <gdkmm/rgba.h>

#include "core/theme/color/color_utils.hpp"

namespace bramet {

Glib::RefPtr<Gdk::Pixbuf> tintedSymbolicIcon(const std::string& name, int size, color::Argb ink, int scale = 1);
// In a style's colour (a label's or a button's, as its style context gives it).
Glib::RefPtr<Gdk::Pixbuf> tintedSymbolicIcon(const std::string& name, int size, const Gdk::RGBA& ink, int scale = 1);

// Paints such an icon, made for `scale`, with its top left corner at (x, y)
// in the context's units (points). Nothing for a null icon.
void paintTintedIcon(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gdk::Pixbuf>& icon, double x,
                     double y, int scale);

}  // namespace bramet
