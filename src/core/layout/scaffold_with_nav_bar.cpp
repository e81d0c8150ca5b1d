#include "core/layout/scaffold_with_nav_bar.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/layout/pane_frame.hpp"
#include "core/logging/app_logger.hpp"
#include "core/router/wide_form.hpp"

namespace bramet {

namespace {

// The background CSS gives `widget` in its current state (transparent when none).
Gdk::RGBA cssBackground(Gtk::Widget& widget) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget.gobj());
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(context, gtk_style_context_get_state(context), GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &colour,
                          nullptr);
    Gdk::RGBA result;
    result.set_rgba(0, 0, 0, 0);
    if (colour) {
        result.set_rgba(colour->red, colour->green, colour->blue, colour->alpha);
        gdk_rgba_free(colour);
    }
    return result;
}

// The opaque background painted topmost at (x, y) of `root` (its own
// coordinates) by a widget at least `minWidth` wide: small pieces (a
// button, a chip) never stand for what lies under a band across the page.
std::optional<Gdk::RGBA> backgroundAt(Gtk::Widget& root, int x, int y, int minWidth) {
    std::optional<Gdk::RGBA> found;
    std::function<void(Gtk::Widget&)> visit = [&](Gtk::Widget& widget) {
        if (!widget.get_mapped() || !widget.get_child_visible() || widget.get_opacity() < 0.99) return;
        int wx = 0, wy = 0;
        if (!root.translate_coordinates(widget, x, y, wx, wy)) return;
        if (wx < 0 || wy < 0 || wx >= widget.get_allocated_width() || wy >= widget.get_allocated_height()) return;
        if (widget.get_allocated_width() >= minWidth) {
            Gdk::RGBA bg = cssBackground(widget);
            if (bg.get_alpha() > 0.99) found = bg;
        }
        // Children are painted in this order: a later one lies over an earlier one.
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (Gtk::Widget* child : container->get_children()) visit(*child);
        }
    };
    visit(root);
    return found;
}

}  // namespace

void BarRevealer::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Revealer::get_preferred_width_vfunc(minimum, natural);
    int requested = -1, unused = -1;
    get_size_request(requested, unused);
    if (requested > 0) natural = std::max(minimum, std::min(natural, requested));
}

void BarRevealer::on_realize() {
    Gtk::Revealer::on_realize();
    // The revealer's own window and the one inside it that slides.
    GdkWindow* outer = get_window()->gobj();
    gdk_window_set_pass_through(outer, true);
    for (GList* l = gdk_window_peek_children(outer); l; l = l->next) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
        if (owner == gobj()) gdk_window_set_pass_through(GDK_WINDOW(l->data), true);
    }
}

ScaffoldWithNavBar::ScaffoldWithNavBar(Router& router, NavigatorView::PageFactory factory, AppMessages& messages,
                                       SwipeEnabledNotifier& swipeEnabled, PaneExpandedNotifier& libraryExpanded,
                                       PaneExpandedNotifier& setlistsExpanded)
    : _router(router),
      _factory(factory),
      _library(router, NavigatorId::home, factory),
      _tabAnimator(std::chrono::milliseconds(kTabSlideMs), curves::linear),
      _bar(
          messages, [this](int index) { onTap(index); }, [this] { _router.push("/search"); }),
      _swipeEnabled(swipeEnabled),
      _libraryExpanded(libraryExpanded),
      _setlistsExpanded(setlistsExpanded) {
    set_name("tab_shell");
    _branches.set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
    _branches.set_transition_duration(300);
    // Each branch fills the window: only the one shown is measured.
    _branches.set_hhomogeneous(false);
    _branches.set_vhomogeneous(false);
    // Each branch carries the slide its wide list column follows in a tab switch.
    _librarySlide.add(_library);
    _branches.add(_librarySlide, "library");
    _branches.add(_setlistsSlide, "setlists");
    add(_branches);

    // The old tab's picture during a wide tab switch, over the branches.
    _tabOverlay.set_name("tab_slide_overlay");
    add_overlay(_tabOverlay);
    set_overlay_pass_through(_tabOverlay, true);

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
    set_overlay_pass_through(_barRevealer, true);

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

    _connections.push_back(router.signalChanged().connect(sigc::mem_fun(*this, &ScaffoldWithNavBar::showCurrent)));
    for (auto* flag : {&swipeEnabled, static_cast<Observable<bool>*>(&libraryExpanded),
                       static_cast<Observable<bool>*>(&setlistsExpanded)}) {
        _connections.push_back(flag->signalChanged().connect([this](const bool&) { updateBar(); }));
    }
    show_all();
    _tabOverlay.hide();
    showCurrent();
    // Behind the frame's own follow-ups (its notices, the reads it set off).
    _setlistsLater = std::make_unique<AfterFirstFrame>(*this, [this] { ensureSetlists(); }, Glib::PRIORITY_LOW);
}

ScaffoldWithNavBar::~ScaffoldWithNavBar() {
    for (auto& c : _connections) c.disconnect();
    _tabAnimator.stop();
    _tabOverlay.release();
}

bool ScaffoldWithNavBar::isWide() const {
    return RouteLocation::parse(_router.baseLocation()).path.starts_with("/wide/");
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
    if (isWide() || !_swipeEnabled.get() || std::abs(dx) < 1) return false;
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
    // as on a narrow screen.
    bool wide = isWide();
    int column = listColumnWidth(get_allocated_width());
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&_barRevealer), static_cast<Gtk::Widget*>(&_fade)}) {
        w->set_halign(wide ? Gtk::ALIGN_START : Gtk::ALIGN_FILL);
        w->set_size_request(wide ? column : -1, w == &_fade ? kFadeHeight : -1);
    }
    if (wide) _bar.setMediaWidth(column);
    updateBar();
    int index = _router.currentBranch(NavigatorId::home);
    _bar.setCurrentIndex(index);
    int previous = _shownIndex;
    _shownIndex = index;
    if (previous == index) return;
    if (wide && previous >= 0) {
        // Only the current branch shows in the wide form: it switches at once
        // under the old tab's picture.
        startTabSlide(previous, index);
        _branches.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    } else {
        _branches.set_transition_type(previous < 0 ? Gtk::STACK_TRANSITION_TYPE_NONE
                                                   : Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
    }
    if (index == 1) ensureSetlists();
    _branches.set_visible_child(index == 0 ? "library" : "setlists");
}

void ScaffoldWithNavBar::ensureSetlists() {
    if (_setlists) return;
    _setlists = std::make_unique<NavigatorView>(_router, NavigatorId::play, _factory);
    _setlistsSlide.add(*_setlists);
    _setlistsSlide.show_all();
}

void ScaffoldWithNavBar::startTabSlide(int from, int to) {
    if (!Animator::animationsEnabled() && !_byHand) return;
    // Taken before the switch: the branches still show the old tab.
    auto picture = takePicture(_branches);
    if (!picture) return;
    _tabAnimator.stop();
    _librarySlide.slide().set(0);
    _setlistsSlide.slide().set(0);
    _tabDirection = from < to ? 1 : -1;
    PaneTabSlide& incoming = branchSlide(to);
    _tabOverlay.show(picture, [this](const Cairo::RefPtr<Cairo::Context>& cr,
                                     const Cairo::RefPtr<Cairo::ImageSurface>& old, int width, int height) {
        TabOverlayFrame f = tabOverlayFrame(width, _tabDirection, _tabAnimator.value());
        cr->save();
        cr->rectangle(0, 0, f.listWidth, height);
        cr->clip();
        SnapshotLayer::paintMoved(cr, old, f.listShift, 0, 1);
        cr->restore();
        cr->save();
        cr->rectangle(f.listWidth, 0, width - f.listWidth, height);
        cr->clip();
        SnapshotLayer::paintMoved(cr, old, 0, 0, f.paneOpacity);
        cr->restore();
    });
    incoming.slide().set(tabSlide(_tabDirection, 0));
    auto tick = [this, &incoming](double v) {
        incoming.slide().set(tabSlide(_tabDirection, v));
        _tabOverlay.queue_draw();
    };
    auto done = [this, &incoming] {
        _tabOverlay.release();
        incoming.slide().set(0);
    };
    if (_byHand) {
        _tabAnimator.startManual(tick, done);
    } else {
        _tabAnimator.start(*this, tick, done);
    }
}

void ScaffoldWithNavBar::updateBar() {
    if (!isWide()) {
        _barRevealer.set_reveal_child(_swipeEnabled.get());
        _fade.set_opacity(1);
        return;
    }
    // The swipe flag plays no part in the wide form: the bar hides while the
    // tab's pane is widened or live mode runs in it.
    std::string path = RouteLocation::parse(_router.baseLocation()).path;
    bool setlists = isSetlistsLocation(path);
    bool expanded = (setlists ? _setlistsExpanded : _libraryExpanded).get();
    bool visible = !expanded && !wideLiveSetlistUuid(path);
    _barRevealer.set_reveal_child(visible);
    // The fade belongs to the bar's box in the wide form: it goes with it.
    _fade.set_opacity(visible ? 1 : 0);
}

Gdk::RGBA ScaffoldWithNavBar::fadeColor() {
    // What the page shows at the bottom left of the fade (clear of the
    // letter rail and the bar's items), in the page's own colours: the
    // home panel goes down to the window's bottom under it.
    int x = 0, y = 0;
    const int width = _fade.get_allocated_width();
    if (_fade.translate_coordinates(_branches, 2, _fade.get_allocated_height() - 2, x, y)) {
        if (auto under = backgroundAt(_branches, x, y, width / 2)) return *under;
    }
    Gdk::RGBA surface;
    if (!_fade.get_style_context()->lookup_color("surface", surface) &&
        !_fade.get_style_context()->lookup_color("theme_bg_color", surface)) {
        surface.set_rgba(1, 1, 1, 1);
    }
    return surface;
}

bool ScaffoldWithNavBar::drawFade(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Gdk::RGBA surface = fadeColor();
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
