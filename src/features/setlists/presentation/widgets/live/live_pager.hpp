#pragma once

// LivePager: live mode's horizontal pager, one page per setlist entry. Only
// the page in view and its two neighbours exist; the others are built when
// they come near. A page on screen is built at once; a neighbour once the
// pager has settled and a frame has been painted, one page per idle turn,
// so a step or the first page only places pages that are already there.
// A touch or mouse drag, or a sideways touchpad scroll, moves the pages
// with the finger, bounces back past the first and last, and settles on the
// nearest page (or the next one, for a quick flick); steps glide over
// 300 ms. The page nearest the middle is reported as soon as it changes.
// Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/overlay.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/layout/animator.hpp"

namespace bramet {

class LivePager : public Gtk::EventBox {
public:
    static constexpr std::chrono::milliseconds kStep{300};

    struct Inputs {
        // Builds the page of an index as a managed widget.
        std::function<Gtk::Widget*(int)> build;
        std::function<void(int)> onPageChanged;
        // Each drag start (the host closes its menu, marks activity).
        std::function<void()> onDragStarted;
    };

    LivePager(Inputs inputs, int count, int initialPage);
    ~LivePager() override;

    void setCount(int count);
    int count() const { return _count; }
    // The page nearest the middle of the view.
    int page() const { return _reported; }
    double position() const { return _position; }
    bool animating() const { return _animator.running(); }

    void jumpTo(int page);
    // Glides to `page` over 300 ms; nothing past the ends.
    void animateTo(int page);
    // The page widget of an index while it exists.
    Gtk::Widget* pageAt(int index) const;
    const std::map<int, Gtk::Widget*>& pages() const { return _pages; }
    // Drops the page of an index and builds it again (its kind changed).
    void rebuild(int index);
    // The page in view and both its neighbours exist (none is left to build).
    bool neighboursBuilt() const;

    // The drag as the gestures report it; public for synthesized swipes.
    void dragBegin();
    void dragUpdate(double dx);
    void dragEnd(double velocityX);

private:
    void setPosition(double position);
    void syncPages();
    bool buildPage(int index);
    // The neighbours of the settled page, after the next painted frame.
    void scheduleNeighbours();
    void afterPaint();
    void buildNextNeighbour();
    void layOutNow();
    void drawAhead(Gtk::Widget& page);
    void cancelNeighbours();
    void settle(double velocityX);
    bool placePage(Gtk::Widget* widget, Gdk::Rectangle& allocation);
    bool onScroll(GdkEventScroll* event);
    void drop(Gtk::Widget* page);
    void sweepWhenIdle();
    void stopWaitingToSweep();

    Inputs _in;
    int _count = 0;
    double _position = 0;
    int _reported = -1;
    Gtk::Overlay _overlay;
    Gtk::Box _base;
    std::map<int, Gtk::Widget*> _pages;  // managed, children of the overlay
    std::vector<Gtk::Widget*> _dropped;   // out of the overlay, deleted soon
    sigc::connection _sweep;
    // The frame clock whose next paint lets the dropped pages go, while waited for.
    GdkFrameClock* _sweepClock = nullptr;
    gulong _sweepAfterPaint = 0;
    // The frame clock whose next paint lets the neighbours be built, while waited for.
    GdkFrameClock* _paintClock = nullptr;
    gulong _afterPaint = 0;
    sigc::connection _neighbourIdle;
    sigc::connection _realized;
    Animator _animator{kStep, curves::easeInOutCubic};
    Glib::RefPtr<Gtk::GestureDrag> _drag;
    bool _dragging = false;
    bool _decided = false;
    double _dragFrom = 0;
    double _scrollDx = 0;
    std::chrono::steady_clock::time_point _lastScroll;
};

}  // namespace bramet
