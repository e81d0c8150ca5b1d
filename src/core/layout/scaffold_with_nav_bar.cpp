#include "core/layout/scaffold_with_nav_bar.hpp"

#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/logging/app_logger.hpp"

namespace bramet {

ScaffoldWithNavBar::ScaffoldWithNavBar(Router& router, NavigatorView::PageFactory factory, AppMessages& messages,
                                       SwipeEnabledNotifier& swipeEnabled)
    : _router(router),
      _library(router, NavigatorId::home, factory),
      _setlists(router, NavigatorId::play, factory),
      _bar(
          messages, [this](int index) { onTap(index); }, [this] { _router.push("/search"); }) {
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
        bool centred = width >= CustomBottomNavBar::kCentredFromWidth;
        if (centred != _bar.centred()) {
            // Not inside the allocation itself: a new alignment asks for another layout.
            Glib::signal_idle().connect_once(
                sigc::track_obj([this, width] { _bar.setMediaWidth(width); }, *this));
        }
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

void ScaffoldWithNavBar::showCurrent() {
    int index = _router.currentBranch(NavigatorId::home);
    _bar.setCurrentIndex(index);
    _branches.set_visible_child(index == 0 ? "library" : "setlists");
}

void ScaffoldWithNavBar::onSwipeEnabled(bool enabled) { _barRevealer.set_reveal_child(enabled); }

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
