// The add-songs sheet's search, kept between keystrokes: it answers as the
// one-off test does for each query, whatever was asked before.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "features/setlists/presentation/views/setlist_add_songs_sheet.hpp"

namespace bramet::test {
namespace {

TEST(SetlistSongSearchTest, KeystrokeAfterKeystrokeItAnswersAsTheOneOffTest) {
    const auto songs = std::make_shared<const std::vector<Score>>(std::vector<Score>{
        Score::create(TextContent{"x"}, "Autumn Leaves", {.artist = "Ella"}),
        Score::create(TextContent{"x"}, "\u00c1rbol", {.artist = std::nullopt}),
        Score::create(TextContent{"x"}, "Blue", {.artist = "LEAVES Trio"}),
        Score::create(TextContent{"x"}, "Night", {.artist = ""}),
    });
    // A copy of a song is not of the list: it is known by its uuid instead.
    const std::vector<Score> copies = *songs;
    struct Case {
        std::string query;
        std::string expected;  // one letter a song: y matches, n does not
    };
    // In typing order, with the query going back and forth.
    const std::vector<Case> cases = {
        {"", "yyyy"},     {"  ", "yyyy"},  {"l", "yyyn"},      {"le", "ynyn"},       {"leav", "ynyn"},
        {"LEAV", "ynyn"}, {"le", "ynyn"},  {"\u00e1r", "nynn"}, {"ella", "ynnn"},     {"trio ", "nnnn"},
        {"zz", "nnnn"},   {"", "yyyy"},    {"night", "nnny"},  {" night", "nnnn"},
    };
    SetlistSongSearch search;
    SetlistSongSearch ofTheList(songs);
    for (const auto& c : cases) {
        std::string got;
        std::string byPlace;
        std::string copiesByPlace;
        std::string oneOff;
        for (std::size_t i = 0; i < songs->size(); ++i) {
            got += search((*songs)[i], c.query) ? "y" : "n";
            byPlace += ofTheList((*songs)[i], c.query) ? "y" : "n";
            copiesByPlace += ofTheList(copies[i], c.query) ? "y" : "n";
            oneOff += setlistSongMatches((*songs)[i], c.query) ? "y" : "n";
        }
        EXPECT_EQ(got, c.expected) << "\"" << c.query << "\"";
        EXPECT_EQ(got, oneOff) << "\"" << c.query << "\"";
        EXPECT_EQ(byPlace, oneOff) << "\"" << c.query << "\" over the list's own songs";
        EXPECT_EQ(copiesByPlace, oneOff) << "\"" << c.query << "\" over copies of them";
    }
}

TEST(LowerTitleOrderTest, AnOrderMadeForTheListSortsItsSongsAndCopiesAsTheOneByUuid) {
    auto songs = std::make_shared<std::vector<Score>>();
    for (const char* title : {"banana", "\u00c1rbol", "apple", "Cherry", "apple", "BANANA split"}) {
        songs->push_back(Score::create(TextContent{"x"}, title, {}));
    }
    const std::shared_ptr<const std::vector<Score>> list = songs;
    LowerTitleOrder byUuid;
    LowerTitleOrder byPlace(list);
    std::vector<std::size_t> expected(list->size());
    std::iota(expected.begin(), expected.end(), std::size_t{0});
    auto got = expected;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::size_t a, std::size_t b) { return byUuid((*list)[a], (*list)[b]); });
    std::stable_sort(got.begin(), got.end(),
                     [&](std::size_t a, std::size_t b) { return byPlace((*list)[a], (*list)[b]); });
    EXPECT_EQ(got, expected);
    EXPECT_EQ(byPlace.of((*list)[1]), "\u00e1rbol");
    EXPECT_EQ(byPlace.of((*list)[5]), "banana split");
    const Score copy = (*list)[3];
    EXPECT_EQ(byPlace.of(copy), "cherry") << "a copy is known by its uuid";
    EXPECT_EQ((*list)[2].title(), "apple");
    EXPECT_LT(std::find(got.begin(), got.end(), 2), std::find(got.begin(), got.end(), 0)) << "apple before banana";
}

}  // namespace
}  // namespace bramet::test
