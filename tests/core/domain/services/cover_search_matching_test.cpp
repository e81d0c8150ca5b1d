/*
 * Checks the path from a song's title and artist to a ranked list of releases for its cover.
 * Titles and artists are cleaned and reduced to comparison keys, search queries are built from
 * them, and the JSON answer is filtered and sorted. Small helpers build releases and recordings,
 * and the answer is passed on as text, just as the extraction takes it. The results are compared
 * by release id, so an expected list shows both what was kept and in which order.
 */
#include "core/domain/services/cover_search_matching.hpp"

#include <gtest/gtest.h>

namespace bramet::cover {
namespace {

using nlohmann::json;

// Bracketed parts and a featuring tail are cut and outer blanks trimmed. The marker works in
// either case and with or without a dot, but it must stand as a word of its own with a blank after
// it.
TEST(CoverSearchMatchingTest, CleansTitles) {
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"Song (Remastered 2011)", "Song"},
        {"Song [Live] (Demo)", "Song"},
        {"Song feat. Someone Else", "Song"},
        {"Song FT Someone", "Song"},
        {"Song ft.Someone", "Song ft.Someone"},  // no blank after the marker: not a tail
        {"Left Behind", "Left Behind"},          // "ft" inside a word is no featuring tail
        {"Defeat Me", "Defeat Me"},
        {"  Plain  ", "Plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanTitle(c.input), c.expected) << c.input;
}

// Two spellings match when their keys are equal, so "&" and "and" give the same key. The artist
// form drops a leading "The", while the title form keeps it, as it can be part of the title.
// Accents on vowels go, yet ñ stays a letter of its own: "Ñandú" becomes "ñandu".
TEST(CoverSearchMatchingTest, BuildsKeysOfLettersAndNumbers) {
    struct Case {
        const char* input;
        KeyForm form;
        const char* expected;
    } cases[] = {
        {"The Beatles", KeyForm::artist, "beatles"},
        {"Beatles", KeyForm::artist, "beatles"},
        {"The Beatles", KeyForm::title, "thebeatles"},
        {"Simon & Garfunkel", KeyForm::artist, "simonandgarfunkel"},
        {"Simon and Garfunkel", KeyForm::artist, "simonandgarfunkel"},
        {"Perché  Sì!", KeyForm::title, "perchesi"},
        {"Ñandú (live)", KeyForm::title, "ñandu"},
        {"AC/DC", KeyForm::artist, "acdc"},
        {"Song 2 feat. X", KeyForm::title, "song2"},
    };
    for (const auto& c : cases) EXPECT_EQ(matchKey(c.input, c.form), c.expected) << c.input;
}

TEST(CoverSearchMatchingTest, CreditKeysCoverWholeCreditNamesAndCanonicalNames) {
    // The names joined by their phrases give "jayandtheband", where "The" stays because it does
    // not lead. The entries alone give "jay" and "band", and the artist's own name adds "jaysean".
    // The last two entries have the wrong type and are passed over.
    json credit = json::parse(R"([
        {"name": "Jay", "joinphrase": " & ", "artist": {"name": "Jay Sean"}},
        {"name": "The Band", "joinphrase": ""},
        "not an object",
        {"name": 7}
    ])");
    auto keys = creditKeys(&credit);
    EXPECT_EQ(keys, (std::set<std::string>{"jayandtheband", "jay", "jaysean", "band"}));
    EXPECT_TRUE(creditKeys(nullptr).empty());
}

TEST(CoverSearchMatchingTest, EscapesAndStripsPhrases) {
    // Quotes would end the quoted phrase in a query, so each becomes a blank. The outer blanks are
    // then trimmed, but the double one inside stays.
    EXPECT_EQ(escapePhrase(R"( Say "Hi" )"), "Say  Hi");
    // Here runs of punctuation and blanks shrink to a single blank, and the apostrophe splits
    // "Don't" in two.
    EXPECT_EQ(stripPunctuation("Don't  stop -- me, now!"), "Don t stop me now");
}

TEST(CoverSearchMatchingTest, QueryChainTriesExactCleanedAndLooseTitles) {
    const std::string tail = " AND NOT comment:live AND status:official AND primarytype:(album OR single OR ep)";
    auto chain = buildQueryChain(std::string("Led Zeppelin"), "Song (Remastered 2011)");
    // Four queries for each spelling of the artist: exact title, cleaned title, loose words, then
    // the exact title with only the live filter. The second spelling has its blanks removed, which
    // makes 2 x 4 = 8. The order is part of the result, running from narrow to wide within a
    // spelling.
    std::vector<std::string> expected = {
        R"q(artist:"Led Zeppelin" AND recording:"Song (Remastered 2011)")q" + tail,
        R"q(artist:"Led Zeppelin" AND recording:"Song")q" + tail,
        R"q(artist:"Led Zeppelin" AND recording:(Song))q" + tail,
        R"q(artist:"Led Zeppelin" AND recording:"Song (Remastered 2011)" AND NOT comment:live)q",
        R"q(artist:"LedZeppelin" AND recording:"Song (Remastered 2011)")q" + tail,
        R"q(artist:"LedZeppelin" AND recording:"Song")q" + tail,
        R"q(artist:"LedZeppelin" AND recording:(Song))q" + tail,
        R"q(artist:"LedZeppelin" AND recording:"Song (Remastered 2011)" AND NOT comment:live)q",
    };
    EXPECT_EQ(chain, expected);

    // No parentheses: no cleaned-title query; a one-word artist gives one phrase.
    auto plain = buildQueryChain(std::string("Adele"), "Hello");
    // "Hello" is already clean and "Adele" has no blank to remove, which leaves 1 x 3 queries,
    // with the loose one at index 1.
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[1], R"q(artist:"Adele" AND recording:(Hello))q" + tail);

    // Without an artist, or with a blank one, no query is built at all.
    EXPECT_TRUE(buildQueryChain(std::nullopt, "Hello").empty());
    EXPECT_TRUE(buildQueryChain(std::string("  "), "Hello").empty());
}

// Builds one release of the title "Song". An empty date leaves the key out, as for a release whose
// date is unknown.
json release(const std::string& id, const std::string& group, const std::string& type, const std::string& date,
             const std::string& status = "Official", const std::string& format = "CD") {
    // The array is spelled out because nlohmann reads nested braces that start with a string as an
    // object.
    json r = {{"id", id}, {"title", "Song"}, {"status", status}, {"media", json::array({{{"format", format}}})},
              {"release-group", {{"id", group}, {"title", "Song"}, {"primary-type", type}}}};
    if (!date.empty()) r["date"] = date;
    return r;
}

std::vector<std::string> idsOf(const std::vector<json>& releases) {
    std::vector<std::string> ids;
    for (const auto& r : releases) ids.push_back(r.value("id", ""));
    return ids;
}

// Groups are ordered first: albums before the single although that is older, and the other type
// last in spite of 1980. Of the two album groups, the one with dates in the 1990s precedes the one
// from 2001. Inside a group an official status counts before the medium and the medium before the
// date, so the 1999 "cd" beats the 1995 vinyl, and the bootleg comes last although it is the
// oldest. "undated" follows "cd" for want of a date.
TEST(CoverSearchMatchingTest, RanksAlbumsFirstThenEarliestGroupsAndOfficialMedia) {
    std::vector<json> releases = {
        release("single", "g-single", "Single", "1990"),
        release("album-late", "g-album-late", "Album", "2001"),
        release("vinyl", "g-album", "Album", "1995", "Official", "12\" Vinyl"),
        release("bootleg-cd", "g-album", "Album", "1994", "Bootleg", "CD"),
        release("undated", "g-album", "Album", ""),
        release("cd", "g-album", "Album", "1999", "Official", "Digital Media"),
        release("other-type", "g-other", "Broadcast", "1980"),
    };
    EXPECT_EQ(idsOf(rankByReleaseGroup(releases)),
              (std::vector<std::string>{"cd", "undated", "vinyl", "bootleg-cd", "album-late", "single", "other-type"}));
}

std::string response(const json& recordings) {
    return json{{"recordings", recordings}}.dump();
}

// Builds one recording with a single credited artist. A length of 0 means unknown and leaves the
// key out.
json recording(const std::string& title, const std::string& artist, json releases, long long length = 0) {
    json r = {{"title", title}, {"artist-credit", json::array({{{"name", artist}}})}, {"releases", std::move(releases)}};
    if (length > 0) r["length"] = length;
    return r;
}

TEST(CoverSearchMatchingTest, KeepsCleanReleasesOfMatchingRecordings) {
    // Each of the releases that follow fails for one reason of its own: a live title, a
    // compilation as secondary type, a different artist on the release itself, a status other than
    // official, and a remix title.
    json live = release("live-album", "g2", "Album", "2000");
    live["title"] = "Live at Wembley";
    json compilation = release("best-of", "g3", "Album", "2005");
    compilation["release-group"]["secondary-types"] = json::array({"Compilation"});
    json otherArtist = release("other-artist", "g4", "Album", "2006");
    otherArtist["artist-credit"] = json::array({{{"name", "Somebody"}}});
    json promo = release("promo", "g5", "Single", "2007", "Promotion");
    json remix = release("remix", "g6", "Single", "2010");
    remix["title"] = "Song (Club Remix)";

    std::string text = response(json::array({
        recording("Song", "The Band", json::array({release("studio", "g1", "Album", "1999"), live, compilation,
                                                   otherArtist, promo}),
                  215500),
        recording("Song (Remix)", "The Band", json::array({remix}), 999000),
        recording("Other Song", "The Band", json::array({release("studio", "g1", "Album", "1999")})),
    }));
    std::vector<long long> lengths;
    // Only "studio" passes, and only the length of its recording is collected. The 999000 of the
    // remix recording is left out, as that recording yields no accepted release.
    auto strict = extractAndFilterReleases(text, "Song", std::string("Band"), &lengths);
    EXPECT_EQ(idsOf(strict), (std::vector<std::string>{"studio"}));
    EXPECT_EQ(lengths, (std::vector<long long>{215500}));

    // The wider filter lets the rejected releases through in the order of the answer. "studio" is
    // listed once although two recordings carry it.
    auto all = extractAndFilterReleases(text, "Song", std::string("Band"), nullptr, ReleaseFilter::withOthers);
    EXPECT_EQ(idsOf(all),
              (std::vector<std::string>{"studio", "live-album", "best-of", "other-artist", "promo", "remix"}));
}

TEST(CoverSearchMatchingTest, WordsOfTheSearchedTitleAreNotDirty) {
    json liveTitled = release("r1", "g1", "Album", "1994");
    liveTitled["title"] = "Live Forever";
    std::string text = response(json::array({recording("Live Forever", "Oasis", json::array({liveTitled}))}));
    EXPECT_EQ(idsOf(extractAndFilterReleases(text, "Live Forever", std::string("Oasis"))),
              (std::vector<std::string>{"r1"}));

    // The very same release is dropped when the search is for "Forever": "Live" is then an extra
    // word, not a part of the wanted title.
    std::string other = response(json::array({recording("Forever", "Oasis", json::array({liveTitled}))}));
    EXPECT_TRUE(extractAndFilterReleases(other, "Forever", std::string("Oasis")).empty());
}

TEST(CoverSearchMatchingTest, GenericArtistsMatchNothing) {
    std::string text =
        response(json::array({recording("Greensleeves", "Traditional", json::array({release("r1", "g1", "Album", "")}))}));
    // The artist text is equal on both sides, yet the strict filter refuses it, since a name like
    // "Traditional" says nothing about who recorded the song. The wider filter still offers the
    // release.
    EXPECT_TRUE(extractAndFilterReleases(text, "Greensleeves", std::string("Traditional")).empty());
    EXPECT_EQ(idsOf(extractAndFilterReleases(text, "Greensleeves", std::string("Traditional"), nullptr,
                                             ReleaseFilter::withOthers)),
              (std::vector<std::string>{"r1"}));
}

TEST(CoverSearchMatchingTest, LeadingTheMatchesEitherWay) {
    std::string text = response(json::array({recording("Song", "Beatles", json::array({release("r1", "g1", "Album", "")}))}));
    EXPECT_EQ(extractAndFilterReleases(text, "Song", std::string("The Beatles")).size(), 1u);
    std::string withThe =
        response(json::array({recording("Song", "The Beatles", json::array({release("r1", "g1", "Album", "")}))}));
    EXPECT_EQ(extractAndFilterReleases(withThe, "Song", std::string("Beatles")).size(), 1u);
}

TEST(CoverSearchMatchingTest, FirstOccurrenceOfAReleaseWins) {
    // Both recordings carry the release id "shared". The first one is marked as karaoke and
    // rejected, and this settles the id: the later recording neither brings the release back nor
    // adds its length of 200000.
    json karaoke = recording("Song", "Band", json::array({release("shared", "g1", "Album", "")}));
    karaoke["disambiguation"] = "karaoke version";
    std::string text = response(json::array({
        karaoke,
        recording("Song", "Band", json::array({release("shared", "g1", "Album", "")}), 200000),
    }));
    std::vector<long long> lengths;
    EXPECT_TRUE(extractAndFilterReleases(text, "Song", std::string("Band"), &lengths).empty());
    EXPECT_TRUE(lengths.empty());
}

TEST(CoverSearchMatchingTest, BadResponsesGiveNoReleases) {
    // The first four are broken at the top level: no JSON, an array, no recordings, recordings of
    // the wrong type. The others have a single wrong type further down, in media, title or status.
    const char* cases[] = {
        "not json",
        "[]",
        R"({"other": 1})",
        R"({"recordings": "x"})",
        R"({"recordings": [{"title": "Song", "artist-credit": [{"name": "Band"}], "releases": [{"id": "r", "media": ["CD"]}]}]})",
        R"({"recordings": [{"title": 5, "artist-credit": [{"name": "Band"}], "releases": [{"id": "r"}]}]})",
        R"({"recordings": [{"title": "Song", "artist-credit": [{"name": "Band"}], "releases": [{"id": "r", "status": 3}]}]})",
    };
    for (const char* text : cases) {
        // Uses the wider filter, so an empty result comes from the broken data and not from the
        // strict rules. An exception would fail the test as well.
        EXPECT_TRUE(extractAndFilterReleases(text, "Song", std::string("Band"), nullptr, ReleaseFilter::withOthers).empty())
            << text;
    }
}

}  // namespace
}  // namespace bramet::cover
