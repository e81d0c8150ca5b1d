#pragma once

// Shows one navigator's page stack of the router: a Gtk::Stack of Pages kept
// by page key. Covered pages stay alive but unmapped; a popped page goes
// once its transition has ended. Transitions follow the route's page kind
// (standard 250 ms, timed, fade, none) and are skipped by GTK itself when
// gtk-enable-animations is off. Main thread only.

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

private:
    std::string _pageKey;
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

    // Destroys every page and stops following the router: the window is
    // going. Pages hold the holders they read, and a holder may hold the
    // root these pages stand in; destroying them breaks such a ring, so
    // every holder goes with its scope.
    void close();

private:
    void sync();
    void dropLeaving();

    Router& _router;
    NavigatorId _navigator;
    PageFactory _factory;
    std::map<std::string, Page*> _pages;
    std::vector<std::string> _order;
    std::vector<Page*> _leaving;
    sigc::connection _routerConnection;
};

}  // namespace bramet
