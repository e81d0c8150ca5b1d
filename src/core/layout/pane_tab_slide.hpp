#pragma once

// The slide of a wide tab's list column during a tab switch, in list widths:
// the tab shell wraps each branch in a PaneTabSlide and animates the one of
// the tab coming in; that tab's TwoPaneLayout moves its list column by it.
// Main thread only.

#include "core/layout/pane_scope.hpp"
#include "core/providers/observable.hpp"

namespace bramet {

class PaneTabSlide : public PlainBin {
public:
    PaneTabSlide() { set_name("pane_tab_slide"); }

    Observable<double>& slide() { return _slide; }

    // The nearest PaneTabSlide above `widget`, or null.
    static PaneTabSlide* of(const Gtk::Widget& widget) {
        for (auto* w = const_cast<Gtk::Widget*>(&widget); w; w = w->get_parent()) {
            if (auto* slide = dynamic_cast<PaneTabSlide*>(w)) return slide;
        }
        return nullptr;
    }

private:
    Observable<double> _slide{0.0};
};

}  // namespace bramet
