/*
 * Turns location text into a path and a query, and finds the routes a path leads through. match()
 * cuts the path into segments and walks the route tree depth first, in the order the routes are
 * listed; the first route line that uses up every segment wins. The result runs from the outermost
 * route to the page itself, each step with its parameters, its path so far and its navigator. The
 * matches point into the table's own routes, so they must not outlive it.
 */
#include "core/router/route_table.hpp"

#include <utility>

#include "core/utils/uri.hpp"

namespace bramet {

namespace {

// Slashes only separate, so "//a/" gives one segment and "/" gives none; no segment is ever empty.
std::vector<std::string> splitSegments(std::string_view path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '/') {
            ++i;
            continue;
        }
        std::size_t end = path.find('/', i);
        if (end == std::string_view::npos) end = path.size();
        out.emplace_back(path.substr(i, end - i));
        i = end;
    }
    return out;
}

std::string joinPath(const std::string& base, const std::vector<std::string>& segments, std::size_t from,
                     std::size_t to) {
    // A base of "/" counts as empty, which avoids a double slash: "/" plus "score" gives "/score",
    // and "/" plus nothing stays "/".
    std::string out = base == "/" ? "" : base;
    for (std::size_t i = from; i < to; ++i) out += "/" + segments[i];
    return out.empty() ? "/" : out;
}

struct Matcher {
    const std::vector<std::string>& segments;

    // Tries `routes` in order from segment `pos`; fills `chain` on success.
    bool matchList(const std::vector<RouteDef>& routes, std::size_t pos, const std::string& base,
                   NavigatorId navigator, std::vector<RouteMatch>& chain) const {
        // Order decides between overlapping patterns: with "score/:id" listed before "score/new",
        // the path "/score/new" is taken as id "new".
        for (const auto& route : routes) {
            if (matchOne(route, pos, base, navigator, chain)) return true;
        }
        return false;
    }

    bool matchOne(const RouteDef& route, std::size_t pos, const std::string& base, NavigatorId navigator,
                  std::vector<RouteMatch>& chain) const {
        NavigatorId own = route.parentNavigator.value_or(navigator);
        // A shell uses up no segment: its branches are tried from the same position and base, and
        // the first that matches gives the branch index. The shell goes into the chain ahead of
        // the branch's matches.
        if (route.isShell()) {
            for (std::size_t b = 0; b < route.branches.size(); ++b) {
                std::vector<RouteMatch> inner;
                if (matchList(route.branches[b].routes, pos, base, route.branches[b].navigator, inner)) {
                    chain.push_back(RouteMatch{&route, {}, base, own, static_cast<int>(b)});
                    chain.insert(chain.end(), inner.begin(), inner.end());
                    return true;
                }
            }
            return false;
        }
        auto patternSegments = splitSegments(route.pattern);
        if (pos + patternSegments.size() > segments.size()) return false;
        std::map<std::string, std::string> params;
        for (std::size_t i = 0; i < patternSegments.size(); ++i) {
            const auto& p = patternSegments[i];
            const auto& s = segments[pos + i];
            // Decoding after the split keeps the result one value, even if it contains a slash.
            // Fixed segments are compared as written, undecoded.
            if (!p.empty() && p[0] == ':') {
                params[p.substr(1)] = Uri::decode(s, false);
            } else if (p != s) {
                return false;
            }
        }
        std::size_t next = pos + patternSegments.size();
        // The root pattern "/" consumes nothing and only ends a path of its own.
        std::string here = joinPath(base, segments, pos, next);
        if (!chain.empty()) {
            // emplace() keeps an existing entry, so a route's own parameter wins over its parent's
            // of the same name.
            for (const auto& [k, v] : chain.back().params) params.emplace(k, v);
        }
        RouteMatch match{&route, params, here, own, -1};
        if (next == segments.size()) {
            chain.push_back(std::move(match));
            return true;
        }
        // The children's chain starts with this match so that they can inherit its parameters. For
        // "/score/7/edit" under "score/:id" with a child "edit", two segments are used here, the
        // child is tried from segment 2 with base "/score/7", and it too carries id "7". If no
        // child fits, the chain is left untouched and the next sibling gets its turn.
        std::vector<RouteMatch> inner{match};
        if (matchList(route.children, next, here, own, inner)) {
            chain.insert(chain.end(), inner.begin(), inner.end());
            return true;
        }
        return false;
    }
};

// Looks through branches and plain children alike, since a shell can sit below either; `index` is
// written only on a hit.
const RouteDef* findShell(const std::vector<RouteDef>& routes, NavigatorId navigator, int& index) {
    for (const auto& r : routes) {
        for (std::size_t b = 0; b < r.branches.size(); ++b) {
            if (r.branches[b].navigator == navigator) {
                index = static_cast<int>(b);
                return &r;
            }
            if (auto* inner = findShell(r.branches[b].routes, navigator, index)) return inner;
        }
        if (auto* inner = findShell(r.children, navigator, index)) return inner;
    }
    return nullptr;
}

}  // namespace

// NavigatorView puts these labels into its widget names ("navigator_home"), so changing one
// changes the name that CSS sees.
std::string_view navigatorLabel(NavigatorId id) {
    switch (id) {
        case NavigatorId::root: return "root";
        case NavigatorId::home: return "home";
        case NavigatorId::play: return "play";
        case NavigatorId::libraryPane: return "libraryPane";
        case NavigatorId::setlistsPane: return "setlistsPane";
    }
    return "root";
}

// For "/score/7/?a=1&b#x" the fragment is dropped, the path becomes "/score/7", queryText is
// "a=1&b", and the query maps a to "1" and b to an empty value.
RouteLocation RouteLocation::parse(std::string_view location) {
    RouteLocation uri;
    auto hash = location.find('#');
    if (hash != std::string_view::npos) location = location.substr(0, hash);
    auto q = location.find('?');
    std::string_view path = location.substr(0, q);
    uri.path = path.empty() ? "/" : std::string(path);
    if (uri.path.size() > 1 && uri.path.back() == '/') uri.path.pop_back();
    if (q != std::string_view::npos) {
        uri.queryText = std::string(location.substr(q + 1));
        std::string_view rest = uri.queryText;
        while (!rest.empty()) {
            auto amp = rest.find('&');
            std::string_view pair = rest.substr(0, amp);
            auto eq = pair.find('=');
            std::string key = Uri::decode(pair.substr(0, eq), true);
            std::string value = eq == std::string_view::npos ? "" : Uri::decode(pair.substr(eq + 1), true);
            // A repeated key keeps its last value, and a pair without a key is skipped.
            if (!key.empty()) uri.query[key] = value;
            if (amp == std::string_view::npos) break;
            rest = rest.substr(amp + 1);
        }
    }
    return uri;
}

// Built from the raw query text, so a change to the `query` map does not show up here.
std::string RouteLocation::text() const { return queryText.empty() ? path : path + "?" + queryText; }

RouteLocation RouteLocation::withPath(std::string newPath) const {
    RouteLocation out = *this;
    out.path = std::move(newPath);
    return out;
}

RouteTable::RouteTable(std::vector<RouteDef> routes) : _routes(std::move(routes)) {}

std::optional<std::vector<RouteMatch>> RouteTable::match(std::string_view path) const {
    auto segments = splitSegments(path);
    // Without this check "score/7" would match like "/score/7", because splitting ignores the
    // leading slash.
    if (path.empty() || path[0] != '/') return std::nullopt;
    Matcher matcher{segments};
    std::vector<RouteMatch> chain;
    if (!matcher.matchList(_routes, 0, "/", NavigatorId::root, chain)) return std::nullopt;
    return chain;
}

std::optional<RouteTable::BranchRef> RouteTable::branchOf(NavigatorId navigator) const {
    int index = -1;
    if (const RouteDef* shell = findShell(_routes, navigator, index)) return BranchRef{shell, index};
    return std::nullopt;
}

}  // namespace bramet
