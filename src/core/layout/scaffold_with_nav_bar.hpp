#pragma once

// The tab shell's page: the two branch navigators (library, setlists) side by
// side in a sliding stack, the surface fade at the bottom and the floating
// bottom bar over them. Ctrl+F opens the search while the shell's page is in
// front. The bar slides away while a list's selection is active. Main thread
// only.

#include <gtkmm/drawingarea.h>
#include <gtkmm/gestureswipe.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/stack.h>

#include "core/layout/custom_bottom_nav_bar.hpp"
#include "core/layout/swipe_enabled.hpp"
#include "core/router/navigator_view.hpp"
#include "core/router/router.hpp"

namespace bramet {

class ScaffoldWithNavBar : public Gtk::Overlay {
public:
    ScaffoldWithNavBar(Router& router, NavigatorView::PageFactory factory, AppMessages& messages,
                       SwipeEnabledNotifier& swipeEnabled);
    ~ScaffoldWithNavBar() override;

    CustomBottomNavBar& bar() { return _bar; }
    Gtk::Stack& branches() { return _branches; }
    bool barShown() const { return _barRevealer.get_reveal_child(); }

    // A tap on item `index`: its branch, or its first screen when it is the
    // current one already.
    void onTap(int index);

    static constexpr int kFadeHeight = 160;
    // Drags starting this close to the left or right edge never change tabs.
    static constexpr int kEdgeStrip = 20;

    // A horizontal swipe that started at x (logical px) with horizontal
    // velocity vx; touchpads report theirs as a scroll with a total dx.
    // Returns whether it changed the tab.
    bool swipe(double startX, double dx);

private:
    void showCurrent();
    void onSwipeEnabled(bool enabled);
    bool drawFade(const Cairo::RefPtr<Cairo::Context>& cr);
    bool onScroll(GdkEventScroll* event);

    Router& _router;
    Gtk::Stack _branches;
    NavigatorView _library;
    NavigatorView _setlists;
    Gtk::DrawingArea _fade;
    Gtk::Revealer _barRevealer;
    CustomBottomNavBar _bar;
    sigc::connection _routerConnection;
    sigc::connection _swipeConnection;
    SwipeEnabledNotifier& _swipeEnabled;
    Glib::RefPtr<Gtk::GestureSwipe> _touchSwipe;
    double _touchStartX = 0;
    double _scrollDx = 0;
    bool _wideLive = false;
};

}  // namespace bramet
