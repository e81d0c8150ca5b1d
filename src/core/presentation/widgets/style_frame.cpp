#include "core/presentation/widgets/style_frame.hpp"

#include <gtkmm/widget.h>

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

}  // namespace bramet
