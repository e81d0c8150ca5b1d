/*
 * Mirrors one navigator's entries in the router as widgets in a Gtk::Stack. On each router signal
 * sync() compares page keys, builds or revives the pages that are new, moves those that are gone
 * to the leaving list and switches the visible child. Once no transition runs, dropLeaving()
 * destroys the leaving pages or parks the ones marked as kept, one per route id. A parked page
 * comes back through takeKept(), and prepare() can fill that store before a first visit. Between
 * these steps a page stands in one of three places: shown, leaving or kept.
 */
#include "core/router/navigator_view.hpp"

#include <algorithm>
#include <set>

#include <gtkmm/stylecontext.h>

namespace bramet {

namespace {

const char* kPageData = "bramet-page";
const char* kKeepData = "bramet-keep-page";

// Going back plays the mirror of the slide that brought the page in; fades and pane changes look
// the same both ways.
Gtk::StackTransitionType transitionOf(PageKind kind, bool forward) {
    switch (kind) {
        case PageKind::standard:
        case PageKind::timed:
            return forward ? Gtk::STACK_TRANSITION_TYPE_OVER_LEFT : Gtk::STACK_TRANSITION_TYPE_UNDER_RIGHT;
        case PageKind::pane:
        case PageKind::fade:
            return Gtk::STACK_TRANSITION_TYPE_CROSSFADE;
        case PageKind::none:
            return Gtk::STACK_TRANSITION_TYPE_NONE;
    }
    return Gtk::STACK_TRANSITION_TYPE_NONE;
}

int durationOf(const Page& page) {
    switch (page.kind()) {
        case PageKind::standard: return NavigatorView::standardDurationMs();
        case PageKind::timed: return page.durationMs();
        case PageKind::pane:
        case PageKind::fade: return 300;
        case PageKind::none: return 0;
    }
    return 0;
}

}  // namespace

Page::Page(const PageEntry& entry, Gtk::Widget& screen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _pageKey(entry.state.pageKey),
      _routeId(entry.state.routeId),
      _navigator(entry.navigator),
      _kind(entry.route ? entry.route->kind : PageKind::standard),
      _durationMs(entry.route ? entry.route->durationMs : 0),
      _screen(screen) {
    // enclosing() casts this pointer straight back to Page*, so nothing but a Page may be stored
    // under this key.
    set_data(kPageData, this);
    get_style_context()->add_class("bramet-page");
    pack_start(screen, Gtk::PACK_EXPAND_WIDGET);
    screen.show();
}

void Page::keepBuilt(Gtk::Widget& screen) { screen.set_data(kKeepData, GINT_TO_POINTER(1)); }

bool Page::kept() const { return _screen.get_data(kKeepData) != nullptr; }

Page* Page::enclosing(Gtk::Widget* widget) {
    for (auto* w = widget; w; w = w->get_parent()) {
        if (void* data = w->get_data(kPageData)) return static_cast<Page*>(data);
    }
    return nullptr;
}

NavigatorView::NavigatorView(Router& router, NavigatorId navigator, PageFactory factory)
    : _router(router), _navigator(navigator), _factory(std::move(factory)) {
    set_hexpand(true);
    set_vexpand(true);
    set_name(std::string("navigator_") + std::string(navigatorLabel(navigator)));
    _routerConnection = _router.signalChanged().connect(sigc::mem_fun(*this, &NavigatorView::sync));
    property_transition_running().signal_changed().connect([this] {
        if (!get_transition_running()) dropLeaving();
    });
    sync();
}

NavigatorView::~NavigatorView() { _routerConnection.disconnect(); }

void NavigatorView::close() {
    // The router is let go first so that no sync() rebuilds pages, and the containers are emptied
    // before any page is destroyed, so that code run by the destruction finds no pointer to a
    // dying page.
    _routerConnection.disconnect();
    std::vector<Page*> pages = std::move(_leaving);
    _leaving.clear();
    for (auto& [key, page] : _pages) pages.push_back(page);
    for (auto& [id, page] : _kept) pages.push_back(page);
    _pages.clear();
    _kept.clear();
    _order.clear();
    for (Page* page : pages) gtk_widget_destroy(GTK_WIDGET(page->gobj()));
}

Page* NavigatorView::topPage() const { return _order.empty() ? nullptr : pageFor(_order.back()); }

Page* NavigatorView::pageFor(const std::string& key) const {
    auto it = _pages.find(key);
    return it == _pages.end() ? nullptr : it->second;
}

void NavigatorView::sync() {
    auto entries = _router.stack(_navigator);
    std::vector<std::string> next;
    for (const auto& e : entries) next.push_back(e.state.pageKey);
    // Only the keys and their order count: a change on another navigator, or new state under the
    // same keys, leaves the widgets alone.
    if (next == _order) return;

    // Has to be read while _order and _pages still describe the old stack.
    Page* oldTop = topPage();
    std::set<std::string> before(_order.begin(), _order.end());
    for (const auto& e : entries) {
        if (_pages.contains(e.state.pageKey)) continue;
        Page* page = takeKept(e);
        if (!page) {
            Gtk::Widget* screen = _factory(e);
            page = Gtk::manage(new Page(e, *screen));
            page->show();
            add(*page, e.state.pageKey);
        }
        _pages[e.state.pageKey] = page;
    }
    for (auto it = _pages.begin(); it != _pages.end();) {
        if (std::find(next.begin(), next.end(), it->first) == next.end()) {
            _leaving.push_back(it->second);
            it = _pages.erase(it);
        } else {
            ++it;
        }
    }
    _order = next;

    Page* newTop = topPage();
    if (newTop && newTop != oldTop) {
        // A top page that was not in the old stack slides in by its own kind; one that was already
        // there is being uncovered, so the page going away sets the transition. From [a] to [a, b]
        // b's kind plays forward, and from [a, b] back to [a] b's kind plays in reverse.
        bool forward = !before.contains(newTop->pageKey());
        Page& animated = forward || !oldTop ? *newTop : *oldTop;
        if (oldTop) {
            set_transition_type(transitionOf(animated.kind(), forward));
            set_transition_duration(static_cast<guint>(durationOf(animated)));
        } else {
            set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
        }
        set_visible_child(*newTop);
    }
    // With animations off, or when only covered pages went, no end of transition will come to
    // trigger the cleanup.
    if (!get_transition_running()) dropLeaving();
}

void NavigatorView::dropLeaving() {
    auto leaving = std::move(_leaving);
    _leaving.clear();
    for (Page* page : leaving) {
        // When the navigator becomes empty there is no new top to switch to, so the last page is
        // still the visible child and waits for a later pass.
        if (page == get_visible_child()) {
            _leaving.push_back(page);
            continue;
        }
        // There is one slot per route id; a second kept page of the same route is destroyed like
        // an ordinary one.
        if (page->kept() && !_kept.contains(page->routeId())) {
            park(*page);
            continue;
        }
        // Destroyed, not only removed: gtkmm keeps a removed managed widget
        // alive, and a page left alive goes on following the router.
        gtk_widget_destroy(GTK_WIDGET(page->gobj()));
    }
}

void NavigatorView::park(Page& page) {
    page.hide();
    _kept[page.routeId()] = &page;
}

Page* NavigatorView::takeKept(const PageEntry& entry) {
    const std::string& id = entry.state.routeId;
    Page* page = nullptr;
    if (auto it = _kept.find(id); it != _kept.end()) {
        page = it->second;
        _kept.erase(it);
    } else {
        // Back before its last visit's transition ended.
        auto leaving = std::find_if(_leaving.begin(), _leaving.end(),
                                    [&](Page* p) { return p->kept() && p->routeId() == id; });
        if (leaving == _leaving.end()) return nullptr;
        page = *leaving;
        _leaving.erase(leaving);
    }
    // The screen is reused as built, without running the factory, but the router knows this visit
    // by a new key. sync() and the key handlers look pages up by pageKey(), so the old key must
    // not survive.
    page->_pageKey = entry.state.pageKey;
    child_property_name(*page) = entry.state.pageKey;
    // A Gtk::Stack only switches to a child that is itself shown, so this must come before
    // set_visible_child().
    page->show();
    return page;
}

bool NavigatorView::prepare(const std::string& location) {
    const RouteLocation uri = RouteLocation::parse(location);
    auto chain = _router.table().match(uri.path);
    if (!chain || chain->empty()) return false;
    const RouteMatch& match = chain->back();
    // Together with the two loops below this keeps to one page per route: nothing is built while
    // one is kept, shown or leaving.
    if (match.navigator != _navigator || match.route->isShell() || _kept.contains(match.route->id)) return false;
    for (const auto& [key, page] : _pages) {
        if (page->routeId() == match.route->id) return false;
    }
    for (Page* page : _leaving) {
        if (page->routeId() == match.route->id) return false;
    }
    PageEntry entry{match.navigator, match.route, RouteState{}, match.branch};
    entry.state.location = location;
    entry.state.uri = uri;
    entry.state.pattern = match.route->pattern;
    entry.state.routeId = match.route->id;
    entry.state.params = match.params;
    entry.state.matchedLocation = match.matchedLocation;
    // A placeholder key for a page not on the router's stack; takeKept() replaces it when the
    // route opens.
    entry.state.pageKey = "kept:" + match.route->id;
    Gtk::Widget* screen = _factory(entry);
    auto* page = Gtk::manage(new Page(entry, *screen));
    // The mark sits on the screen, so whether to keep the page is known only after the factory has
    // run.
    if (!page->kept()) {
        gtk_widget_destroy(GTK_WIDGET(page->gobj()));
        return false;
    }
    // Hidden: the stack neither shows it nor lays it out until its route opens.
    add(*page, entry.state.pageKey);
    _kept[match.route->id] = page;
    return true;
}

Page* NavigatorView::keptPage(const std::string& routeId) const {
    auto it = _kept.find(routeId);
    return it == _kept.end() ? nullptr : it->second;
}

}  // namespace bramet
