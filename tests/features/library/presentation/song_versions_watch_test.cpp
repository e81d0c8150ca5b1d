/*
 * Checks which songs stay under watch as the library's list of rows changes. A fake watch function
 * records each start and removes the song again when its subscription ends, so the set of live
 * songs mirrors what SongVersionsWatch holds. Each case starts three watches, hands over a new
 * list of rows, then asks for the same songs again to see which watches were really dropped.
 */
#include "features/library/presentation/song_versions_watch.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// The version id is made from the song, so row("a", 2) has the id "a-v1" and belongs to song "a".
Score row(const std::string& song, int versions) {
    return Score({.uuid = song + "-v1",
                  .songUuid = song,
                  .versionCount = versions,
                  .title = song,
                  .content = UnloadedContent{},
                  .createdAt = {},
                  .updatedAt = {}});
}

// Counts the watches started and the ones stopped, by song.
struct Watches {
    std::map<std::string, int> started;
    std::set<std::string> live;
    SongVersionsWatch::Watch watch() {
        return [this](const std::string& song, StreamListener<std::vector<ScoreVersionSummary>>) {
            ++started[song];
            live.insert(song);
            // Runs when the subscription is ended and writes to this object, so a Watches must
            // outlive the SongVersionsWatch using it. The test declares it first for that reason.
            return StreamSubscription([this, song] { live.erase(song); });
        };
    }
};

TEST(SongVersionsWatch, ANewListOfRowsStopsOnlyTheWatchesOfSongsItNoLongerShows) {
    struct Case {
        const char* what;
        std::vector<Score> rows;
        std::set<std::string> stillWatched;
    };
    // Being listed is not enough: "b" with one version loses its watch. Nor does keepOnly() start
    // any, as "x" with two versions shows.
    const Case cases[] = {
        {"all still listed", {row("a", 2), row("x", 1), row("b", 3), row("c", 2)}, {"a", "b", "c"}},
        {"one gone", {row("c", 2), row("a", 2)}, {"a", "c"}},
        {"one left with a single version", {row("a", 2), row("b", 1), row("c", 2)}, {"a", "c"}},
        {"none listed", {}, {}},
        {"only songs never watched", {row("x", 2), row("y", 1)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Watches watches;
        SongVersionsWatch versions(watches.watch(), [] {});
        for (const char* song : {"a", "b", "c"}) versions.versionsOf(row(song, 2));
        ASSERT_EQ(watches.live, (std::set<std::string>{"a", "b", "c"}));

        versions.keepOnly(c.rows);
        EXPECT_EQ(watches.live, c.stillWatched);
        // A kept song is not watched twice; a dropped one is watched again when its row asks.
        for (const char* song : {"a", "b", "c"}) versions.versionsOf(row(song, 2));
        for (const char* song : {"a", "b", "c"}) {
            // A dropped song counts 2, one start before keepOnly() and one after; a kept song
            // stays at 1.
            EXPECT_EQ(watches.started[song], c.stillWatched.contains(song) ? 1 : 2) << song;
        }
    }
}

}  // namespace
}  // namespace bramet
