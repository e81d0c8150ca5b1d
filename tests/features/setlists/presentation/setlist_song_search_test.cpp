// The add-songs sheet's search, kept between keystrokes: it answers as the
// one-off test does for each query, whatever was asked before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/setlists/presentation/views/setlist_add_songs_sheet.hpp"

namespace bramet::test {
namespace {

TEST(SetlistSongSearchTest, KeystrokeAfterKeystrokeItAnswersAsTheOneOffTest) {
    const std::vector<Score> songs = {
        Score::create(TextContent{"x"}, "Autumn Leaves", {.artist = "Ella"}),
        Score::create(TextContent{"x"}, "\u00c1rbol", {.artist = std::nullopt}),
        Score::create(TextContent{"x"}, "Blue", {.artist = "LEAVES Trio"}),
        Score::create(TextContent{"x"}, "Night", {.artist = ""}),
    };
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
    for (const auto& c : cases) {
        std::string got;
        std::string oneOff;
        for (const auto& song : songs) {
            got += search(song, c.query) ? "y" : "n";
            oneOff += setlistSongMatches(song, c.query) ? "y" : "n";
        }
        EXPECT_EQ(got, c.expected) << "\"" << c.query << "\"";
        EXPECT_EQ(got, oneOff) << "\"" << c.query << "\"";
    }
}

}  // namespace
}  // namespace bramet::test
