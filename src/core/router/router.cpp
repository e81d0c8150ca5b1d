/*
 * Turns navigation calls into page lists by keeping a list of entries, the base first and the
 * pushed pages over it, and deriving the pages from it. A navigation asks the on-enter hook,
 * follows redirects in resolve(), edits the entry list and ends in rebuild(), which expands the
 * entries into pages, adds the pages of the branches not in front and emits the change signal.
 * Popping skips the hooks for its own target and goes straight to rebuild(). The first entry is
 * never a pushed one and every later entry is; page keys, popping and branch memory rest on that.
 */
#include "core/router/router.hpp"

#include <algorithm>
#include <utility>

namespace bramet {

namespace {

// The fallback uses a route pattern as a location, so it suits a first route with an absolute path
// and no ":id" segment.
std::string initialOf(const RouteBranch& branch) {
    if (!branch.initialLocation.empty()) return branch.initialLocation;
    return branch.routes.empty() ? "/" : branch.routes.front().pattern;
}

}  // namespace

Router::Router(std::shared_ptr<const RouteTable> table, Options options)
    : _table(std::move(table)), _options(std::move(options)) {}

void Router::start() {
    if (!hasLocation()) go(_options.initialLocation);
}

void Router::go(const std::string& location, std::any extra) {
    navigate(NavigationKind::go, location, std::move(extra));
}

// Passes the index of the top entry. With entries base, a and b the index is 2 and the result is
// the new base with b over it; a is dropped. With the base alone it is a plain go.
void Router::goKeepingTop(const std::string& location) {
    navigate(NavigationKind::go, location, {}, _entries.size() > 1 ? std::optional(_entries.size() - 1) : std::nullopt);
}

void Router::push(const std::string& location, std::any extra) {
    navigate(NavigationKind::push, location, std::move(extra));
}

void Router::replace(const std::string& location, std::any extra) {
    navigate(NavigationKind::replace, location, std::move(extra));
}

// Matches the location, asks the redirect hook about the deepest route and starts again with the
// answer until the hook gives none. The extra stays the same through all hops. A failure is also
// an entry, one with an empty chain, which pagesOf() shows as the error page; a location without a
// route is not offered to the hook.
std::optional<Router::Entry> Router::resolve(const std::string& location, std::any extra) {
    std::string current = location;
    for (int redirects = 0;; ++redirects) {
        Entry probe{current, extra, {}, {}, false, 0};
        auto uri = RouteLocation::parse(current);
        if (auto chain = _table->match(uri.path)) probe.chain = std::move(*chain);
        if (!_options.redirect) return probe;
        auto next = probe.chain.empty() ? std::nullopt
                                        : _options.redirect(*this, stateFor(probe, probe.chain.size() - 1));
        if (!next) {
            if (probe.chain.empty()) probe.error = "No route for " + uri.path;
            return probe;
        }
        // With a limit of 5, hops are taken while the counter is 0 to 4; a sixth request finds it
        // at 5 and fails. The failed entry keeps the location first asked for, not the last hop.
        if (redirects >= _options.redirectLimit) {
            Entry failed{location, extra, {}, "Too many redirects from " + location, false, 0};
            return failed;
        }
        current = *next;
    }
}

void Router::navigate(NavigationKind kind, const std::string& location, std::any extra,
                      std::optional<std::size_t> keepTop) {
    // The hook sees the location as requested, before any redirect, so it must map the location
    // itself if it cares about the form. A block leaves the entries untouched and emits nothing;
    // the follow-up may navigate, which runs this hook again.
    if (_options.onEnter) {
        Entry probe{location, extra, {}, {}, false, 0};
        if (auto chain = _table->match(RouteLocation::parse(location).path)) probe.chain = std::move(*chain);
        RouteState next = probe.chain.empty() ? stateFor(probe, 0) : stateFor(probe, probe.chain.size() - 1);
        OnEnterResult result = _options.onEnter(*this, next);
        if (!result.allowed) {
            if (result.followUp) result.followUp();
            return;
        }
    }
    auto entry = resolve(location, std::move(extra));
    if (!entry) return;
    switch (kind) {
        case NavigationKind::go: {
            std::optional<Entry> kept;
            // Moved out before clear() destroys it. The index is checked again because the hooks
            // ran after it was taken and may have navigated. The kept entry retains its pushId, so
            // its page key does not change.
            if (keepTop && *keepTop < _entries.size()) kept = std::move(_entries[*keepTop]);
            _entries.clear();
            _entries.push_back(std::move(*entry));
            if (kept) _entries.push_back(std::move(*kept));
            break;
        }
        case NavigationKind::push:
            // With nothing under it, a pushed location becomes the base and shows its whole chain.
            if (_entries.empty()) {
                _entries.push_back(std::move(*entry));
                break;
            }
            entry->pushed = true;
            // A new id for each push keeps keys apart: "/score/a" pushed twice gives "/score/a#p1"
            // and "/score/a#p2".
            entry->pushId = _nextPushId++;
            _entries.push_back(std::move(*entry));
            break;
        case NavigationKind::replace:
            if (_entries.size() > 1) {
                entry->pushed = true;
                entry->pushId = _nextPushId++;
                _entries.back() = std::move(*entry);
            } else {
                _entries.clear();
                _entries.push_back(std::move(*entry));
            }
            break;
    }
    rebuild();
}

RouteState Router::stateFor(const Entry& entry, std::size_t matchIndex) const {
    RouteState state;
    state.location = entry.location;
    state.uri = RouteLocation::parse(entry.location);
    state.extra = entry.extra;
    state.error = entry.error;
    if (entry.chain.empty()) {
        state.routeId = "error";
        state.pageKey = "error:" + entry.location;
        state.matchedLocation = state.uri.path;
        return state;
    }
    const RouteMatch& m = entry.chain[matchIndex];
    state.pattern = m.route->pattern;
    state.routeId = m.route->id;
    state.params = m.params;
    state.matchedLocation = m.matchedLocation;
    // The key of a shell leaves out the location, so switching branches keeps the same shell page.
    if (m.route->isShell()) {
        state.pageKey = "shell:" + m.route->id;
    } else if (entry.pushed) {
        state.pageKey = m.matchedLocation + "#p" + std::to_string(entry.pushId);
    } else {
        state.pageKey = m.matchedLocation;
    }
    return state;
}

std::vector<PageEntry> Router::pagesOf(const Entry& entry) const {
    std::vector<PageEntry> pages;
    // The error page has a null route, so code reading a page's route must check it first.
    if (entry.chain.empty()) {
        pages.push_back(PageEntry{NavigatorId::root, nullptr, stateFor(entry, 0), -1});
        return pages;
    }
    // A pushed entry adds only its deepest route; its parents in the chain get no page.
    std::size_t first = entry.pushed ? entry.chain.size() - 1 : 0;
    for (std::size_t i = first; i < entry.chain.size(); ++i) {
        const auto& m = entry.chain[i];
        pages.push_back(PageEntry{m.navigator, m.route, stateFor(entry, i), m.branch});
    }
    return pages;
}

// Reads only the base entry, so pushed pages do not alter what a branch remembers. There must be
// at least one entry.
void Router::rememberBranches() {
    const Entry& base = _entries.front();
    for (std::size_t i = 0; i < base.chain.size(); ++i) {
        const auto& m = base.chain[i];
        if (!m.route->isShell()) continue;
        // The deepest route still inside the branch (not covering it from the root).
        std::string inside = m.matchedLocation;
        NavigatorId outer = m.navigator;
        for (std::size_t j = i + 1; j < base.chain.size(); ++j) {
            // A page on the root or on the shell's own navigator covers the branch. For a chain of
            // shell, A in the branch and B on the root, the location of A is remembered, without
            // any query.
            if (base.chain[j].navigator == outer || base.chain[j].navigator == NavigatorId::root) break;
            inside = base.chain[j].matchedLocation;
        }
        _currentBranch[m.route] = m.branch;
        _branchLocations[{m.route, m.branch}] = inside;
    }
}

// Branches are remembered first because the loop over the other branches reads those locations.
// The signal comes last, so listeners find the finished page list.
void Router::rebuild() {
    rememberBranches();
    _pages.clear();
    for (const auto& e : _entries) {
        auto p = pagesOf(e);
        _pages.insert(_pages.end(), p.begin(), p.end());
    }
    // The branches not in front keep their pages, from their remembered locations.
    // Resolving them runs the redirect hook, which must not touch the pending
    // extra of the navigation being shown.
    CarriedExtra carried = _carried;
    // Copies, because the loop below appends to _pages, which can move its elements.
    std::vector<PageEntry> shells;
    for (const auto& p : _pages) {
        if (p.route && p.route->isShell()) shells.push_back(p);
    }
    for (const auto& shell : shells) {
        for (std::size_t b = 0; b < shell.route->branches.size(); ++b) {
            if (static_cast<int>(b) == shell.branch) continue;
            auto it = _branchLocations.find({shell.route, static_cast<int>(b)});
            // A branch not visited yet gets the pages of its initial location.
            std::string loc = it != _branchLocations.end() ? it->second : initialOf(shell.route->branches[b]);
            auto entry = resolve(loc, {});
            if (!entry || entry->chain.empty()) continue;
            bool inShell = false;
            for (std::size_t i = 0; i < entry->chain.size(); ++i) {
                const auto& m = entry->chain[i];
                if (m.route == shell.route) {
                    inShell = true;
                    continue;
                }
                // Takes only what lies below this shell in the chain and inside the branch; a page
                // covering the shell must not appear for a branch that is not in front.
                if (!inShell || m.navigator == NavigatorId::root || m.navigator == shell.navigator) continue;
                _pages.push_back(PageEntry{m.navigator, m.route, stateFor(*entry, i), m.branch});
            }
        }
    }
    // Put back before pruning, so that keepOnly() works on the state from before the hook calls.
    // The keys include the pages of the branches not in front.
    _carried = std::move(carried);
    std::set<std::string> keys;
    for (const auto& p : _pages) keys.insert(p.state.pageKey);
    _carried.keepOnly(keys);
    _changed.emit();
}

// A pushed entry can be popped. With the base alone, a tab's first page cannot: the shell under it
// is on another navigator, so the count is 1.
bool Router::canPop() const {
    if (_entries.size() > 1) return true;
    if (_entries.empty() || _entries.front().chain.size() < 2) return false;
    // The leaf's page must have a page under it on its own navigator.
    NavigatorId leafNavigator = _entries.front().chain.back().navigator;
    auto count = std::count_if(_pages.begin(), _pages.end(),
                               [&](const PageEntry& p) { return p.navigator == leafNavigator; });
    return count >= 2;
}

bool Router::pop() {
    if (!canPop()) return false;
    if (_entries.size() > 1) {
        _entries.pop_back();
    } else {
        Entry& base = _entries.front();
        // Shortens the chain without matching again, so the new location is the parent's path
        // without the query.
        base.chain.pop_back();
        base.location = base.chain.back().matchedLocation;
    }
    rebuild();
    return true;
}

bool Router::back() {
    for (auto it = _guards.rbegin(); it != _guards.rend(); ++it) {
        // A copy: the guard may remove itself.
        auto guard = it->second;
        if (guard && guard()) return true;
    }
    return pop();
}

std::string Router::location() const { return _entries.empty() ? std::string() : _entries.back().location; }

std::string Router::baseLocation() const { return _entries.empty() ? std::string() : _entries.front().location; }

std::optional<RouteState> Router::topState() const {
    if (_entries.empty()) return std::nullopt;
    // Each entry yields at least one page, the error page included, so back() has an element.
    auto pages = pagesOf(_entries.back());
    return pages.back().state;
}

std::vector<PageEntry> Router::stack(NavigatorId navigator) const {
    std::vector<PageEntry> out;
    for (const auto& p : _pages) {
        if (p.navigator == navigator) out.push_back(p);
    }
    return out;
}

bool Router::isTopOfItsNavigator(const std::string& pageKey) const {
    for (const auto& p : _pages) {
        if (p.state.pageKey != pageKey) continue;
        auto s = stack(p.navigator);
        return !s.empty() && s.back().state.pageKey == pageKey;
    }
    return false;
}

// Answers 0 both for a navigator outside any shell and for a shell not shown so far.
int Router::currentBranch(NavigatorId branchNavigator) const {
    auto ref = _table->branchOf(branchNavigator);
    if (!ref) return 0;
    auto it = _currentBranch.find(ref->shell);
    return it == _currentBranch.end() ? 0 : it->second;
}

// Uses go(), so the hooks run and pushed pages are dropped, even when the branch is already in
// front. An index out of range does nothing.
void Router::goBranch(NavigatorId anyBranchNavigator, int index) {
    auto ref = _table->branchOf(anyBranchNavigator);
    if (!ref || index < 0 || index >= static_cast<int>(ref->shell->branches.size())) return;
    auto it = _branchLocations.find({ref->shell, index});
    go(it != _branchLocations.end() ? it->second : initialOf(ref->shell->branches[index]));
}

int Router::addBackGuard(BackGuard guard) {
    // Ids only count up, so a removed guard's id is not given to a later one.
    int id = _nextGuardId++;
    _guards.emplace_back(id, std::move(guard));
    return id;
}

void Router::removeBackGuard(int id) {
    std::erase_if(_guards, [id](const auto& g) { return g.first == id; });
}

}  // namespace bramet
