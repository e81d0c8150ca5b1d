/*
 * Builds menu rows, the card that holds them and the popover around it. Once the card is mapped,
 * an idle call finds which side of the anchor it landed on and starts the animator; each tick
 * stores a frame from menuEntranceAt, and on_draw applies it to the whole card. A clicked row
 * closes the popover above it and then runs its action. The popover is deleted from an idle
 * callback after it closes.
 */
#include "core/presentation/widgets/app_menu.hpp"

#include "core/theme/app_icon.hpp"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/stylecontext.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "core/layout/animator.hpp"
#include "core/layout/curves.hpp"

namespace bramet {

AccessibleMenuItem::AccessibleMenuItem(const std::string& iconName, const std::string& label,
                                       std::function<void()> onPress, Tone tone)
    : _onPress(std::move(onPress)) {
    set_relief(Gtk::RELIEF_NONE);
    set_size_request(-1, 48);
    set_hexpand(true);
    auto context = get_style_context();
    context->add_class("bramet-menu-item");
    if (tone == Tone::destructive) context->add_class("destructive");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    // Callers name Material Symbols glyphs ("edit", "delete"), not theme icons.
    if (!iconName.empty()) row->pack_start(*Gtk::make_managed<AppIcon>(iconName, 20), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    text->set_xalign(0);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    add(*row);
    get_accessible()->set_name(label);
    show_all();
}

// Searches upwards for the nearest popover; a row placed outside one just runs its action. The
// menus here delete their popover from an idle callback, so closing first does not destroy this
// row before _onPress is called.
void AccessibleMenuItem::on_clicked() {
    // Close first: the action may open a sheet that wants the focus.
    for (Gtk::Widget* w = get_parent(); w; w = w->get_parent()) {
        if (auto* popover = dynamic_cast<Gtk::Popover*>(w)) {
            popover->popdown();
            break;
        }
    }
    if (_onPress) _onPress();
}

bool AccessibleMenuItem::on_enter_notify_event(GdkEventCrossing* event) {
    grab_focus();
    return Gtk::Button::on_enter_notify_event(event);
}

// Opening downwards, a 200 px high menu starts 16 px above its place (0.08 of 200) and ends at 0;
// opening upwards it starts 16 px below. At t = 0.35 the fade curve is halfway through its input
// (0.35 / 0.7 = 0.5), and from t = 0.7 the menu is opaque.
MenuEntranceFrame menuEntranceAt(double t, bool opensUpwards) {
    t = std::clamp(t, 0.0, 1.0);
    // easeOut (0, 0, 0.58, 1) over the first 70 %; easeOutQuart for the slide.
    const double fade = curves::cubicBezier(0, 0, 0.58, 1, std::min(t / 0.7, 1.0));
    const double move = curves::cubicBezier(0.165, 0.84, 0.44, 1, t);
    const double from = opensUpwards ? 0.08 : -0.08;
    return {fade, from * (1 - move)};
}

// The animator runs linearly because menuEntranceAt does the easing; another curve here would ease
// twice.
AnimatedMenuContent::AnimatedMenuContent(const std::vector<Gtk::Widget*>& rows, Gtk::Widget* anchor)
    : _anchor(anchor), _animator(std::make_unique<Animator>(std::chrono::milliseconds(200), curves::linear)) {
    set_name("menu_card");
    set_visible_window(false);
    _card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    _card->get_style_context()->add_class("bramet-menu-card");
    _card->get_style_context()->add_class("ink-outline");
    for (auto* row : rows) _card->pack_start(*row, Gtk::PACK_SHRINK);
    add(*_card);
    show_all();
}

AnimatedMenuContent::~AnimatedMenuContent() = default;

void AnimatedMenuContent::on_map() {
    // track_obj drops the call if the card is destroyed before the idle runs.
    Gtk::EventBox::on_map();
    // After the first frame both places are known: choose the side, then start.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { start(); }, *this), Glib::PRIORITY_LOW);
}

void AnimatedMenuContent::start() {
    int menuX = 0, menuY = 0, anchorX = 0, anchorY = 0;
    auto menuWindow = get_window();
    auto anchorWindow = _anchor ? _anchor->get_window() : Glib::RefPtr<Gdk::Window>();
    if (menuWindow && anchorWindow) {
        // The card has no visible window of its own, so its allocation is relative to the window
        // it shares and has to be added to reach root coordinates. A card at y = 480 with its
        // anchor at y = 700 opens upwards.
        menuWindow->get_root_coords(get_allocation().get_x(), get_allocation().get_y(), menuX, menuY);
        anchorWindow->get_root_coords(_anchor->get_allocation().get_x(), _anchor->get_allocation().get_y(), anchorX,
                                      anchorY);
        _upwards = menuY < anchorY;
    }
    _animator->start(*this, [this](double t) {
        _frame = menuEntranceAt(t, _upwards);
        queue_draw();
    });
}

bool AnimatedMenuContent::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->save();
    cr->translate(0, std::round(_frame.slide * get_allocated_height()));
    // Drawn into a group first so that card and rows fade as one picture; the opacity applies
    // once, to the finished result.
    cr->push_group();
    Gtk::EventBox::on_draw(cr);
    cr->pop_group_to_source();
    cr->paint_with_alpha(_frame.opacity);
    cr->restore();
    return false;
}

Gtk::Popover& showAppMenu(Gtk::Widget& anchor, const std::vector<Gtk::Widget*>& rows) {
    auto* popover = new Gtk::Popover(anchor);
    popover->get_style_context()->add_class("bramet-menu-popover");
    popover->add(*Gtk::make_managed<AnimatedMenuContent>(rows, &anchor));
    // The popover is not managed by a parent, so this handler is what frees it. The returned
    // reference is good only until that idle call after closing.
    popover->signal_closed().connect([popover] {
        // Not inside its own signal: delete once the close has run.
        Glib::signal_idle().connect_once([popover] { delete popover; });
    });
    // The anchor's tooltip would show over the menu's first row while the
    // pointer rests on the button that opened it: off until the menu closes.
    if (anchor.get_has_tooltip()) {
        anchor.set_has_tooltip(false);
        popover->signal_closed().connect([popover] {
            if (auto* opener = popover->get_relative_to()) opener->set_has_tooltip(true);
        });
    }
    popover->popup();
    return *popover;
}

}  // namespace bramet
