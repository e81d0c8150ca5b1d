#pragma once

// The desktop's ways to what a touch user does by holding: a long press, a
// right click, the Menu key or Shift+F10. LongPressGestures adds them to any
// widget; LongPressButton is a button with a tap and such a second action,
// where the click that ends a long press does not also tap. Main thread only.

#include <functional>

#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>

namespace bramet {

class LongPressGestures {
public:
    LongPressGestures(Gtk::Widget& widget, std::function<void()> onLongPress);

    void run();
    // True once after a held press: the click that ends it is not a tap.
    bool takeHeld();
    // Runs the action for the Menu key or Shift+F10; true when it did.
    bool handleKey(const GdkEventKey* event);

private:
    std::function<void()> _onLongPress;
    Glib::RefPtr<Gtk::GestureLongPress> _hold;
    Glib::RefPtr<Gtk::GestureMultiPress> _secondary;
    bool _held = false;
};

class LongPressButton : public Gtk::Button {
public:
    LongPressButton(std::function<void()> onTap, std::function<void()> onLongPress);

    // What a long press, a right click or the menu key runs.
    void longPress() { _gestures.run(); }

protected:
    void on_clicked() override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    std::function<void()> _onTap;
    LongPressGestures _gestures;
};

}  // namespace bramet
