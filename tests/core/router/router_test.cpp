/*
 * Drives the router without widgets and checks the page stacks that come out. A navigation passes
 * the redirect and entry hooks, then sets the stacks of the root navigator and of the two tab
 * navigators, which the tests read back as page keys. start() comes before any navigation, since a
 * new router has no location. An extra value can travel with a navigation, or be left beforehand
 * for a path, and is read from the page's state.
 */
#include "core/router/router.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/router/app_route_table.hpp"

namespace bramet {
namespace {

// Lists one navigator's page keys from bottom to top, so a test compares a whole stack at once. A
// navigator with no pages gives an empty list.
std::vector<std::string> keys(const Router& router, NavigatorId navigator) {
    std::vector<std::string> out;
    for (const auto& p : router.stack(navigator)) out.push_back(p.state.pageKey);
    return out;
}

using Keys = std::vector<std::string>;

// Each call makes its own route table, so routers in different tests share nothing.
Router makeRouter(Router::Options options = {}) { return Router(makeAppRouteTable(), std::move(options)); }

TEST(Router, StartsAtTheLibraryTabWithBothBranchesBuilt) {
    Router router = makeRouter();
    EXPECT_FALSE(router.hasLocation());
    int changes = 0;
    router.signalChanged().connect([&] { ++changes; });
    router.start();
    router.start();  // only once
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(router.location(), "/");
    EXPECT_EQ(keys(router, NavigatorId::root), Keys{"shell:tabShell"});
    EXPECT_EQ(keys(router, NavigatorId::home), Keys{"/"});
    EXPECT_EQ(keys(router, NavigatorId::play), Keys{"/setlists"});
    EXPECT_EQ(router.currentBranch(NavigatorId::home), 0);
    EXPECT_FALSE(router.canPop());
    EXPECT_FALSE(router.back());  // the first page never closes the app
}

// The three key lists are the stacks expected after calls has run. An address outside the tab
// shell, such as /settings, leaves home and play empty.
struct StackCase {
    std::string name;
    std::function<void(Router&)> calls;
    std::string location;
    Keys root;
    Keys home;
    Keys play;
};

// The keys tell how a page was opened: go() gives the bare path, push() adds #p and a number, and
// replace() takes a new number, so /score/a#p1 gives way to /score/b#p2. With nothing pushed,
// replace() acts as go(). Going to a nested address also puts its parent page below it, which is
// why a pop from /score/a/edit lands on /score/a.
TEST(Router, CallsGiveStacks) {
    const std::vector<StackCase> cases = {
        {"go song", [](Router& r) { r.go("/score/a"); }, "/score/a", {"shell:tabShell", "/score/a"}, {"/"},
         {"/setlists"}},
        {"go edit then pop", [](Router& r) { r.go("/score/a/edit"); r.pop(); }, "/score/a",
         {"shell:tabShell", "/score/a"}, {"/"}, {"/setlists"}},
        {"push song over library", [](Router& r) { r.push("/score/a"); }, "/score/a",
         {"shell:tabShell", "/score/a#p1"}, {"/"}, {"/setlists"}},
        {"push twice, pop once", [](Router& r) { r.push("/score/a"); r.push("/search"); r.pop(); }, "/score/a",
         {"shell:tabShell", "/score/a#p1"}, {"/"}, {"/setlists"}},
        {"replace the pushed page", [](Router& r) { r.push("/score/a"); r.replace("/score/b"); }, "/score/b",
         {"shell:tabShell", "/score/b#p2"}, {"/"}, {"/setlists"}},
        {"replace with nothing pushed goes", [](Router& r) { r.replace("/settings"); }, "/settings",
         {"/settings"}, {}, {}},
        {"setlists tab", [](Router& r) { r.go("/setlists/s1/live"); }, "/setlists/s1/live",
         {"shell:tabShell", "/setlists/s1", "/setlists/s1/live"}, {"/"}, {"/setlists"}},
        {"settings chain", [](Router& r) { r.go("/settings/about/licenses"); }, "/settings/about/licenses",
         {"/settings", "/settings/about", "/settings/about/licenses"}, {}, {}},
        {"pop at the first page does nothing", [](Router& r) { r.go("/settings"); r.pop(); }, "/settings",
         {"/settings"}, {}, {}},
        {"unknown location shows the error page", [](Router& r) { r.go("/nowhere"); }, "/nowhere",
         {"error:/nowhere"}, {}, {}},
        {"query kept", [](Router& r) { r.go("/artist?name=x"); }, "/artist?name=x", {"/artist"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new router for each case, so that push numbers start at p1 again and no stack carries
        // over.
        Router router = makeRouter();
        router.start();
        c.calls(router);
        EXPECT_EQ(router.location(), c.location);
        EXPECT_EQ(keys(router, NavigatorId::root), c.root);
        EXPECT_EQ(keys(router, NavigatorId::home), c.home);
        EXPECT_EQ(keys(router, NavigatorId::play), c.play);
    }
}

TEST(Router, BranchesRememberTheirLocation) {
    Router router = makeRouter();
    router.start();
    router.go("/setlists");
    EXPECT_EQ(router.currentBranch(NavigatorId::play), 1);
    router.go("/setlists/s1");  // covers the shell from the root
    router.go("/");
    // The navigator only tells which shell is meant; the index picks the tab, so home with 1 opens
    // the setlists.
    router.goBranch(NavigatorId::home, 1);
    // A page that covered the shell is not part of the branch.
    EXPECT_EQ(router.location(), "/setlists");
    router.goBranch(NavigatorId::home, 0);
    EXPECT_EQ(router.location(), "/");
}

TEST(Router, TheExtraReachesThePageState) {
    Router router = makeRouter();
    router.start();
    router.push("/setlists/s1/live", 3);
    auto top = router.topState();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->routeId, "live");
    // The value is read back by the type it was stored with, here int.
    EXPECT_EQ(top->extraAs<int>(), 3);
    // The id was matched by the parent route; the pattern is this route's own piece of the path
    // and not the whole address.
    EXPECT_EQ(top->param("id"), "s1");
    EXPECT_EQ(top->pattern, "live");
}

TEST(Router, RedirectsFollowUpToTheLimit) {
    int calls = 0;
    Router::Options options;
    // Asked again for each new target until it returns nothing: /stats leads to /score/a, that to
    // /score/b, and there the chain ends.
    options.redirect = [&](Router&, const RouteState& state) -> std::optional<std::string> {
        ++calls;
        if (state.uri.path == "/stats") return "/score/a";
        if (state.uri.path == "/score/a") return "/score/b";
        if (state.uri.path == "/settings") return "/settings/about";  // loops with the next
        if (state.uri.path == "/settings/about") return "/settings";
        return std::nullopt;
    };
    Router router = makeRouter(options);
    router.start();
    router.go("/stats", std::string("x"));
    EXPECT_EQ(router.location(), "/score/b");
    // The extra given with the first address is still there after two redirects.
    EXPECT_EQ(router.topState()->extraAs<std::string>(), "x");
    // The navigations so far were counted too, so the count starts afresh for the loop.
    calls = 0;
    router.go("/settings");
    EXPECT_EQ(calls, 6);  // five redirects followed, the sixth refused
    EXPECT_EQ(router.topState()->routeId, "error");
}

TEST(Router, ABlockedNavigationRunsItsFollowUpInstead) {
    Router::Options options;
    options.onEnter = [](Router& r, const RouteState& next) {
        // Tested before the path, and cleared at once, so the flag lets through exactly one
        // navigation: the one the follow-up starts.
        if (r.skipFlag) {
            r.skipFlag = false;
            return OnEnterResult::allow();
        }
        if (next.uri.path == "/stats") {
            // Refuses /stats and gives the router something to run in its place. The flag is set
            // before go() because that call comes back through this hook.
            return OnEnterResult::block([&r] {
                r.skipFlag = true;
                r.go("/settings");
            });
        }
        return OnEnterResult::allow();
    };
    Router router = makeRouter(options);
    router.start();
    router.push("/stats");
    EXPECT_EQ(router.location(), "/settings");
    // A flag still set here would let the next navigation pass unchecked.
    EXPECT_FALSE(router.skipFlag);
}

TEST(Router, BackAsksTheNewestGuardFirst) {
    Router router = makeRouter();
    router.start();
    router.push("/score/a");
    std::vector<std::string> asked;
    // A guard that returns true has dealt with the request, so the page stays; false passes the
    // question on to the next older guard.
    int first = router.addBackGuard([&] {
        asked.push_back("first");
        return true;
    });
    int second = router.addBackGuard([&] {
        asked.push_back("second");
        return false;
    });
    // The newer guard declines and the older one accepts, so back() reports true although the
    // location does not change.
    EXPECT_TRUE(router.back());
    EXPECT_EQ(asked, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(router.location(), "/score/a");
    router.removeBackGuard(first);
    router.removeBackGuard(second);
    // With both guards gone, the same call closes the pushed page.
    EXPECT_TRUE(router.back());
    EXPECT_EQ(router.location(), "/");
}

TEST(CarriedExtra, ThePendingPairReachesThePageOfItsPath) {
    Router router = makeRouter();
    router.start();
    // Left for a path before the navigation starts; the page opened at that path gets the 3, and
    // nothing is pending afterwards.
    router.carriedExtra().setPending("/setlists/s1/live", 3);
    router.go("/setlists/s1/live");
    // A copy, since it is used once more after the page has gone and topState() describes another
    // one.
    auto state = *router.topState();
    EXPECT_EQ(std::any_cast<int>(router.carriedExtra().of(state)), 3);
    EXPECT_FALSE(router.carriedExtra().hasPending());
    // Built again later without the extra, the page still finds it.
    EXPECT_EQ(std::any_cast<int>(router.carriedExtra().of(state)), 3);
    // The page goes, and its extra with it.
    router.go("/");
    EXPECT_FALSE(router.carriedExtra().of(state).has_value());
}

TEST(CarriedExtra, APendingPairOfAnotherPathStays) {
    Router router = makeRouter();
    router.start();
    router.carriedExtra().setPending("/score/new", 1);
    router.go("/stats");
    // The 1 was left for /score/new, so the page at /stats gets nothing and the pair goes on
    // waiting.
    EXPECT_FALSE(router.carriedExtra().of(*router.topState()).has_value());
    EXPECT_TRUE(router.carriedExtra().hasPending());
}

}  // namespace
}  // namespace bramet
