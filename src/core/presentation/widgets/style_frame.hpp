#pragma once

// For widgets that lay out and paint their own parts inside a button's (or
// any box's) frame: the padding and border their style puts around those
// parts in its present state, and the smaller font a caption among them
// takes. Main thread only.

#include <pangomm/fontdescription.h>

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

// `font` made smaller as CSS's "font-size: smaller" makes it.
Pango::FontDescription cssSmallerFont(Pango::FontDescription font);

}  // namespace bramet
