#pragma once

// The app's one router: turns locations into page stacks, one per navigator.
// Pure (no GTK): views watch signalChanged() and show stack(navigator).
//
// - go(location) replaces the whole configuration with the pages of that
//   location; push() puts the location's page over it; replace() swaps the
//   top pushed page (or goes, when nothing is pushed); pop() removes the top
//   page; back() asks the newest BackGuard first, then pops.
// - Every navigation runs the on-enter hook first (a block runs its
//   follow-up after the call returns), then the redirect hook, at most
//   `redirectLimit` times in a row (one more is an error page).
// - A tab shell's branches each remember their location; goBranch() returns
//   to it. Pages of the branch not in front keep their keys, so their
//   widgets stay alive.
// Main thread only.

#include <any>
#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include "core/router/carried_extra.hpp"
#include "core/router/route_state.hpp"
#include "core/router/route_table.hpp"

namespace bramet {

class Router;

enum class NavigationKind { go, push, replace };

struct OnEnterResult {
    bool allowed = true;
    std::function<void()> followUp{};

    static OnEnterResult allow() { return {}; }
    static OnEnterResult block(std::function<void()> then = {}) { return {false, std::move(then)}; }
};

class Router {
public:
    // The location to show instead, or none.
    using RedirectHook = std::function<std::optional<std::string>(Router&, const RouteState&)>;
    using OnEnterHook = std::function<OnEnterResult(Router&, const RouteState& next)>;

    struct Options {
        RedirectHook redirect{};
        OnEnterHook onEnter{};
        int redirectLimit = 5;
        std::string initialLocation = "/";
    };

    Router(std::shared_ptr<const RouteTable> table, Options options);
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    const RouteTable& table() const { return *_table; }

    // Shows the initial location, unless something was shown already.
    void start();
    bool hasLocation() const { return !_entries.empty(); }

    void go(const std::string& location, std::any extra = {});
    // Goes to `location` (no extra) and keeps the pushed page that was on top
    // over it, as the same page: a change of form leaves the full-screen page
    // in front, and what runs in it, alone.
    void goKeepingTop(const std::string& location);
    void push(const std::string& location, std::any extra = {});
    void replace(const std::string& location, std::any extra = {});
    // Removes the top page; false when no navigator can pop.
    bool pop();
    bool canPop() const;
    // Esc and the back button: the newest guard that takes it, else pop().
    bool back();

    // The top-most location (a pushed page included), empty before start().
    std::string location() const;
    // The location of the last go, without the pages pushed over it.
    std::string baseLocation() const;
    // The route state of the top-most page.
    std::optional<RouteState> topState() const;

    // The pages of one navigator, bottom first.
    std::vector<PageEntry> stack(NavigatorId navigator) const;
    // Whether `pageKey` is the top page of its navigator.
    bool isTopOfItsNavigator(const std::string& pageKey) const;

    // The current branch of the tab shell whose branches hold `navigator`.
    int currentBranch(NavigatorId branchNavigator) const;
    // Goes to the remembered location of branch `index` of the shell that
    // holds `branchNavigator`.
    void goBranch(NavigatorId anyBranchNavigator, int index);

    // A back guard answers true when it handled the back request itself
    // (a widened pane narrowing, an unsaved editor asking). Newest first.
    using BackGuard = std::function<bool()>;
    // Returns an id for removeBackGuard().
    int addBackGuard(BackGuard guard);
    void removeBackGuard(int id);

    CarriedExtra& carriedExtra() { return _carried; }
    // Set by the on-enter hook's follow-ups; cleared by its next run.
    bool skipFlag = false;

    // After each navigation that changed any stack.
    sigc::signal<void()>& signalChanged() { return _changed; }

private:
    struct Entry {
        std::string location;
        std::any extra;
        std::vector<RouteMatch> chain;  // empty: the error page
        std::string error;
        bool pushed = false;
        int pushId = 0;
    };

    void navigate(NavigationKind kind, const std::string& location, std::any extra,
                  std::optional<std::size_t> keepTop = std::nullopt);
    std::optional<Entry> resolve(const std::string& location, std::any extra);
    RouteState stateFor(const Entry& entry, std::size_t matchIndex) const;
    std::vector<PageEntry> pagesOf(const Entry& entry) const;
    void rebuild();
    void rememberBranches();

    std::shared_ptr<const RouteTable> _table;
    Options _options;
    std::vector<Entry> _entries;
    // All pages now, per navigator, including the branches not in front.
    std::vector<PageEntry> _pages;
    // Remembered location per (shell route, branch).
    std::map<std::pair<const RouteDef*, int>, std::string> _branchLocations;
    std::map<const RouteDef*, int> _currentBranch;
    std::vector<std::pair<int, BackGuard>> _guards;
    int _nextGuardId = 1;
    int _nextPushId = 1;
    CarriedExtra _carried;
    sigc::signal<void()> _changed;
};

}  // namespace bramet
