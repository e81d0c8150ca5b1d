#pragma once

// The app's pop-up menus. Main thread only.
//
// AccessibleMenuItem: one row of a menu, at least 48 px high, an icon and a
// label (in the error colour when destructive); focus follows the keyboard and
// the pointer, Enter, Space or a click run it, and running it closes its menu.
// AnimatedMenuContent: the menu's card; it grows out of its anchor in 200 ms
// (fades in over the first 70 %, slides 8 % of its height away from the
// anchor's side), so a menu opening upwards rises and one opening downwards drops.
// showAppMenu: opens the rows in such a card in a popover at an anchor.

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Box;
class Popover;
}  // namespace Gtk

namespace bramet {

class Animator;

class AccessibleMenuItem : public Gtk::Button {
public:
    enum class Tone { normal, destructive };
    AccessibleMenuItem(const std::string& iconName, const std::string& label, std::function<void()> onPress,
                       Tone tone = Tone::normal);

protected:
    void on_clicked() override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;

private:
    std::function<void()> _onPress;
};

// Opacity (0..1) and slide (a share of the menu's height, negative above its
// final place) at `t` (0..1) of the entrance.
struct MenuEntranceFrame {
    double opacity;
    double slide;
};
MenuEntranceFrame menuEntranceAt(double t, bool opensUpwards);

class AnimatedMenuContent : public Gtk::EventBox {
public:
    // `rows`: managed widgets, stacked full width. `anchor` may be none.
    AnimatedMenuContent(const std::vector<Gtk::Widget*>& rows, Gtk::Widget* anchor);
    ~AnimatedMenuContent() override;

    bool opensUpwards() const { return _upwards; }
    MenuEntranceFrame frame() const { return _frame; }

protected:
    void on_map() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void start();
    Gtk::Widget* _anchor;
    Gtk::Box* _card = nullptr;
    std::unique_ptr<Animator> _animator;
    MenuEntranceFrame _frame{0, -0.08};
    bool _upwards = false;
};

// Opens `rows` (managed AccessibleMenuItems, usually) in a menu at `anchor`;
// the menu goes away when closed.
Gtk::Popover& showAppMenu(Gtk::Widget& anchor, const std::vector<Gtk::Widget*>& rows);

}  // namespace bramet
