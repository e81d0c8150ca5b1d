/*
 * Tells a tap from a hold on one button, and builds a small hint bubble with an icon and text. A
 * primary press starts a one-shot timer; if it fires before the release, fireLongPress runs the
 * long-press action and sets _longPressed, which makes on_clicked swallow the click that follows.
 * The keyboard path calls the long-press action directly.
 */
#include "core/presentation/widgets/stage_icon_button.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/component_css.hpp"

namespace bramet {

StageIconButton::StageIconButton(TimerSource& timers, Parts parts) : _timers(timers), _parts(std::move(parts)) {
    set_image_from_icon_name(_parts.iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    set_relief(Gtk::RELIEF_NONE);
    set_tooltip_text(_parts.tooltip);
    get_accessible()->set_name(_parts.tooltip);
}

bool StageIconButton::on_button_press_event(GdkEventButton* event) {
    // GTK also sends double and triple press events on top of the plain ones; the type check keeps
    // those from restarting the hold.
    if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
        _longPressed = false;
        if (_parts.onLongPress) _hold = _timers.startOneShot(_parts.holdDuration, [this] { fireLongPress(); });
    }
    return Gtk::Button::on_button_press_event(event);
}

bool StageIconButton::on_button_release_event(GdkEventButton* event) {
    // The hold is dropped before the base class runs, because that is what emits clicked.
    _hold.reset();
    return Gtk::Button::on_button_release_event(event);
}

void StageIconButton::fireLongPress() {
    _longPressed = true;
    ++_haptics;  // the light haptic impact
    if (_parts.onLongPress) _parts.onLongPress();
}

void StageIconButton::on_clicked() {
    // The release that ends a hold is no tap.
    if (_longPressed) {
        _longPressed = false;
        return;
    }
    if (_parts.onTap) _parts.onTap();
}

bool StageIconButton::on_key_press_event(GdkEventKey* event) {
    // The mask leaves out lock keys, so Shift+F10 still matches with Caps Lock on.
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    const bool menu = (event->keyval == GDK_KEY_Menu && mods == 0) ||
                      (event->keyval == GDK_KEY_F10 && mods == GDK_SHIFT_MASK);
    if (menu && _parts.onLongPress) {
        // _longPressed stays untouched: no click follows this key, and a set flag would swallow
        // the next real one.
        ++_haptics;
        _parts.onLongPress();
        return true;
    }
    return Gtk::Button::on_key_press_event(event);
}

PowerUpHintBubble::PowerUpHintBubble(const std::string& text) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    installComponentCss(*this);
    set_name("power_up_hint");
    get_style_context()->add_class("bramet-hint-bubble");
    set_halign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("input-touchpad-symbolic", Gtk::ICON_SIZE_BUTTON);
    icon->set_valign(Gtk::ALIGN_START);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_max_width_chars(32);
    label->set_xalign(0);
    pack_start(*icon, Gtk::PACK_SHRINK);
    pack_start(*label, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace bramet
