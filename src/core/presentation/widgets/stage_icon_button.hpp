#pragma once

// StageIconButton: an icon button that also answers a long press (300 ms):
// Listen buttons and the live control island. A hold runs the long-press
// action, with a light haptic tap, and not the tap action; a shorter press is
// a plain click. Menu / Shift+F10 with focus count as a hold for keyboard users.
// PowerUpHintBubble: the small dark tip bubble that teaches a hidden gesture.
// Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/providers/timer_source.hpp"

namespace bramet {

class StageIconButton : public Gtk::Button {
public:
    struct Parts {
        std::string iconName;
        std::string tooltip;
        std::function<void()> onTap;
        std::function<void()> onLongPress;
        std::chrono::milliseconds holdDuration{300};
    };

    StageIconButton(TimerSource& timers, Parts parts);

    // Light haptic taps given so far. The desktop has no vibration: the tap is
    // a no-op, counted so that tests see it was asked for.
    int hapticCount() const { return _haptics; }

protected:
    void on_clicked() override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void fireLongPress();

    TimerSource& _timers;
    Parts _parts;
    std::unique_ptr<TimerHandle> _hold;
    bool _longPressed = false;
    int _haptics = 0;
};

class PowerUpHintBubble : public Gtk::Box {
public:
    explicit PowerUpHintBubble(const std::string& text);
};

}  // namespace bramet
