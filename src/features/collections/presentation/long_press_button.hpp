#pragma once

// LongPressButton: a button with a second action for a long press, a right
// click, the Menu key or Shift+F10 (the desktop's ways to what a touch user
// does by holding). The click that ends a long press does not also tap.
// Main thread only.

#include <functional>

#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>

namespace bramet {

class LongPressButton : public Gtk::Button {
public:
    LongPressButton(std::function<void()> onTap, std::function<void()> onLongPress);

    // What a long press, a right click or the menu key runs.
    void longPress();

protected:
    void on_clicked() override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    std::function<void()> _onTap;
    std::function<void()> _onLongPress;
    Glib::RefPtr<Gtk::GestureLongPress> _hold;
    Glib::RefPtr<Gtk::GestureMultiPress> _secondary;
    bool _held = false;
};

}  // namespace bramet
