#pragma once

// Cairo painters follow a theme switch in 200 ms instead of at once: colours
// move per channel, the chorus bar width moves, the ink flag flips halfway.
// ThemeBlend follows the ThemeData holder for one widget and repaints it on
// each frame of the blend. Main thread only.

#include <memory>

#include "core/layout/animator.hpp"
#include "core/theme/theme_controller.hpp"

namespace Gtk {
class Widget;
}

namespace bramet {

// a at t = 0, b at t = 1; what is not a colour or a reading measure (inputs,
// type scale, ink components) is b's.
ThemeData blendThemes(const ThemeData& a, const ThemeData& b, double t);

class ThemeBlend {
public:
    static constexpr std::chrono::milliseconds kDuration{200};

    ThemeBlend(Gtk::Widget& widget, ThemeDataHolder& theme);
    ThemeBlend(const ThemeBlend&) = delete;
    ThemeBlend& operator=(const ThemeBlend&) = delete;

    // What to paint with now.
    const ThemeData& current() const { return _blending ? _blended : *_to; }
    Animator& animator() { return _animator; }

private:
    void onTheme(const std::shared_ptr<const ThemeData>& next);

    Gtk::Widget& _widget;
    std::shared_ptr<const ThemeData> _to;
    ThemeData _blended;
    bool _blending = false;
    Animator _animator;
};

}  // namespace bramet
