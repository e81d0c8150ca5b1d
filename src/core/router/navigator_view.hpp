#pragma once

// Shows one navigator's page stack of the router: a Gtk::Stack of Pages kept
// by page key. Covered pages stay alive but unmapped; a popped page goes
// once its transition has ended. Transitions follow the route's page kind
// (standard 250 ms, timed, fade, none) and are skipped by GTK itself when
// gtk-enable-animations is off. A screen marked keepBuilt() is not destroyed
// when its page goes: the page stays in the stack, hidden (realized, styled,
// its handlers connected), and is shown again the next time its route opens.
// Main thread only.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include "core/router/router.hpp"

namespace bramet {

// One page: the screen of a route, with the key and navigator it lives on
// (read by the key handlers to find a widget's enclosing routes).
class Page : public Gtk::Box {
public:
    Page(const PageEntry& entry, Gtk::Widget& screen);

    const std::string& pageKey() const { return _pageKey; }
    NavigatorId navigator() const { return _navigator; }
    PageKind kind() const { return _kind; }
    int durationMs() const { return _durationMs; }
    Gtk::Widget& screen() { return _screen; }

    // The Page that holds `widget`, nearest first; null outside any page.
    static Page* enclosing(Gtk::Widget* widget);

    // Asks that the page of `screen` be kept between visits. Only for a
    // screen that reads nothing of its route state but the route itself.
    static void keepBuilt(Gtk::Widget& screen);
    bool kept() const;
    const std::string& routeId() const { return _routeId; }

private:
    friend class NavigatorView;

    std::string _pageKey;
    std::string _routeId;
    NavigatorId _navigator;
    PageKind _kind;
    int _durationMs;
    Gtk::Widget& _screen;
};

class NavigatorView : public Gtk::Stack {
public:
    // Builds the screen of one page (a Gtk::manage'd widget).
    using PageFactory = std::function<Gtk::Widget*(const PageEntry&)>;

    NavigatorView(Router& router, NavigatorId navigator, PageFactory factory);
    ~NavigatorView() override;

    NavigatorId navigator() const { return _navigator; }
    // Keys of the pages shown, bottom first (those leaving excluded).
    std::vector<std::string> pageKeys() const { return _order; }
    Page* topPage() const;
    Page* pageFor(const std::string& key) const;

    static int standardDurationMs() { return 250; }

    // Builds the page of `location` ahead of its first visit, kept hidden,
    // when its route's page goes on this navigator and its screen asks to be
    // kept. False when nothing was built.
    bool prepare(const std::string& location);
    // The kept page of a route not shown now (tests).
    Page* keptPage(const std::string& routeId) const;

    // Destroys every page and stops following the router: the window is
    // going. Pages hold the holders they read, and a holder may hold the
    // root these pages stand in; destroying them breaks such a ring, so
    // every holder goes with its scope.
    void close();

private:
    void sync();
    void dropLeaving();
    Page* takeKept(const PageEntry& entry);
    void park(Page& page);

    Router& _router;
    NavigatorId _navigator;
    PageFactory _factory;
    std::map<std::string, Page*> _pages;
    std::vector<std::string> _order;
    std::vector<Page*> _leaving;
    // Kept pages not in the router's stack now, hidden, by route id.
    std::map<std::string, Page*> _kept;
    sigc::connection _routerConnection;
};

}  // namespace bramet
