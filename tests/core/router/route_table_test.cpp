/*
 * Checks the app's route table and its address parser without a window. An address is parsed into
 * path and query, then match() turns the path into a chain from the outermost route to the leaf,
 * or into nothing when no route fits. The rows fix which route wins, which navigator shows the
 * leaf and which id it carries.
 */
#include "core/router/app_route_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bramet {
namespace {

struct MatchCase {
    std::string location;
    std::string leaf;  // route id of the deepest match; empty: no match
    // Ordered from the outermost route to the leaf, so a row also fixes the parents that lie under
    // a screen.
    std::vector<std::string> chain;
    // A row that ends after its chain expects the root navigator and, by the next default, no id.
    NavigatorId leafNavigator = NavigatorId::root;
    std::string id{};
};

// Reduces a chain to its route ids, so that it can be compared, and printed on failure, as plain
// strings.
std::vector<std::string> ids(const std::vector<RouteMatch>& chain) {
    std::vector<std::string> out;
    for (const auto& m : chain) out.push_back(m.route->id);
    return out;
}

// Some rows look alike but differ: /score/new reaches scoreNew, yet /score/new/edit runs through
// score with the id "new". A slash at the end of /score/abc/ changes nothing, while /score alone
// and a path without a leading slash match no route.
TEST(AppRouteTable, EveryLocationReachesItsRoute) {
    const std::vector<MatchCase> cases = {
        {"/", "home", {"tabShell", "home"}, NavigatorId::home},
        {"/stats", "stats", {"tabShell", "home", "stats"}},
        {"/score/new", "scoreNew", {"tabShell", "home", "scoreNew"}},
        {"/score/abc", "score", {"tabShell", "home", "score"}, NavigatorId::root, "abc"},
        {"/score/abc/edit", "scoreEdit", {"tabShell", "home", "score", "scoreEdit"}, NavigatorId::root, "abc"},
        {"/score/new/edit", "scoreEdit", {"tabShell", "home", "score", "scoreEdit"}, NavigatorId::root, "new"},
        {"/setlists", "setlists", {"tabShell", "setlists"}, NavigatorId::play},
        {"/setlists/s1", "setlist", {"tabShell", "setlists", "setlist"}, NavigatorId::root, "s1"},
        {"/setlists/s1/live", "live", {"tabShell", "setlists", "setlist", "live"}, NavigatorId::root, "s1"},
        {"/search", "search", {"search"}},
        {"/artist", "artist", {"artist"}},
        {"/web-import", "webImport", {"webImport"}},
        {"/web-import/playlist", "webImportPlaylist", {"webImportPlaylist"}},
        {"/import/folder", "importFolder", {"importFolder"}},
        {"/web-import/variants", "webImportVariants", {"webImportVariants"}},
        {"/example", "example", {"example"}},
        {"/print/score/v1", "scorePrint", {"scorePrint"}, NavigatorId::root, "v1"},
        {"/print/setlist/s1", "setlistPrint", {"setlistPrint"}, NavigatorId::root, "s1"},
        {"/settings", "settings", {"settings"}},
        {"/settings/folders", "settingsFolders", {"settings", "settingsFolders"}},
        {"/settings/appearance", "settingsAppearance", {"settings", "settingsAppearance"}},
        {"/settings/customization", "settingsCustomization", {"settings", "settingsCustomization"}},
        {"/settings/language", "settingsLanguage", {"settings", "settingsLanguage"}},
        {"/settings/pedal", "settingsPedal", {"settings", "settingsPedal"}},
        {"/settings/about", "settingsAbout", {"settings", "settingsAbout"}},
        {"/settings/about/licenses", "settingsLicenses", {"settings", "settingsAbout", "settingsLicenses"}},
        {"/settings/about/licenses/detail",
         "settingsLicenseDetail",
         {"settings", "settingsAbout", "settingsLicenses", "settingsLicenseDetail"}},
        {"/settings/backup", "settingsBackup", {"settings", "settingsBackup"}},
        {"/settings/backup/other", "settingsBackupOther", {"settings", "settingsBackup", "settingsBackupOther"}},
        {"/score/abc/", "score", {"tabShell", "home", "score"}, NavigatorId::root, "abc"},
        {"/score", "", {}},
        {"/nowhere", "", {}},
        {"/settings/unknown", "", {}},
        {"/web-import/other", "", {}},
        {"relative", "", {}},
    };
    auto table = makeAppRouteTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        auto chain = table->match(RouteLocation::parse(c.location).path);
        // An empty leaf marks a path that must not match, and the continue keeps the code below
        // from reading an empty optional.
        if (c.leaf.empty()) {
            EXPECT_FALSE(chain.has_value());
            continue;
        }
        ASSERT_TRUE(chain.has_value());
        EXPECT_EQ(ids(*chain), c.chain);
        EXPECT_EQ(chain->back().navigator, c.leafNavigator);
        // A missing id is read as empty text, so rows with and without one share a single check.
        // The leaf also carries what its parents matched: /setlists/s1/live ends in the live route
        // and still has s1.
        auto it = chain->back().params.find("id");
        EXPECT_EQ(it == chain->back().params.end() ? "" : it->second, c.id);
    }
}

TEST(AppRouteTable, TheTabShellSitsOnTheRootWithTwoBranches) {
    auto table = makeAppRouteTable();
    auto chain = table->match("/setlists");
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->front().navigator, NavigatorId::root);
    // The shell's own match says which tab it shows, here 1 for the setlists; branchOf() gives the
    // same numbers starting from a navigator.
    EXPECT_EQ(chain->front().branch, 1);
    EXPECT_EQ(table->branchOf(NavigatorId::home)->index, 0);
    EXPECT_EQ(table->branchOf(NavigatorId::play)->index, 1);
}

TEST(RouteLocation, SplitsPathAndQueryAndDecodes) {
    auto uri = RouteLocation::parse("/artist?name=Los%20Lobos&filter=1+2#frag");
    EXPECT_EQ(uri.path, "/artist");
    EXPECT_EQ(uri.query.at("name"), "Los Lobos");
    EXPECT_EQ(uri.query.at("filter"), "1 2");
    // Written back as it came, without the fragment: %20 stays %20 and + stays +. Both decode to a
    // space, so the decoded values alone could not give this text.
    EXPECT_EQ(uri.text(), "/artist?name=Los%20Lobos&filter=1+2");
    EXPECT_EQ(RouteLocation::parse("").path, "/");
    // The path keeps its escapes until it has been matched. Decoded earlier, %2F would become a
    // slash and split the segment in two; decoded afterwards, it gives the id a/b.
    EXPECT_EQ(RouteLocation::parse("/score/a%2Fb").path, "/score/a%2Fb");
    auto table = makeAppRouteTable();
    EXPECT_EQ(table->match("/score/a%2Fb")->back().params.at("id"), "a/b");
}

}  // namespace
}  // namespace bramet
