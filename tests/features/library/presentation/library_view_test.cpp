/*
 * Checks the order, artist groups and rail jumps that computeLibraryView derives from a list of
 * songs, and when LibraryViewCache works them out again. Small songs go into a shared list,
 * through the view function, and come back as titles or uuids to compare. It is all plain data, so
 * no window or main loop is involved. Several tests run both directions over one song list,
 * because ties and blank values do not simply reverse.
 */
#include "features/library/presentation/library_view.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Songs tie on everything a test leaves out: without createdMs each gets the same creation time,
// zero.
Score listedSong(const std::string& uuid, const std::string& title, std::optional<std::string> artist = std::nullopt,
           std::optional<std::string> number = std::nullopt, std::int64_t createdMs = 0) {
    return Score({.uuid = uuid,
                  .title = title,
                  .artist = std::move(artist),
                  .content = UnloadedContent{},
                  .bookletNumber = std::move(number),
                  .createdAt = Score::TimePoint(std::chrono::milliseconds(createdMs))});
}

// Each call makes a new shared list, so equal songs still give a different pointer; the cache test
// relies on that.
LibraryList listOf(std::vector<Score> songs) { return std::make_shared<const std::vector<Score>>(std::move(songs)); }

std::vector<std::string> libraryTitles(const LibraryView& v) {
    std::vector<std::string> out;
    for (const auto& s : v.sorted) out.push_back(s.title());
    return out;
}

// Filters stay at their defaults. The songs come by value, so a test can pass the same vector for
// both directions.
LibraryView viewOf(std::vector<Score> songs, const std::string& sortBy, bool ascending) {
    return computeLibraryView({.songs = listOf(std::move(songs)), .sortBy = sortBy, .ascending = ascending});
}

TEST(LibraryView, TitlesSortByCodeUnitsDigitsFirstAccentsLast) {
    const std::vector<Score> songs = {listedSong("1", "zebra"), listedSong("2", "Éclair"), listedSong("3", "9 to 5"), listedSong("4", "apple"),
                                      listedSong("5", "Mango")};
    // Case has to be folded first: by raw units "Mango" (M is 4D) would come before "apple" (a is
    // 61).
    EXPECT_EQ(libraryTitles(viewOf(songs, "title", true)),
              (std::vector<std::string>{"9 to 5", "apple", "Mango", "zebra", "Éclair"}));
    EXPECT_EQ(libraryTitles(viewOf(songs, "title", false)),
              (std::vector<std::string>{"Éclair", "zebra", "Mango", "apple", "9 to 5"}));
    // Past the Basic Multilingual Plane code units and code points disagree:
    // a song title starting with U+1F3B5 (units D83C DFB5) sorts before a
    // fullwidth "Ａ" (U+FF21), though its code point is larger.
    const std::vector<Score> wide = {listedSong("1", "\uFF21 song"), listedSong("2", "\U0001F3B5 song"), listedSong("3", "a song")};
    // Comparing the UTF-8 bytes would fail here, since they follow code point order: EF for the
    // fullwidth letter comes before F0 for the note.
    EXPECT_EQ(libraryTitles(viewOf(wide, "title", true)),
              (std::vector<std::string>{"a song", "\U0001F3B5 song", "\uFF21 song"}));
}

TEST(LibraryView, NumbersNaturalAndUnnumberedLastByTitleInBothDirections) {
    const std::vector<Score> songs = {listedSong("1", "b", {}, "10"), listedSong("2", "z"),          listedSong("3", "a", {}, "2"),
                                      listedSong("4", "c"),           listedSong("5", "d", {}, "10a"), listedSong("6", "e", {}, "10")};
    // Digits compare as numbers, so 2 comes before 10, and 10 before 10a. The two songs numbered
    // 10 fall back to their titles, and that tie turns round with the direction (b, e, then e, b),
    // while the unnumbered c and z stay put.
    EXPECT_EQ(libraryTitles(viewOf(songs, "number", true)), (std::vector<std::string>{"a", "b", "e", "d", "c", "z"}));
    EXPECT_EQ(libraryTitles(viewOf(songs, "number", false)), (std::vector<std::string>{"d", "e", "b", "a", "c", "z"}));
}

TEST(LibraryView, ArtistsWithoutAnArtistGoLastAndFormTheLastGroup) {
    const std::vector<Score> songs = {listedSong("1", "x", std::nullopt), listedSong("2", "b", "Beta"), listedSong("3", "a", "alpha"),
                                      listedSong("4", "c", "Beta")};
    for (bool ascending : {true, false}) {
        const auto view = viewOf(songs, "artist", ascending);
        EXPECT_EQ(view.sorted.back().title(), "x") << ascending;
        ASSERT_TRUE(view.artists);
        EXPECT_EQ(view.artists->back().name, "") << ascending;
        // Four songs but three rows: an artist view names one row per group, here alpha, Beta and
        // the unnamed one.
        EXPECT_EQ(view.rowNames.size(), 3u);
    }
    EXPECT_EQ(libraryTitles(viewOf(songs, "artist", true)), (std::vector<std::string>{"a", "b", "c", "x"}));
    EXPECT_EQ(libraryTitles(viewOf(songs, "artist", false)), (std::vector<std::string>{"c", "b", "a", "x"}));
}

TEST(LibraryView, EqualRowsEndWithTheUuidSoTheyNeverSwap) {
    // "Same" and "same" tie as titles and the dates are equal, so only the uuid is left to decide,
    // and it runs upwards in both directions.
    const std::vector<Score> songs = {listedSong("c", "Same", {}, {}, 5), listedSong("a", "Same", {}, {}, 5),
                                      listedSong("b", "same", {}, {}, 5)};
    for (const char* sort : {"title", "date"}) {
        for (bool ascending : {true, false}) {
            const auto view = viewOf(songs, sort, ascending);
            std::vector<std::string> ids;
            for (const auto& s : view.sorted) ids.push_back(s.uuid());
            EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"})) << sort << ascending;
        }
    }
    // An unknown sort key leaves the songs as given, so "c" is still first.
    const auto unsorted = viewOf(songs, "whatever", true);
    EXPECT_EQ(unsorted.sorted.front().uuid(), "c");
}

TEST(LibraryView, RailLettersAndJumps) {
    struct Case {
        const char* name;
        std::optional<char> letter;
    };
    // Leading spaces are skipped and the letter is upper-cased; an initial outside A to Z counts
    // as '#', and a blank name has no letter.
    for (const Case& c : {Case{"  mango", 'M'}, Case{"Éclair", '#'}, Case{"9 to 5", '#'}, Case{"   ", std::nullopt},
                          Case{"zz", 'Z'}}) {
        EXPECT_EQ(railLetterOf(c.name), c.letter) << c.name;
    }
    const std::vector<Score> songs = {listedSong("1", "apple"), listedSong("2", "Mango"), listedSong("3", "melon"), listedSong("4", "zebra"),
                                      listedSong("5", "9 to 5"), listedSong("6", "Éclair")};
    for (bool ascending : {true, false}) {
        const auto view = viewOf(songs, "title", ascending);
        EXPECT_EQ(view.activeLetters, (std::set<char>{'#', 'A', 'M', 'Z'}));
        for (char letter : kRailLetters) {
            EXPECT_EQ(view.letterRows[railIndexOf(letter)], rowForLetter(view.rowNames, letter, ascending))
                << letter << ascending;
        }
        // Row 2 either way. A letter leads to the first of its rows as shown: "Mango" going up,
        // "melon" going down.
        const std::size_t m = *view.letterRows[railIndexOf('M')];
        EXPECT_EQ(view.rowNames[m], ascending ? "Mango" : "melon");
    }
    // Past the last Latin initial: the last row.
    const auto ascending = viewOf({listedSong("1", "apple"), listedSong("2", "berry")}, "title", true);
    EXPECT_EQ(ascending.letterRows[railIndexOf('Q')], 1u);
    EXPECT_EQ(ascending.letterRows[railIndexOf('#')], std::nullopt);
}

TEST(LibraryView, AnArtistViewOfOnlyUnnamedSongsMakesEveryLetterJumpToTheEnd) {
    // Both songs share the one unnamed group, so there is a single row, and row 0 is also the
    // last.
    const auto view = viewOf({listedSong("1", "x"), listedSong("2", "y")}, "artist", true);
    EXPECT_TRUE(view.activeLetters.empty());
    EXPECT_EQ(view.letterRows[railIndexOf('#')], std::nullopt);
    EXPECT_EQ(view.letterRows[railIndexOf('C')], 0u);
    EXPECT_EQ(letterJumpOffset(0, 600, 3, 2), 0.0);
    EXPECT_DOUBLE_EQ(letterJumpOffset(1000, 628, 10, 5), 750.0);
    // At the spacing that puts row 5 at 750, row 9 would lie at 1350; the result is held at 1000,
    // the first argument.
    EXPECT_DOUBLE_EQ(letterJumpOffset(1000, 628, 10, 9), 1000.0);
}

TEST(LibraryViewCache, RecomputesOnlyForANewListOrNewSettings) {
    LibraryViewCache cache;
    const auto list = listOf({listedSong("1", "a")});
    LibraryViewInputs inputs{.songs = list};
    cache.get(inputs);
    cache.get(inputs);
    EXPECT_EQ(cache.computations(), 1);
    inputs.songs = listOf({listedSong("1", "a")});  // same contents, new list
    cache.get(inputs);
    EXPECT_EQ(cache.computations(), 2);
    // The song has no key, so a key filter leaves nothing. The inputs are changed in place, and
    // the cache must still notice.
    inputs.filters.keys = {2};
    EXPECT_TRUE(cache.get(inputs).sorted.empty());
    EXPECT_EQ(cache.computations(), 3);
}

}  // namespace
}  // namespace bramet
