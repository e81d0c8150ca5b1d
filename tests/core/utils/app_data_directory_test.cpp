/*
 * Checks how the data folder is chosen from environment variables, and how an override replaces
 * that choice. The rules are tested through resolveAppDataDirectory with a lookup function, so the
 * real environment stays untouched. The override is state shared by the whole process, so the
 * tests that set it also clear it.
 */
#include "core/utils/app_data_directory.hpp"

#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace bramet;

TEST(AppDataDirectory, FollowsTheXdgDataHome) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Env env;
        std::optional<std::filesystem::path> expected;
    };
    // The order is BRAMET_DATA_DIR, then XDG_DATA_HOME, then HOME. A relative path counts as not
    // set, so the next one is tried. The app's own folder is used as it is, while the other two
    // get the app id appended.
    const Case cases[] = {
        {"data home", {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/app.bramet.Bramet"},
        {"no data home", {{"HOME", "/home/u"}}, "/home/u/.local/share/app.bramet.Bramet"},
        {"empty data home", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/app.bramet.Bramet"},
        {"relative data home is invalid", {{"XDG_DATA_HOME", "rel/data"}, {"HOME", "/home/u"}},
         "/home/u/.local/share/app.bramet.Bramet"},
        {"own folder wins", {{"BRAMET_DATA_DIR", "/tmp/b"}, {"XDG_DATA_HOME", "/x/data"}}, "/tmp/b"},
        {"relative own folder ignored", {{"BRAMET_DATA_DIR", "b"}, {"XDG_DATA_HOME", "/x/data"}},
         "/x/data/app.bramet.Bramet"},
        {"no home at all", {}, std::nullopt},
        {"relative home", {{"HOME", "home"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // An unset variable gives none and an empty one gives an empty string, so the resolver
        // sees both cases.
        auto lookup = [&](const std::string& name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(resolveAppDataDirectory(lookup), c.expected) << c.name;
    }
}

TEST(AppDataDirectory, AnOverrideIsCreatedAndUsedUntilCleared) {
    test::TempDir dir;
    std::filesystem::path folder = dir.path() / "nested" / "data";
    setAppDataDirectoryOverride(folder);
    EXPECT_EQ(appDataDirectory(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    setAppDataDirectoryOverride(std::nullopt);
    EXPECT_NE(appDataDirectory(), folder);
}

TEST(AppDataDirectory, AFolderThatCannotBeMadeIsAnError) {
    test::TempDir dir;
    // A regular file cannot have children, so creating a folder below it fails whatever rights the
    // user has.
    std::filesystem::path file = dir.path() / "file";
    { std::ofstream(file) << "x"; }
    setAppDataDirectoryOverride(file / "below-a-file");
    EXPECT_THROW(appDataDirectory(), AppDataDirectoryError);
    // EXPECT_THROW lets the test go on after a failure, so this line still runs and later tests do
    // not inherit the bad folder.
    setAppDataDirectoryOverride(std::nullopt);
}
