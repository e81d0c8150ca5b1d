#pragma once

// A drop-down that opens under a small button and is used in two ways: tap
// the button, then tap a row; or press the button, slide down over the rows
// and let go on the wanted one. Main thread only.
//
// ScrubMenuAnchor wraps the button and shows the menu as a layer of the
// outermost Gtk::Overlay above it (the root overlay in the app), 8 px under
// the button, 16 px from the screen's edges. A slide starts when the press
// is held (500 ms) or moves past the drag threshold; while it lasts the row
// under the pointer is the hovered one, and letting go on a row chooses it.
// A press outside the open menu closes it (and still reaches what it hits).
// Keyboard, on the focused button (the widget the button builder returns):
// Enter or Space opens, Up/Down move the
// highlight, Enter chooses, Esc closes.
// ScrubMenuController lets the owner close or rebuild the open menu.

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/widgets/scrub_menu_card.hpp"
#include "core/presentation/widgets/scrub_menu_geometry.hpp"
#include "core/providers/timer_source.hpp"

namespace Gtk {
class Overlay;
}

namespace bramet {

class ScrubMenuAnchor;

class ScrubMenuController {
public:
    ScrubMenuController() = default;
    ~ScrubMenuController();
    ScrubMenuController(const ScrubMenuController&) = delete;
    ScrubMenuController& operator=(const ScrubMenuController&) = delete;

    // Closes the attached anchor's open menu; nothing when closed or detached.
    void close();
    // Rebuilds the open menu from the menu builder; nothing when closed.
    void rebuild();
    bool isOpen() const;
    ScrubMenuAnchor* anchor() const { return _anchor; }

private:
    friend class ScrubMenuAnchor;
    ScrubMenuAnchor* _anchor = nullptr;
};

// What a menu builder gets: the hovered row (none when nothing is hovered)
// and the adjustment the menu's list must scroll with.
struct ScrubMenuContext {
    HoveredRow& hovered;
    Glib::RefPtr<Gtk::Adjustment> scroll;
    double screenHeight;
};

struct ScrubMenuInputs {
    int itemCount = 0;
    int currentIndex = 0;
    double rowHeight = 52;
    double menuWidth = 260;
    // Builds the menu (usually a ScrubMenuCard) as a managed widget.
    std::function<Gtk::Widget&(const ScrubMenuContext&)> menuBuilder;
    // The user let go of a slide on this row.
    std::function<void(int)> onSelected;
    std::function<void()> onOpened;
    std::function<void()> onClosed;
    // Each tap of the button and each start and move of a slide.
    std::function<void()> onInteraction;
};

class ScrubMenuAnchor : public Gtk::EventBox {
public:
    // The button's tap must call `toggle`.
    using ButtonBuilder = std::function<Gtk::Widget&(std::function<void()> toggle)>;

    // `timers` times the hold that starts a slide; none: the GLib loop's.
    ScrubMenuAnchor(ScrubMenuController& controller, ScrubMenuInputs inputs, const ButtonBuilder& buttonBuilder,
                    TimerSource* timers = nullptr);
    ~ScrubMenuAnchor() override;

    // New inputs from the owner; an open menu shows them after the frame.
    void update(ScrubMenuInputs inputs);
    void setController(ScrubMenuController& controller);

    void toggle();
    void open();
    void close();
    bool isOpen() const { return _menu != nullptr; }
    bool isScrubbing() const { return _scrubbing; }
    const std::optional<int>& hovered() const { return _hovered.get(); }
    // The open menu's box in the overlay's coordinates.
    const std::optional<ScrubMenuBox>& menuBox() const { return _box; }
    Gtk::Widget* menuWidget() const { return _menu; }
    Glib::RefPtr<Gtk::Adjustment> scrollAdjustment() const { return _scroll; }

private:
    Gtk::Overlay* hostOverlay();
    void buildMenu();
    void removeMenu();
    void place();
    void scrollToCurrent();
    void updateHovered(double hostX, double hostY);
    void startScrubbing();
    void endScrubbing();
    void onDragBegin(double x, double y);
    void onDragUpdate(double dx, double dy);
    void onDragEnd();
    bool onKey(guint keyval);
    void onOutsidePress(double x, double y);
    void onMenuRelease(double x, double y);
    void interacted();

    ScrubMenuController* _controller;
    ScrubMenuInputs _inputs;
    TimerSource* _timers;
    std::unique_ptr<TimerSource> _ownTimers;
    HoveredRow _hovered;
    // The open card's adjustment; a new one for each card.
    Glib::RefPtr<Gtk::Adjustment> _scroll;
    // Until the open card has its size: then it scrolls to the current row,
    // or to where the card it replaced stood (`_keptScroll`).
    sigc::connection _firstScroll;
    std::optional<double> _keptScroll;
    Gtk::Overlay* _host = nullptr;
    Gtk::Widget* _menu = nullptr;  // the positioned wrapper in the host, while open
    // Cleared by GObject if the host takes the wrapper down before we do.
    gpointer _menuObject = nullptr;
    std::optional<ScrubMenuBox> _box;
    // Gestures are plain GTK objects: gtkmm 3 wraps only some of them.
    GtkGesture* _drag = nullptr;
    GtkGesture* _outside = nullptr;  // on the host, while open
    std::unique_ptr<TimerHandle> _hold;
    double _pressX = 0, _pressY = 0;
    bool _pressed = false;
    bool _scrubbing = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    friend class ScrubMenuController;
    friend void scrubDragBegin(GtkGestureDrag*, double, double, gpointer);
    friend void scrubDragUpdate(GtkGestureDrag*, double, double, gpointer);
    friend void scrubDragEnd(GtkGestureDrag*, double, double, gpointer);
    friend void scrubOutsidePressed(GtkGestureMultiPress*, int, double, double, gpointer);
    friend void scrubMenuReleased(GtkGestureMultiPress*, int, double, double, gpointer);
};

}  // namespace bramet
