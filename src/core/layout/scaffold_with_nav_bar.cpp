#include "core/layout/scaffold_with_nav_bar.hpp"

#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/layout/two_pane.hpp"
#include "core/logging/app_logger.hpp"
#include "core/router/wide_form.hpp"

namespace bramet {

ScaffoldWithNavBar::ScaffoldWithNavBar(Router& router, NavigatorView::PageFactory factory, AppMessages& messages,
                                       SwipeEnabledNotifier& swipeEnabled)
    : _router(router),
      _library(router, NavigatorId::home, factory),
      _setlists(router, NavigatorId::play, factory),
      _bar(
          messages, [this](int index) { onTap(index); }, [this] { _router.push("/search"); }),
      _swipeEnabled(swipeEnabled) {
    set_name("tab_shell");
    _branches.set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
    _branches.set_transition_duration(300);
    _branches.add(_library, "library");
    _branches.add(_setlists, "setlists");
    add(_branches);

    // The body runs behind the bar: the surface fades in under it.
    _fade.set_size_request(-1, kFadeHeight);
    _fade.set_valign(Gtk::ALIGN_END);
    _fade.signal_draw().connect(sigc::mem_fun(*this, &ScaffoldWithNavBar::drawFade));
    add_overlay(_fade);
    set_overlay_pass_through(_fade, true);

    _barRevealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
    _barRevealer.set_transition_duration(250);
    _barRevealer.set_valign(Gtk::ALIGN_END);
    _barRevealer.add(_bar);
    add_overlay(_barRevealer);

    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        int width = allocation.get_width();
        bool wide = RouteLocation::parse(_router.baseLocation()).path.starts_with("/wide/");
        int media = wide ? listColumnWidth(width) : width;
        int requested = 0, unused = 0;
        _barRevealer.get_size_request(requested, unused);
        bool stale = (media >= CustomBottomNavBar::kCentredFromWidth) != _bar.centred() || (wide && requested != media);
        if (stale) {
            // Not inside the allocation itself: the change asks for another layout.
            Glib::signal_idle().connect_once(sigc::track_obj(
                [this, media] {
                    showCurrent();
                    _bar.setMediaWidth(media);
                },
                *this));
        }
    });

    // Touch drags and touchpad scrolls move between the tabs.
    _branches.add_events(Gdk::SMOOTH_SCROLL_MASK | Gdk::TOUCH_MASK);
    _branches.signal_scroll_event().connect(sigc::mem_fun(*this, &ScaffoldWithNavBar::onScroll), false);
    _touchSwipe = Gtk::GestureSwipe::create(_branches);
    _touchSwipe->set_touch_only(true);
    _touchSwipe->signal_begin().connect([this](GdkEventSequence* sequence) {
        double x = 0, y = 0;
        if (_touchSwipe->get_point(sequence, x, y)) _touchStartX = x;
    });
    _touchSwipe->signal_swipe().connect([this](double vx, double vy) {
        if (std::abs(vx) > std::abs(vy)) swipe(_touchStartX, -vx);
    });

    _routerConnection = router.signalChanged().connect(sigc::mem_fun(*this, &ScaffoldWithNavBar::showCurrent));
    _swipeConnection = swipeEnabled.signalChanged().connect(sigc::mem_fun(*this, &ScaffoldWithNavBar::onSwipeEnabled));
    show_all();
    onSwipeEnabled(swipeEnabled.get());
    _branches.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    showCurrent();
    _branches.set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
}

ScaffoldWithNavBar::~ScaffoldWithNavBar() {
    _routerConnection.disconnect();
    _swipeConnection.disconnect();
}

void ScaffoldWithNavBar::onTap(int index) {
    int current = _router.currentBranch(NavigatorId::home);
    if (index != current) {
        AppLogger::debug("Navigating tab branch programmatically (tap): index=" + std::to_string(index), "Navigation");
        _router.goBranch(NavigatorId::home, index);
        return;
    }
    // The current tab's item goes back to the tab's first screen.
    auto ref = _router.table().branchOf(NavigatorId::home);
    if (!ref) return;
    const auto& branch = ref->shell->branches[index];
    _router.go(branch.initialLocation.empty() ? branch.routes.front().pattern : branch.initialLocation);
}

bool ScaffoldWithNavBar::swipe(double startX, double dx) {
    if (!_swipeEnabled.get() || std::abs(dx) < 1) return false;
    int width = _branches.get_allocated_width();
    if (startX < kEdgeStrip || startX > width - kEdgeStrip) return false;
    int current = _router.currentBranch(NavigatorId::home);
    int next = dx > 0 ? current + 1 : current - 1;
    if (next < 0 || next > 1) return false;
    AppLogger::info("User swiped tab branch: index=" + std::to_string(next), "Navigation");
    _router.goBranch(NavigatorId::home, next);
    return true;
}

bool ScaffoldWithNavBar::onScroll(GdkEventScroll* event) {
    if (event->direction != GDK_SCROLL_SMOOTH) return false;
    // A touchpad swipe: horizontal deltas until the fingers lift.
    if (gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event))) {
        double dx = _scrollDx;
        _scrollDx = 0;
        return std::abs(dx) > 3 && swipe(event->x, dx);
    }
    if (std::abs(event->delta_x) <= std::abs(event->delta_y)) return false;
    _scrollDx += event->delta_x;
    return true;
}

void ScaffoldWithNavBar::showCurrent() {
    // The wide form floats the bar at the bottom of the list column, laid out
    // as on a narrow screen, and hides it during live mode in the pane.
    std::string path = RouteLocation::parse(_router.baseLocation()).path;
    bool wide = path.starts_with("/wide/");
    int column = listColumnWidth(get_allocated_width());
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&_barRevealer), static_cast<Gtk::Widget*>(&_fade)}) {
        w->set_halign(wide ? Gtk::ALIGN_START : Gtk::ALIGN_FILL);
        w->set_size_request(wide ? column : -1, w == &_fade ? kFadeHeight : -1);
    }
    if (wide) _bar.setMediaWidth(column);
    _wideLive = wide && wideLiveSetlistUuid(path).has_value();
    _barRevealer.set_reveal_child(_swipeEnabled.get() || wide ? !_wideLive : false);
    int index = _router.currentBranch(NavigatorId::home);
    _bar.setCurrentIndex(index);
    _branches.set_visible_child(index == 0 ? "library" : "setlists");
}

void ScaffoldWithNavBar::onSwipeEnabled(bool enabled) {
    // The swipe flag plays no part in the wide form.
    bool wide = RouteLocation::parse(_router.baseLocation()).path.starts_with("/wide/");
    _barRevealer.set_reveal_child(wide ? !_wideLive : enabled);
}

bool ScaffoldWithNavBar::drawFade(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gdk::RGBA surface;
    if (!_fade.get_style_context()->lookup_color("surface", surface) &&
        !_fade.get_style_context()->lookup_color("theme_bg_color", surface)) {
        surface.set_rgba(1, 1, 1, 1);
    }
    double h = _fade.get_allocated_height();
    auto gradient = Cairo::LinearGradient::create(0, 0, 0, h);
    const double stops[][2] = {{0.0, 0.0}, {0.4, 0.5}, {0.6, 0.8}, {1.0, 1.0}};
    for (const auto& s : stops) {
        gradient->add_color_stop_rgba(s[0], surface.get_red(), surface.get_green(), surface.get_blue(), s[1]);
    }
    cr->set_source(gradient);
    cr->paint();
    return true;
}

}  // namespace bramet
