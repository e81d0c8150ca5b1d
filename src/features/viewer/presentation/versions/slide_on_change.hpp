#pragma once

// SlideOnChange: shows one child and, when its watched value changes, slides
// the child in from the side of the change (32 px by direction, 250 ms,
// ease-out cubic) while fading it in. With animations off there is no shift.
// Main thread only.

#include <string>

#include <gtkmm/box.h>

#include "core/layout/animator.hpp"

namespace bramet {

class SlideOnChange : public Gtk::Box {
public:
    SlideOnChange();

    // Starts a slide when `value` differs from the last one given; direction
    // +1 brings the content from the right, -1 from the left.
    void setValue(const std::string& value, int direction);

    // The child's horizontal shift and opacity now (tests).
    double shift() const;
    double opacity() const { return _t; }
    Animator& animator() { return _animator; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void apply(double t);

    std::string _value;
    bool _hasValue = false;
    int _direction = 1;
    double _t = 1;
    bool _shifting = true;
    Animator _animator;
};

}  // namespace bramet
