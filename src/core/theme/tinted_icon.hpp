#pragma once

// A symbolic icon of the icon theme in one colour, at `size` px for a
// `scale` of device pixels: looked up and recoloured once per name, size,
// colour and scale, for painters that draw it on every frame. Null when the
// icon theme has none. Main thread only.

#include <string>

#include <gdkmm/pixbuf.h>
#include <gdkmm/rgba.h>

#include "core/theme/color/color_utils.hpp"

namespace bramet {

Glib::RefPtr<Gdk::Pixbuf> tintedSymbolicIcon(const std::string& name, int size, color::Argb ink, int scale = 1);
// In a style's colour (a label's or a button's, as its style context gives it).
Glib::RefPtr<Gdk::Pixbuf> tintedSymbolicIcon(const std::string& name, int size, const Gdk::RGBA& ink, int scale = 1);

}  // namespace bramet
