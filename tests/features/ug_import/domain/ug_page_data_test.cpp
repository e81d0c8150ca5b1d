/*
 * Checks how the site's pages are read: search hits, artist pages, song pages and shared
 * playlists, plus the addresses built to fetch them. The cases build their data as a json value,
 * wrap it in the store/page/data envelope, dump it to text and hand that text to the static
 * functions of UgPageData, so no network is used. Missing or odd fields are expected to fall back
 * to defaults or be skipped, while data that cannot be read at all is expected as a
 * SitePageFormatError.
 */
#include "features/ug_import/domain/parsers/ug_page_data.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "features/ug_import/domain/models/ug_import_failure.hpp"

namespace bramet {
namespace {

using nlohmann::json;

// Each parser takes text rather than json, so the envelope is dumped to a string here. The caller
// chooses only what stands under data, which may also be a bare string to imitate a page without
// the expected object.
std::string ugStorePage(json data) { return json{{"store", {{"page", {{"data", std::move(data)}}}}}}.dump(); }

// The address is derived from the id, so id 7 gives "u7" and a test can tell which hit it got
// back.
json pageHit(int id, const char* type, const char* song = "Song") {
    return {{"id", id}, {"type", type}, {"song_name", song}, {"artist_name", "Band"}, {"tab_url", "u" + std::to_string(id)}};
}

TEST(UgPageData, SearchResultsKeepTheFourTypesAndReadEveryField) {
    json full = pageHit(7, "Chords", "Yellow");
    // Given as a number but expected back as the text "2".
    full["version"] = 2;
    full["version_description"] = "easy";
    full["recording"] = {{"is_acoustic", 1}};
    full["rating"] = 4.5;
    full["votes"] = 120;
    // With no "type" key the hit is kept through its typeLabel alone. Its other fields show the
    // defaults: id 0, an empty address and "Sconosciuto" for both title and artist.
    json bare = {{"typeLabel", "Ukulele Chords"}};
    // Seven elements go in and three come out: "Pro" and "Official" are filtered by type, and the
    // text and the number are skipped because they are not objects. The order of the page is kept,
    // so Bass Tabs lands at index 1 and the bare hit at index 2.
    const auto results = UgPageData::parseSearchResults(
        ugStorePage({{"results", {full, pageHit(8, "Pro"), pageHit(9, "Official"), pageHit(10, "Bass Tabs"), bare, "text", 3}}}));
    // ASSERT ends the test on a wrong size, since the indexing below would otherwise read past the
    // end of the vector.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].id, 7);
    EXPECT_EQ(results[0].title, "Yellow");
    EXPECT_EQ(results[0].version, "2");
    EXPECT_EQ(results[0].versionDescription, "easy");
    EXPECT_TRUE(results[0].isAcoustic);
    EXPECT_EQ(results[0].rating, 4.5);
    EXPECT_EQ(results[0].votes, 120);
    EXPECT_EQ(results[0].tabUrl, "u7");
    EXPECT_EQ(results[1].type, "Bass Tabs");
    EXPECT_FALSE(results[1].isAcoustic);
    EXPECT_EQ(results[2].title, "Sconosciuto");
    EXPECT_EQ(results[2].artistName, "Sconosciuto");
    EXPECT_EQ(results[2].id, 0);
    EXPECT_EQ(results[2].tabUrl, "");
    // A "results" value that is not a list counts as no hits, not as an error.
    EXPECT_TRUE(UgPageData::parseSearchResults(ugStorePage({{"results", "none"}})).empty());
}

TEST(UgPageData, UnreadablePagesAreFormatErrors) {
    struct Case { const char* name; std::string text; const char* message; };
    // An element that is not an object is skipped, but an object whose id has the wrong type fails
    // the whole page.
    json textId = pageHit(1, "Chords");
    textId["id"] = "1";
    const Case cases[] = {
        {"notJson", "{\"store\": ", "Errore nel parsing dei risultati: "},
        {"rootList", "[1,2]", "Errore nel parsing dei risultati: Il JSON radice non è un Map"},
        {"idAsText", ugStorePage({{"results", {textId}}}), "Errore nel parsing dei risultati: "},
    };
    for (const auto& c : cases) {
        try {
            UgPageData::parseSearchResults(c.text);
            ADD_FAILURE() << c.name;
        } catch (const SitePageFormatError& e) {
            // rfind with position 0 can match only at the start, so this is a prefix test. What
            // follows the prefix is left open in the cases where the message ends with a colon.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.name << ": " << e.what();
        }
    }
}

TEST(UgPageData, ArtistPageListsTopLatestAndOtherFirstOfEachId) {
    // The lists are read in the order top, latest, other, and the first hit with an id wins: id 2
    // stays "B" and id 1 stays "A". The two hits without an id count as the same one, so a single
    // "Sconosciuto" remains.
    const auto results = UgPageData::parseArtistResults(ugStorePage({
        {"top_tabs", {pageHit(1, "Chords", "A"), pageHit(2, "Tabs", "B")}},
        {"latest_tabs", {pageHit(2, "Tabs", "B again"), pageHit(3, "Chords", "C")}},
        {"other_tabs", {pageHit(1, "Chords", "A again"), {{"type", "Chords"}}, {{"type", "Chords"}}}},
    }));
    std::vector<std::string> titles;
    for (const auto& r : results) titles.push_back(r.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "C", "Sconosciuto"}));
    EXPECT_TRUE(UgPageData::parseArtistResults(ugStorePage("nothing")).empty());
}

TEST(UgPageData, AddressesOfSearchArtistAndSongPages) {
    // The value is trimmed, the curly apostrophe is dropped and the inner blank becomes %20.
    // Without a type filter there is no type parameter.
    EXPECT_EQ(UgPageData::searchUrl(" Don’t Stop ", 1, std::nullopt),
              "https://www.ultimate-guitar.com/search.php?page=1&search_type=title&value=Dont%20Stop");
    // Escaping works on UTF-8 bytes, so the one letter é becomes %C3%A9.
    EXPECT_EQ(UgPageData::searchUrl("Café", 2, std::string("Tab")),
              "https://www.ultimate-guitar.com/search.php?page=2&search_type=title&value=Caf%C3%A9&type=200");

    const std::string search = ugStorePage({{"filters", {{"bands", {{{"name", "Other"}, {"url", "/artist/other"}},
                                                             {{"name", " Guns N' Roses "}, {"url", "/artist/gnr"}}}}}}});
    // Names are compared without regard to case or outer blanks, and the relative url of the match
    // is put behind the www host. Page 1 adds no parameter.
    EXPECT_EQ(UgPageData::artistUrl(search, "guns n' roses", 1, std::nullopt),
              "https://www.ultimate-guitar.com/artist/gnr");
    EXPECT_EQ(UgPageData::artistUrl(search, "Guns N' Roses", 1, std::string("Chords")),
              "https://www.ultimate-guitar.com/artist/gnr?filter=chords");
    EXPECT_EQ(UgPageData::artistUrl(search, "Guns N' Roses", 3, std::string("Bass")),
              "https://www.ultimate-guitar.com/artist/gnr?filter=bass&page=3");
    // Apostrophes do count in the comparison, so this name matches no band and there is no
    // address.
    EXPECT_EQ(UgPageData::artistUrl(search, "Guns N Roses", 1, std::nullopt), std::nullopt);

    struct Case { const char* in; const char* out; };
    // The www and m hosts move to the tabs host and http becomes https; the bare domain and other
    // sites come back unchanged.
    const Case urls[] = {
        {"https://www.ultimate-guitar.com/tab/a/b-123", "https://tabs.ultimate-guitar.com/tab/a/b-123"},
        {"http://m.ultimate-guitar.com/tab/a", "https://tabs.ultimate-guitar.com/tab/a"},
        {"https://ultimate-guitar.com/tab/a", "https://ultimate-guitar.com/tab/a"},
        {"https://example.com/tab/a", "https://example.com/tab/a"},
    };
    for (const auto& c : urls) EXPECT_EQ(UgPageData::normalizeUrl(c.in), c.out);
}

// The details of a song are spread over two branches: names, type and key under tab, the markup
// and the capo under tab_view.
json songPage(const char* type, const char* content) {
    return {{"tab", {{"type", type}, {"song_name", "Yellow"}, {"artist_name", "Coldplay"}, {"tonality_name", "B"},
                     {"username", "jo"}, {"version", 3}}},
            {"tab_view", {{"wiki_tab", {{"content", content}}}, {"meta", {{"capo", 4}}}}}};
}

TEST(UgPageData, SongPageGivesTheMarkupAndItsDetails) {
    const auto song = UgPageData::parseTabContent(ugStorePage(songPage("Chords", "[ch]B[/ch]\nLook")), "https://t/x");
    EXPECT_EQ(song.content, "[ch]B[/ch]\nLook");
    EXPECT_EQ(song.songName, "Yellow");
    EXPECT_EQ(song.artistName, "Coldplay");
    EXPECT_EQ(song.tonalityName, "B");
    EXPECT_EQ(song.type, "Chords");
    EXPECT_EQ(song.pageUrl, "https://t/x");
    EXPECT_EQ(song.capo, 4);
    EXPECT_EQ(song.username, "jo");
    EXPECT_FALSE(song.isChordPro);
}

TEST(UgPageData, ProAndBlankSongPagesFail) {
    // The inner catch checks the type carried by the exception and then rethrows it, because
    // EXPECT_THROW has to see it leave the block.
    EXPECT_THROW(
        {
            try {
                UgPageData::parseTabContent(ugStorePage(songPage("Pro", "x")), "u");
            } catch (const UnsupportedTabTypeException& e) {
                EXPECT_EQ(e.tabType(), "Pro");
                throw;
            }
        },
        UnsupportedTabTypeException);
    try {
        UgPageData::parseTabContent(ugStorePage(songPage("Chords", "  \n ")), "u");
        ADD_FAILURE();
    } catch (const SitePageFormatError& e) {
        // The specific reason is expected behind the same general prefix that other failures of
        // this parser would be reported under.
        EXPECT_STREQ(e.what(),
                     "Errore nel parsing del contenuto della tab: Contenuto della tab vuoto: UG potrebbe aver cambiato "
                     "struttura.");
    }
}

TEST(UgPageData, PlaylistEntriesInEitherShapeReadTheSame) {
    const json entry = {{"song_name", "Yellow"}, {"artist_name", "Coldplay"}, {"type", "Chords"},
                        {"tab_url", "https://tabs.ultimate-guitar.com/tab/1"}, {"tab_access_type", "public"}, {"id", 1}};
    // One shape wraps each entry in a "tab" object beside the songbook, the other lists entries
    // directly inside it. Comparing the whole playlists lets the checks on flat below hold for
    // both; it also shows that the name is trimmed and the stray "skip" ignored.
    const auto nested = UgPageData::parseSharedPlaylist(
        ugStorePage({{"songbook", {{"name", " Sunday "}}}, {"songbookTabs", {{{"tab", entry}}, "skip"}}}));
    const auto flat = UgPageData::parseSharedPlaylist(ugStorePage({{"songbook", {{"name", "Sunday"}, {"tabs", {entry}}}}}));
    EXPECT_EQ(nested, flat);
    EXPECT_EQ(flat.name, "Sunday");
    ASSERT_EQ(flat.entries.size(), 1u);
    EXPECT_EQ(flat.entries[0].tabAccessType, "public");
    EXPECT_EQ(flat.entries[0].tabUrl, "https://tabs.ultimate-guitar.com/tab/1");

    try {
        UgPageData::parseSharedPlaylist(ugStorePage({{"tabs", json::array()}}));
        ADD_FAILURE();
    } catch (const SitePageFormatError& e) {
        EXPECT_STREQ(e.what(), "Nessuna playlist nella pagina");
    }
    // A songbook that is there but has a number for its name is a format error too, not a playlist
    // with a default name.
    EXPECT_THROW(UgPageData::parseSharedPlaylist(ugStorePage({{"songbook", {{"name", 5}}}})), SitePageFormatError);
}

}  // namespace
}  // namespace bramet
