/*
 * Checks which artist names are offered while a search is being typed. Small libraries are built
 * from pairs of name and song count, then queried through an ArtistSuggestionIndex, built once and
 * asked repeatedly, or through suggestArtists, which takes the songs on each call. The main table
 * runs through both, so the two routes must give the same names in the same order.
 */
#include <gtest/gtest.h>

#include "features/songs/domain/utils/library/suggest_artists.hpp"

namespace bramet {
namespace {

Score suggestSong(std::string uuid, std::optional<std::string> artist) {
    auto t = Score::TimePoint{};
    return Score({.uuid = uuid, .title = uuid, .artist = std::move(artist), .content = UnloadedContent{},
                  .createdAt = t, .updatedAt = t});
}

std::vector<Score> songsOf(const std::vector<std::pair<std::string, int>>& artists) {
    std::vector<Score> songs;
    for (const auto& [name, count] : artists) {
        for (int i = 0; i < count; ++i) songs.push_back(suggestSong(name + std::to_string(i), name));
    }
    return songs;
}

std::vector<std::string> names(const std::vector<LibraryArtist>& artists) {
    std::vector<std::string> out;
    for (const auto& a : artists) out.push_back(a.name);
    return out;
}

TEST(SuggestArtists, Readings) {
    const auto library = songsOf({{"The Lanterns", 2}, {"Café Lumen", 1}, {"Lantern Row", 1}, {"Northwind", 3}});
    struct Case {
        const char* name;
        const char* typed;
        std::vector<std::string> expected;
    };
    // "lant" finds two artists, the one with two songs ahead of the one with one; "terns" finds
    // none because a match must begin at a word. Typing a full name empties the list, even if
    // accents or case differ.
    const Case cases[] = {
        {"one character", "l", {}},
        {"only blanks", "    ", {}},
        {"a word start", "lant", {"The Lanterns", "Lantern Row"}},
        {"inside a word", "terns", {}},
        {"across words", "the lan", {"The Lanterns"}},
        {"blanks collapse", "  THE   lan ", {"The Lanterns"}},
        {"accents and case", "cafe", {"Café Lumen"}},
        {"exact name hides every other", "the lanterns", {}},
        {"exact name with other accents and case", "CAFÉ LUMÈN", {}},
    };
    const ArtistSuggestionIndex index(library);
    for (const auto& c : cases) {
        EXPECT_EQ(names(index.suggest(c.typed)), c.expected) << c.name;
        EXPECT_EQ(names(suggestArtists(library, c.typed)), c.expected) << c.name << " (uncached)";
    }
}

TEST(SuggestArtists, LargestFirstThenAlphabeticalAndAtMostThree) {
    // Inserted out of order, so only the index's own order can make "Red A" win the tie.
    const auto library = songsOf({{"Red Twelve", 12}, {"Red C", 3}, {"Red A", 3}, {"Red Seven", 7}});
    // Four artists match: 12 and 7 songs take two places, and Red A and Red C, both with 3,
    // compete for the last.
    const auto found = suggestArtists(library, "red");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(names(found), (std::vector<std::string>{"Red Twelve", "Red Seven", "Red A"}));
    EXPECT_EQ(found[0].songCount, 12);
}

TEST(SuggestArtists, SongsWithoutArtistAreNeverOffered) {
    // A missing artist and one made of blanks both count as no artist, so the index holds a single
    // entry.
    std::vector<Score> library{suggestSong("a", std::nullopt), suggestSong("b", "   "), suggestSong("c", "Blue Note")};
    const ArtistSuggestionIndex index(library);
    EXPECT_EQ(index.size(), 1u);
    EXPECT_EQ(names(index.suggest("bl")), (std::vector<std::string>{"Blue Note"}));
}

}  // namespace
}  // namespace bramet
