#pragma once

// The route tree of the app and how a location finds its chain of routes.
// Pure: no GTK. A route has a path pattern (":id" binds one segment); a
// child's pattern is relative to its parent's. A shell route has no path of
// its own: it holds branches, each with a navigator (page stack) of its own,
// and matches when one of its branches' routes does. Routes are tried in
// declaration order, so "score/new" is declared before "score/:id".

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramet {

// The page stacks of the app. Each navigator is one stack of pages.
enum class NavigatorId { root, home, play, libraryPane, setlistsPane };

std::string_view navigatorLabel(NavigatorId id);

// The root page stack: full-screen pages cover the tab shell and its bar.
inline constexpr NavigatorId rootNavigatorKey = NavigatorId::root;

// How a route's page comes and goes.
enum class PageKind {
    standard,  // the platform's page transition
    timed,     // standard, with a fixed duration both ways
    pane,      // fades in and grows slightly, inside a wide pane
    fade,      // plain fade
    none,      // no transition
};

struct RouteDef;

struct RouteBranch {
    NavigatorId navigator;
    std::vector<RouteDef> routes;
    // The branch's first location; the pattern of its first route when empty.
    std::string initialLocation{};
};

struct RouteDef {
    std::string pattern;  // empty for a shell
    // Names the page builder (see app_routes.cpp) and identifies the route.
    std::string id;
    // The navigator this route's page goes on; none: the enclosing shell
    // branch's navigator, or the root one outside any shell.
    std::optional<NavigatorId> parentNavigator{};
    PageKind kind = PageKind::standard;
    int durationMs = 0;  // for PageKind::timed
    std::vector<RouteDef> children{};
    std::vector<RouteBranch> branches{};  // non-empty: a shell route

    bool isShell() const { return !branches.empty(); }
};

// A parsed location: path plus query ("/score/a?x=1").
struct RouteLocation {
    std::string path;
    std::map<std::string, std::string> query;
    std::string queryText;  // as written, without the '?'

    static RouteLocation parse(std::string_view location);
    std::string text() const;
    RouteLocation withPath(std::string newPath) const;
};

// One route of a matched chain.
struct RouteMatch {
    const RouteDef* route = nullptr;
    std::map<std::string, std::string> params;
    // The path up to and including this route ("/score/abc" for "score/:id").
    std::string matchedLocation;
    NavigatorId navigator = NavigatorId::root;  // where this route's page goes
    int branch = -1;                            // a shell: the branch taken
};

class RouteTable {
public:
    explicit RouteTable(std::vector<RouteDef> routes);

    const std::vector<RouteDef>& routes() const { return _routes; }

    // The chain of routes from the top to the deepest match of the path, or
    // none when no route matches the whole path.
    std::optional<std::vector<RouteMatch>> match(std::string_view path) const;

    // The shell route and its branch whose navigator is `navigator`.
    struct BranchRef {
        const RouteDef* shell = nullptr;
        int index = -1;
    };
    std::optional<BranchRef> branchOf(NavigatorId navigator) const;

private:
    std::vector<RouteDef> _routes;
};

}  // namespace bramet
