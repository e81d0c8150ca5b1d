/*
 * Measures the space a widget's style puts around its content, and scales a font down by 1.2.
 */
#include "core/presentation/widgets/style_frame.hpp"

#include <gtkmm/widget.h>

#include <cmath>

namespace bramet {

StyleFrame styleFrameOf(const Gtk::Widget& widget) {
    auto style = const_cast<Gtk::Widget&>(widget).get_style_context();
    const auto state = style->get_state();
    const Gtk::Border padding = style->get_padding(state);
    const Gtk::Border border = style->get_border(state);
    return StyleFrame{.left = padding.get_left() + border.get_left(),
                      .top = padding.get_top() + border.get_top(),
                      .right = padding.get_right() + border.get_right(),
                      .bottom = padding.get_bottom() + border.get_bottom()};
}

// Pango keeps absolute sizes and point sizes apart, so the result is set in the unit the font came
// in. Both count in 1024ths: 12 pt is 12288, which becomes 10240, or 10 pt.
Pango::FontDescription cssSmallerFont(Pango::FontDescription font) {
    if (font.get_size_is_absolute()) {
        font.set_absolute_size(std::round(font.get_size() / 1.2));
    } else {
        font.set_size(static_cast<int>(std::round(font.get_size() / 1.2)));
    }
    return font;
}

}  // namespace bramet
