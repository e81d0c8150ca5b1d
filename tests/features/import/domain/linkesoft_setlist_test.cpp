/*
 * Checks how a .lst setlist is read and how its lines find songs in the library. Parsing turns the
 * text into a name and trimmed song lines; the matcher then takes one line at a time and returns
 * the uuid of the best version, or nothing. Both sides are compared in normalized form, so case,
 * accents and punctuation do not matter.
 */
#include <gtest/gtest.h>

#include "features/import/domain/linkesoft_setlist.hpp"

namespace bramet {
namespace {

SetlistSongCandidate version(const std::string& uuid, const std::string& title,
                             std::optional<std::string> artist = std::nullopt) {
    return {uuid, title, std::move(artist)};
}

TEST(LinkesoftSetlist, ParsesNameAndSongLines) {
    // Line ends of all three styles are mixed here. The first line with text is the name, blank
    // lines are dropped and the rest is trimmed.
    auto parsed = LinkesoftSetlist::parse("\r\n  Gig  \r\nA - B\r\n\r\n C \rD\n", "x/Gig.LST");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, "Gig");
    EXPECT_EQ(parsed->songLines, (std::vector<std::string>{"A - B", "C", "D"}));
}

TEST(LinkesoftSetlist, RefusesFilesThatAreNoSetlists) {
    // A name without song lines is refused. The file name "- All songs -.lst" is refused even
    // though its content would parse, while a name that lacks the closing dash passes.
    EXPECT_FALSE(LinkesoftSetlist::parse("Only a name\n\n", "a.lst"));
    EXPECT_FALSE(LinkesoftSetlist::parse("Name\nSong", "dir/- All songs -.lst"));
    EXPECT_TRUE(LinkesoftSetlist::parse("Name\nSong", "dir/- All songs.lst"));
    EXPECT_TRUE(LinkesoftSetlist::isSetlistFile("A/b.LsT"));
    EXPECT_FALSE(LinkesoftSetlist::isSetlistFile("lst"));
}

TEST(SetlistSongMatcher, NormalizesAccentsAndApostrophes) {
    // An apostrophe vanishes without leaving a gap (ninos), while other punctuation and runs of
    // spaces shrink to one space.
    EXPECT_EQ(SetlistSongMatcher::normalize("Èl Niño's"), "el ninos");
    EXPECT_EQ(SetlistSongMatcher::normalize("  Rock -- & Roll!  "), "rock roll");
    EXPECT_EQ(SetlistSongMatcher::normalize("L’amore `e` ça"), "lamore e ca");
}

TEST(SetlistSongMatcher, TriesTitleAndArtistSplitsThenTitlesAlone) {
    const std::vector<SetlistSongCandidate> library{version("ab-c", "A - B", "C"), version("a-bc", "A", "B - C"),
                                     version("abc", "A - B - C"), version("ab", "A - B"), version("a", "A")};
    struct Case {
        std::vector<std::size_t> present;
        const char* expected;
    };
    // Each case drops the winner of the one before, which lays bare the order of preference: title
    // "A - B" by "C", title "A" by "B - C", the whole line as a title, then the titles "A - B" and
    // "A" alone.
    const Case cases[] = {{{0, 1, 2, 3, 4}, "ab-c"}, {{1, 2, 3, 4}, "a-bc"}, {{2, 3, 4}, "abc"},
                          {{3, 4}, "ab"},           {{4}, "a"}};
    for (const auto& c : cases) {
        std::vector<SetlistSongCandidate> versions;
        for (auto i : c.present) versions.push_back(library[i]);
        EXPECT_EQ(SetlistSongMatcher(versions).match("A - B - C"), c.expected);
    }
    EXPECT_EQ(SetlistSongMatcher(library).match("Nothing"), std::nullopt);
}

TEST(SetlistSongMatcher, PartsThatNormaliseToNothingDoNotMoveTheSplit) {
    const std::vector<SetlistSongCandidate> library{version("sa", "Song", "Band"), version("no-artist", "Alone", std::nullopt),
                                                    version("t", "Rock - Roll", std::nullopt)};
    struct Case {
        const char* line;
        std::optional<std::string> expected;
    };
    // Parts such as "!!" normalize to nothing and are passed over, so Band is still taken as the
    // artist. An unknown artist falls back to the title alone, but title and artist are not
    // swapped: "Band - Song" finds nothing.
    const Case cases[] = {
        {"Song - !! - Band", "sa"},
        {"!! - Song - Band - ??", "sa"},
        {"Alone - !!", "no-artist"},
        {"Rock - Roll - Nobody", "t"},
        {"Rock' - - Roll", "t"},
        {"!! - ??", std::nullopt},
        {"Band - Song", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SetlistSongMatcher(library).match(c.line), c.expected);
    }
}

// A crafted line of thousands of parts: every split is tried, in linear time.
TEST(SetlistSongMatcher, LineOfManyPartsFindsTheLongestTitle) {
    std::string title = "x";
    for (int i = 0; i < 16000; ++i) title += " - x";
    // The title has 16001 parts; cutting the last four characters, " - x", leaves 16000 as the
    // title and one x as the artist.
    const std::vector<SetlistSongCandidate> library{version("short", "x - x", std::nullopt),
                                                    version("long", title.substr(0, title.size() - 4), "x")};
    const SetlistSongMatcher matcher(library);
    EXPECT_EQ(matcher.match(title), "long");
    // No version has the artist y, so the longest known title at the start of the line wins, which
    // is "x - x".
    EXPECT_EQ(matcher.match("x - x - " + title.substr(0, 400) + " - y"), "short");
}

TEST(SetlistSongMatcher, PreferredVersionsWin) {
    const std::vector<SetlistSongCandidate> library{version("old", "Song", "Band"), version("new", "Song", "Band")};
    // Between equal versions the first in the library wins, unless a preferred uuid is given; that
    // holds for a title alone too.
    EXPECT_EQ(SetlistSongMatcher(library).match("Song - Band"), "old");
    EXPECT_EQ(SetlistSongMatcher(library, {"new"}).match("Song - Band"), "new");
    EXPECT_EQ(SetlistSongMatcher(library, {"new"}).match("song"), "new");
}

}  // namespace
}  // namespace bramet
