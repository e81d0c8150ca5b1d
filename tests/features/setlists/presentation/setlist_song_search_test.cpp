// The add-songs sheet's search, kept between keystrokes: it answers as the
// one-off test does for each query, whatever was asked before.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/text/text.hpp"
#include "features/setlists/presentation/views/setlist_add_songs_sheet.hpp"

namespace bramet::test {
namespace {

// The search as it was before the list's texts went into one buffer: each
// version's title and artist lowered on their own, a blank query matching
// everything, otherwise the lowered query inside either.
bool referenceSongMatch(const Score& score, const std::string& query) {
    if (text::trim(query).empty()) return true;
    const std::string lowered = text::toLower(query);
    if (text::toLower(score.title()).find(lowered) != std::string::npos) return true;
    return score.artist() && text::toLower(*score.artist()).find(lowered) != std::string::npos;
}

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

// Names made from pieces that fold differently: accents precomposed and
// combining, capitals with longer lower forms, the final sigma, a NUL, blanks.
TEST(SetlistSongSearchTest, TheWholeListMarkedAtOnceMatchesTheReferenceOverGeneratedNames) {
    const std::vector<std::string> pieces = {
        "Song",    "\u00c1rbol", "A\u0301rbol", "STRASSE", "Stra\u00dfe", "\u0130stanbul", "\u03a3\u039f\u03a3",
        "caf\u00e9", "CAF\u00c9",    " ",          "  ",      "x",           "\u00dcber",       "\u00fcber",
        "Band 7",  "\uff21",      "\u01c5",      "\u2126", std::string("a\0b", 3), "song 12", ""};
    const std::vector<std::optional<std::string>> artists = {std::nullopt, "", "Band 7", "\u00c9LAN", "ss", "  "};
    auto songs = std::make_shared<std::vector<Score>>();
    for (std::size_t i = 0; i < pieces.size() * 3; ++i) {
        const std::string title = pieces[i % pieces.size()] + (i % 2 ? " " : "") + pieces[(i * 5 + 3) % pieces.size()];
        songs->push_back(Score::create(TextContent{"x"}, title, {.artist = artists[i % artists.size()]}));
    }
    const std::shared_ptr<const std::vector<Score>> list = songs;
    // Queries in typing order: extending, going back, changing case and blanks.
    const std::vector<std::string> queries = {
        "",        "s",         "so",          "son",        "song",       "song 1",     "song 12",   "song 1",
        "band",    "BAND 7",    " ",           "\u00e1",     "\u00e1rbol", "a\u0301",    "\u00c1R",  "stra",
        "strasse", "stra\u00df", "i\u0307",    "\u0130",     "\u03c3\u03bf", "\u03c3\u03bf\u03c2", "\u00e9", "\u00c9lan",
        "\u00fc",  "\uff41",     "\u01c6",      "\u03c9",     std::string("a\0b", 3), std::string("\0", 1), "b",   "7 ",
        " 7",      "x x",       "zz",          "SS",         "",           "e\u0301"};
    SetlistSongSearch search(list);
    SetlistSongSearch oneByOne(list);
    const std::vector<Score> copies = *list;
    int matches = 0;
    for (const auto& query : queries) {
        std::vector<std::uint8_t> marked(list->size(), 0);
        search.markMatches(query, marked);
        for (std::size_t i = 0; i < list->size(); ++i) {
            const bool expected = referenceSongMatch((*list)[i], query);
            matches += expected ? 1 : 0;
            EXPECT_EQ(marked[i] != 0, expected) << "\"" << query << "\" over \"" << (*list)[i].title() << "\"";
            EXPECT_EQ(oneByOne((*list)[i], query), expected) << "\"" << query << "\" one by one";
            EXPECT_EQ(oneByOne(copies[i], query), expected) << "\"" << query << "\" over a copy";
        }
    }
    EXPECT_GT(matches, 0);
    EXPECT_LT(matches, static_cast<int>(queries.size() * list->size())) << "some queries must miss some songs";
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
