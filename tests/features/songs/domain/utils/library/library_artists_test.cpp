/*
 * Checks how songs are grouped by artist, which covers an artist shows, how artists are searched
 * and when two songs count as the same. The songs are built in memory with unloaded content, so
 * the results can rest only on titles, artists, cover paths and times. Artist names are compared
 * without regard to case, accents or extra blanks, and a blank name counts as none. The comparison
 * of songs also ignores punctuation.
 */
#include <gtest/gtest.h>

#include "features/songs/domain/utils/library/library_artists.hpp"
#include "features/songs/domain/utils/library/song_match.hpp"

namespace bramet {
namespace {

// The title serves as the uuid too, so titles within one test must differ. Created and updated
// times are the same for each song, which leaves the access time, given in seconds, as the only
// difference in age.
Score artistSong(std::string title, std::optional<std::string> artist, std::optional<std::string> cover = std::nullopt,
           std::optional<int> accessedSec = std::nullopt) {
    auto t = Score::TimePoint{};
    std::optional<Score::TimePoint> accessed;
    if (accessedSec) accessed = Score::TimePoint(std::chrono::seconds(*accessedSec));
    return Score({.uuid = title, .title = title, .artist = std::move(artist), .content = UnloadedContent{},
                  .coverArtPath = std::move(cover), .createdAt = t, .updatedAt = t, .lastAccessedAt = accessed});
}

TEST(LibraryArtists, GroupsByFoldedArtistWithTheNamelessLast) {
    std::vector<Score> songs{artistSong("a", "Northwind"), artistSong("b", std::nullopt), artistSong("c", "northwind "),
                             artistSong("d", "Nórthwind"), artistSong("e", "  "), artistSong("f", "Alpha")};
    // The direction swaps only the two named artists. The group without a name stays at index 2
    // both ways and joins the missing artist of b with the blanks of e.
    for (bool ascending : {true, false}) {
        auto artists = libraryArtists(songs, ascending);
        ASSERT_EQ(artists.size(), 3u);
        // Three spellings fall together here, and the group shows the one of song a.
        EXPECT_EQ(artists[ascending ? 1 : 0].name, "Northwind");
        EXPECT_EQ(artists[ascending ? 1 : 0].songCount, 3);
        EXPECT_EQ(artists[ascending ? 0 : 1].name, "Alpha");
        EXPECT_EQ(artists[2].name, "");
        EXPECT_EQ(artists[2].songCount, 2);
    }
}

TEST(LibraryArtists, CoversComeFromRecentSongsFirst) {
    // Songs with an access time lead, the latest first: Late at 20, then Mid at 10. The others
    // follow by title, Alpha, Beta, Zeta, and the list ends at four covers, so /z drops out while
    // songCount still says 5.
    std::vector<Score> songs{artistSong("Zeta", "X", "/z"), artistSong("Alpha", "X", "/a"), artistSong("Mid", "X", "/m", 10),
                             artistSong("Late", "X", "/l", 20), artistSong("Beta", "X", "/b")};
    auto artist = LibraryArtist::of("X", songs);
    EXPECT_EQ(artist.songCount, 5);
    EXPECT_EQ(artist.coverPaths, (std::vector<std::string>{"/l", "/m", "/a", "/b"}));
}

TEST(LibraryArtists, MatchingAndPages) {
    // The query must match at the start of a word, so "red" finds Redwood but not Fred. Four
    // artists qualify and only three come back, led by Redwood Trio, the one with two songs.
    std::vector<Score> songs{artistSong("1", "The Red Lanterns"), artistSong("2", "Redwood Trio"), artistSong("3", "Fred Fox"),
                             artistSong("4", "Redwood Trio"), artistSong("5", std::nullopt), artistSong("6", "Red A"),
                             artistSong("7", "Red B")};
    auto found = artistsMatching(songs, "red");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, "Redwood Trio");
    EXPECT_EQ(found[1].name, "The Red Lanterns");
    for (const auto& a : found) EXPECT_NE(a.name, "Fred Fox");
    EXPECT_TRUE(artistsMatching(songs, "   ").empty());

    // A blank name gives nothing here, but the artist page reads it as the group of songs without
    // an artist.
    EXPECT_TRUE(songsByArtist(songs, "  ").empty());
    auto nameless = songsOfArtistPage(songs, "  ");
    ASSERT_EQ(nameless.size(), 1u);
    EXPECT_EQ(nameless[0].title(), "5");
    EXPECT_EQ(songsOfArtistPage(songs, "redwood  trio").size(), 2u);
}

TEST(SongMatch, ComparisonForm) {
    struct Case {
        const char* in;
        const char* out;
    };
    // An apostrophe goes without leaving a gap, so Don’t becomes dont, while & turns into a word.
    // The Spanish ñ loses its mark, but Greek letters keep theirs.
    const Case cases[] = {{"Don’t Wake the Cat", "dont wake the cat"}, {"Salt & Stone", "salt and stone"},
                          {"Straße", "strasse"},                       {"Mañana (Live!)", "manana live"},
                          {"?!...", ""},                               {"Ελλάδα 2", "ελλάδα 2"}};
    for (const auto& c : cases) EXPECT_EQ(normalizeSongText(c.in), c.out) << c.in;
}

TEST(SongMatch, SameSong) {
    // Both titles are empty once their marks are gone. If that counted as equal, songs titled with
    // marks alone would match each other.
    EXPECT_FALSE(isSameSong("!!", "A", "", std::nullopt));
    EXPECT_TRUE(isSameSong("Hello", "Band", "hello!", std::nullopt));
    // With one artist missing, the title decides alone. Two artists that are both named and differ
    // keep the songs apart, as the next check shows.
    EXPECT_TRUE(isSameSong("Hello", "", "Hello", "Other"));
    EXPECT_FALSE(isSameSong("Hello", "Band", "Hello", "Other"));
    EXPECT_TRUE(isSameSong("Hello", "The Band", "HELLO", "the  band"));
    EXPECT_FALSE(isSameSong("Hello", "Band", "Goodbye", "Band"));
}

}  // namespace
}  // namespace bramet
