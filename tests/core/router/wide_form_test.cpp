/*
 * Checks how locations translate between the narrow and the wide window form, and how a running
 * router follows them. The first tests call the free functions with literal sizes and paths. The
 * later ones build a router whose redirect and onEnter hooks read one flag in the fixture, so the
 * same push can end at a different location in each form. Those tests start the router before they
 * navigate, and a test that wants the narrow form at the start clears the flag first.
 */
#include "core/router/wide_form.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/router/app_route_table.hpp"

namespace bramet {
namespace {

// Both limits are inclusive and both must be met: 840 by 600 is wide, one less on either side is
// not. Ordered comparisons with NaN are false, so a NaN width has to come out as narrow.
TEST(WideForm, SizeThreshold) {
    EXPECT_TRUE(isWideSize(840, 600));
    EXPECT_FALSE(isWideSize(839, 600));
    EXPECT_FALSE(isWideSize(840, 599));
    EXPECT_FALSE(isWideSize(std::nan(""), 800));
}

TEST(WideForm, MappingBothWays) {
    // A row holds the location, whether the form is wide, and the expected target, where nullopt
    // means stay. The query travels along: "/wide/setlists/s1?q=2" narrows to "/setlists/s1?q=2".
    const std::vector<std::tuple<std::string, bool, std::optional<std::string>>> cases = {
        {"/", true, "/wide/library"},
        {"/stats", true, "/wide/library/stats"},
        {"/score/new", true, "/wide/library/score/new"},
        {"/score/a/edit?x=1", true, "/wide/library/score/a/edit?x=1"},
        {"/setlists", true, "/wide/setlists"},
        {"/setlists/s1/live", true, "/wide/setlists/s1/live"},
        {"/search", true, std::nullopt},
        {"/settings/about", true, std::nullopt},
        {"/wide/library", true, std::nullopt},  // never maps again
        {"/wide/library", false, "/"},
        {"/wide/library/score/a/edit", false, "/score/a/edit"},
        {"/wide/setlists", false, "/setlists"},
        {"/wide/setlists/s1?q=2", false, "/setlists/s1?q=2"},
        {"/", false, std::nullopt},
        {"/search", false, std::nullopt},
    };
    for (const auto& [location, wide, mapped] : cases) {
        EXPECT_EQ(wideLayoutRedirect(location, wide), mapped) << location << " wide=" << wide;
    }
}

TEST(WideForm, PathTests) {
    EXPECT_TRUE(isPaneSong("/wide/library/score/a"));
    EXPECT_FALSE(isPaneSong("/wide/library/score/a/edit"));
    // "new" stands where a song id would, so it has to be excluded by value and not by the shape
    // of the path.
    EXPECT_FALSE(isPaneSong("/wide/library/score/new"));
    EXPECT_TRUE(isSetlistsLocation("/wide/setlists/s1"));
    // The match must end at a segment boundary; a bare prefix test would accept this one.
    EXPECT_FALSE(isSetlistsLocation("/setlistsx"));
    EXPECT_EQ(wideLiveSetlistUuid("/wide/setlists/s1/live"), "s1");
    EXPECT_EQ(wideLiveSetlistUuid("/wide/setlists/s1/live/x"), std::nullopt);
    EXPECT_EQ(wideLiveSetlistUuid("/setlists/s1/live"), std::nullopt);
    for (const char* full : {"/search", "/settings", "/wide/library/stats", "/wide/library/score/new",
                             "/wide/library/score/a/edit", "/artist"}) {
        EXPECT_TRUE(isFullScreenAbovePanes(full)) << full;
    }
    for (const char* notFull : {"/wide/library/score/a", "/wide/library", "/setlists/s1", "/score/a", "/"}) {
        EXPECT_FALSE(isFullScreenAbovePanes(notFull)) << notFull;
    }
}

class WideRouterTest : public ::testing::Test {
protected:
    // options() runs while router is not yet constructed. That works because the hooks capture
    // only this and read the flag when called; wide is declared above router, so it is initialised
    // first.
    WideRouterTest() : router(makeAppRouteTable(), options()) {}

    Router::Options options() {
        Router::Options o;
        o.redirect = [this](Router& r, const RouteState& s) { return wideFormRedirect(r, s, wide); };
        o.onEnter = [this](Router& r, const RouteState& s) { return replaceSongInPane(s, r, wide); };
        return o;
    }
    void setWide(bool value) {
        // The flag changes before the move, since a redirect during the move would otherwise still
        // be decided for the old form.
        wide = value;
        moveToForm(router, value);
    }

    bool wide = true;
    Router router;
};

TEST_F(WideRouterTest, StartedWideTheLibraryIsShownWithItsEmptyPane) {
    router.start();
    EXPECT_EQ(router.location(), "/wide/library");
    auto pane = router.stack(NavigatorId::libraryPane);
    ASSERT_EQ(pane.size(), 1u);
    EXPECT_EQ(pane[0].state.routeId, "wideLibrary");
}

TEST_F(WideRouterTest, AnotherSongReplacesTheOneInThePaneAndBackEmptiesIt) {
    router.start();
    router.push("/score/a");
    EXPECT_EQ(router.location(), "/wide/library/score/a");
    router.push("/score/b");
    EXPECT_EQ(router.location(), "/wide/library/score/b");
    // The two pages are the empty library and song b. Had b been stacked on top of a, there would
    // be three and back() would show a.
    EXPECT_EQ(router.stack(NavigatorId::libraryPane).size(), 2u);
    router.back();
    EXPECT_EQ(router.location(), "/wide/library");
}

TEST_F(WideRouterTest, ASongChosenOnSearchClosesIt) {
    router.start();
    router.push("/search");
    router.push("/score/a");
    EXPECT_EQ(router.location(), "/wide/library/score/a");
    EXPECT_EQ(router.stack(NavigatorId::root).size(), 1u);  // the tab shell only
}

TEST_F(WideRouterTest, TheLiveStartIndexSurvivesAChangeOfForm) {
    wide = false;
    router.start();
    router.go("/setlists/s1/live", 3);
    setWide(true);
    EXPECT_EQ(router.location(), "/wide/setlists/s1/live");
    auto top = *router.topState();
    // any_cast throws when the type differs, so this also proves the extra is still an int after
    // the redirect.
    EXPECT_EQ(std::any_cast<int>(router.carriedExtra().of(top)), 3);
    setWide(false);
    EXPECT_EQ(router.location(), "/setlists/s1/live");
    EXPECT_EQ(std::any_cast<int>(router.carriedExtra().of(*router.topState())), 3);
}

TEST_F(WideRouterTest, NarrowingWithSearchOpenPushesItAgain) {
    router.start();
    router.push("/search");
    std::string searchKey = router.stack(NavigatorId::root).back().state.pageKey;
    int changes = 0;
    auto counting = router.signalChanged().connect([&] { ++changes; });
    setWide(false);
    EXPECT_EQ(router.baseLocation(), "/");
    EXPECT_EQ(router.location(), "/search");
    setWide(true);
    EXPECT_EQ(router.baseLocation(), "/wide/library");
    EXPECT_EQ(router.location(), "/search");
    // The same page each time, in one change: what runs in it goes on.
    EXPECT_EQ(router.stack(NavigatorId::root).back().state.pageKey, searchKey);
    // One signal for each setWide call: closing search and opening it again must not show as
    // separate changes.
    EXPECT_EQ(changes, 2);
    counting->disconnect();
}

TEST_F(WideRouterTest, TheNewSongExtraReachesTheWideEditor) {
    router.start();
    router.push("/score/new", std::string("draft"));
    EXPECT_EQ(router.location(), "/wide/library/score/new");
    EXPECT_EQ(std::any_cast<std::string>(router.carriedExtra().of(*router.topState())), "draft");
}

}  // namespace
}  // namespace bramet
