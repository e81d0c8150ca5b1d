#pragma once

// Taps on the reading surface: a single tap (reported once no second tap
// can follow), a double tap, a long press and a secondary (right) click. A
// press that moves further than a drag threshold is no tap. Presses the
// controls on the surface take (buttons) never reach it. Main thread only.

#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>

#include <chrono>
#include <functional>
#include <memory>

#include "core/providers/timer_source.hpp"

namespace bramet {

enum class TapKind { single, doubleTap, longPress, secondary };

class TapDetector {
public:
    TapDetector(Gtk::Widget& widget, TimerSource& timers, std::function<void(TapKind)> onTap);
    ~TapDetector();

    // Without double taps a single tap is reported at release.
    void setDoubleTapEnabled(bool enabled);

    // What the gestures call; public for synthesized taps in tests.
    void pressed(int count, double x, double y, unsigned button);
    void released(double x, double y, unsigned button);
    void longPressed();

private:
    TimerSource& _timers;
    std::function<void(TapKind)> _onTap;
    Glib::RefPtr<Gtk::GestureMultiPress> _press;
    Glib::RefPtr<Gtk::GestureLongPress> _long;
    std::unique_ptr<TimerHandle> _pendingSingle;
    bool _doubleEnabled = true;
    bool _longFired = false;
    int _count = 0;
    double _x = 0, _y = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
