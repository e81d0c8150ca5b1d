#pragma once

// The padding and border a widget's style puts around what the widget
// paints itself, in its present state: for widgets that lay out and paint
// their own parts inside a button's (or any box's) frame. Main thread only.

namespace Gtk {
class Widget;
}  // namespace Gtk

namespace bramet {

struct StyleFrame {
    int left = 0, top = 0, right = 0, bottom = 0;

    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    bool operator==(const StyleFrame&) const = default;
};

StyleFrame styleFrameOf(const Gtk::Widget& widget);

}  // namespace bramet
