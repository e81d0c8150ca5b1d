#pragma once

// The tab shell's page: the two branch navigators (library, setlists) in a
// stack, a fade at the bottom (to the colour of the page under it) and the
// floating bottom bar over them. Ctrl+F opens the search while the shell's page is in front.
// - Narrow: the branches slide side by side (a tap, a touch drag or a
//   touchpad swipe); the bar slides away while a list's selection is active.
// - Wide: only the current branch shows; a tab switch slides the new tab's
//   list column in while a picture of the old tab slides its column out and
//   fades its pane. The bar floats at the bottom of the list column and hides
//   while the tab's pane is widened or live mode runs in it.
// Main thread only.

#include <memory>
#include <vector>

#include <gtkmm/gestureswipe.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/stack.h>

#include "core/layout/animator.hpp"
#include "core/layout/custom_bottom_nav_bar.hpp"
#include "core/layout/pane_scope.hpp"
#include "core/layout/pane_tab_slide.hpp"
#include "core/layout/snapshot_layer.hpp"
#include "core/layout/swipe_enabled.hpp"
#include "core/presentation/after_first_frame.hpp"
#include "core/presentation/widgets/paint_layer.hpp"
#include "core/router/navigator_view.hpp"
#include "core/router/router.hpp"

namespace bramet {

// The bar's revealer: in the wide form it is given the list column's width
// as its size request, and takes no more even where the bar would like to.
// Its windows let the pointer through: only the bar's pill and buttons take
// clicks, the rows showing in its margins and gaps keep theirs.
class BarRevealer : public Gtk::Revealer {
protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void on_realize() override;
};

class ScaffoldWithNavBar : public Gtk::Overlay {
public:
    ScaffoldWithNavBar(Router& router, NavigatorView::PageFactory factory, AppMessages& messages,
                       SwipeEnabledNotifier& swipeEnabled, PaneExpandedNotifier& libraryExpanded,
                       PaneExpandedNotifier& setlistsExpanded);
    ~ScaffoldWithNavBar() override;

    CustomBottomNavBar& bar() { return _bar; }
    Gtk::Stack& branches() { return _branches; }
    bool barShown() const { return _barRevealer.get_reveal_child(); }
    PaneTabSlide& branchSlide(int index) { return index == 0 ? _librarySlide : _setlistsSlide; }

    // The wide tab slide: whether one runs (its picture shown) and its frames.
    bool tabSlideRunning() const { return _tabAnimator.running(); }
    bool hasTabPicture() const { return _tabOverlay.hasPicture(); }
    // Tests step the tab slide by hand (Animator::tickAt).
    void driveTabSlideByHand() { _byHand = true; }
    Animator& tabAnimator() { return _tabAnimator; }

    // A tap on item `index`: its branch, or its first screen when it is the
    // current one already.
    void onTap(int index);

    static constexpr int kFadeHeight = 160;
    static constexpr int kTabSlideMs = 400;
    // Drags starting this close to the left or right edge never change tabs.
    static constexpr int kEdgeStrip = 20;

    // A horizontal swipe that started at x (logical px) with horizontal
    // velocity vx; touchpads report theirs as a scroll with a total dx.
    // Returns whether it changed the tab.
    bool swipe(double startX, double dx);

private:
    void showCurrent();
    // The setlists branch's navigator, built on the first call.
    void ensureSetlists();
    void startTabSlide(int from, int to);
    void updateBar();
    bool isWide() const;
    // The colour the fade under the bar goes to: that of the page under it.
    Gdk::RGBA fadeColor();
    bool drawFade(const Cairo::RefPtr<Cairo::Context>& cr);
    bool onScroll(GdkEventScroll* event);

    Router& _router;
    Gtk::Stack _branches;
    PaneTabSlide _librarySlide;
    PaneTabSlide _setlistsSlide;
    NavigatorView::PageFactory _factory;
    NavigatorView _library;
    // Built in an idle turn after the first frame, or when its tab shows
    // before that: the start draws the library only.
    std::unique_ptr<NavigatorView> _setlists;
    std::unique_ptr<AfterFirstFrame> _setlistsLater;
    SnapshotLayer _tabOverlay;
    Animator _tabAnimator;
    int _tabDirection = 1;
    int _shownIndex = -1;
    bool _byHand = false;
    PaintLayer _fade;
    BarRevealer _barRevealer;
    CustomBottomNavBar _bar;
    SwipeEnabledNotifier& _swipeEnabled;
    PaneExpandedNotifier& _libraryExpanded;
    PaneExpandedNotifier& _setlistsExpanded;
    std::vector<sigc::connection> _connections;
    Glib::RefPtr<Gtk::GestureSwipe> _touchSwipe;
    double _touchStartX = 0;
    double _scrollDx = 0;
};

}  // namespace bramet
