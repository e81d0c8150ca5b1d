/*
 * Follows text of the Accordi e Spartiti site from raw bytes to a song. The link finder, the
 * parser and the page decoder are plain functions over strings, so the tests feed them fixture
 * pages or small inline HTML and need no network. The general link finder is held to the same
 * table as the one for this site. Decoding comes before parsing, and the last test runs the two in
 * that order on a Latin-1 page.
 */
#include "features/ug_import/domain/parsers/accordi_spartiti_parser.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/utils/accordi_spartiti_link.hpp"
#include "features/ug_import/domain/utils/site_page_text.hpp"
#include "features/ug_import/domain/utils/song_site_link.hpp"

#include <gtest/gtest.h>

#include "support/test_paths.hpp"

namespace bramet {
namespace {

// A missing fixture is reported by name but does not stop the test, since EXPECT does not return;
// the caller goes on with an empty page.
std::string page(const std::string& name) {
    const auto bytes = test::readFile(test::sourceDir() / "tests/fixtures/song_sites/accordi_e_spartiti" / name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

TEST(AccordiSpartitiLink, FindsTheCanonicalLinkOfTheFirstChordPage) {
    struct Case { const char* text; std::optional<std::string> link; };
    // The one form that the accepted spellings reduce to: https, the www host, three segments
    // after /accordi/ and a closing slash. Query, fragment and further segments are cut, so
    // .../brano/extra/more/ ends after brano.
    const std::string canonical = "https://www.accordiespartiti.it/accordi/italiani/artista/brano/";
    const Case cases[] = {
        {"https://www.accordiespartiti.it/accordi/italiani/artista/brano/", canonical},
        {"guarda http://accordiespartiti.it/accordi/italiani/artista/brano qui", canonical},
        {"https://www.accordiespartiti.it/accordi/italiani/artista/brano/?s=1#top", canonical},
        {"https://WWW.AccordiESpartiti.it/accordi/italiani/artista/brano/extra/more/", canonical},
        {"https://m.accordiespartiti.it/accordi/italiani/artista/brano/", std::nullopt},  // only www or none
        {"https://www.accordiespartiti.it/accordi/italiani/artista/", std::nullopt},      // two segments
        {"https://www.accordiespartiti.it/spartiti/italiani/artista/brano/", std::nullopt},
        {"https://www.notaccordiespartiti.it/accordi/a/b/c/", std::nullopt},
        {"/accordi/italiani/artista/brano/", std::nullopt},  // relative: not a link
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccordiSpartitiLink::find(c.text), c.link) << c.text;
        // The general finder has to agree on the refusals too: a text this site rejects must not
        // be claimed by the rule of another site.
        EXPECT_EQ(SongSiteLink::find(c.text), c.link) << c.text;
    }
}

TEST(AccordiSpartitiParser, SearchPageGivesOneHitPerLinkWithTitleAndArtist) {
    const auto results = AccordiSpartitiParser::parseSearchResults(page("search_vita.html"));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].title, "La vita nuova");
    EXPECT_EQ(results[0].artistName, "Lucio Mare");
    EXPECT_EQ(results[0].tabUrl, "https://www.accordiespartiti.it/accordi/italiani/lucio-mare/la-vita-nuova/");
    EXPECT_EQ(results[0].type, "Chords");
    EXPECT_FALSE(results[0].version);
    EXPECT_FALSE(results[0].rating);
    // Whitespace runs collapse; the artist's span is not part of the title; the
    // http form with a query becomes the canonical link.
    EXPECT_EQ(results[1].title, "Vita di paese");
    EXPECT_EQ(results[1].artistName, "Banda del Porto");
    EXPECT_EQ(results[1].tabUrl, "https://www.accordiespartiti.it/accordi/italiani/banda-del-porto/vita-di-paese/");
    // The repeated link, the relative one and the one without a title are skipped.
    EXPECT_EQ(results[2].title, "Una vita in montagna");
    EXPECT_NE(results[0].id, results[1].id);
    // Parsing the same page again must give the same id, so an id cannot come from a counter or a
    // random source.
    EXPECT_EQ(results[0].id, AccordiSpartitiParser::parseSearchResults(page("search_vita.html"))[0].id);
}

TEST(AccordiSpartitiParser, PagesOfOtherShapesGiveNoHits) {
    EXPECT_TRUE(AccordiSpartitiParser::parseSearchResults(page("search_empty.html")).empty());
    EXPECT_TRUE(AccordiSpartitiParser::parseSearchResults("").empty());
    // Markup that breaks off inside an open anchor is still read, and simply yields nothing. A
    // search page of an unknown shape is therefore an empty result, whereas a song page without
    // text throws.
    EXPECT_TRUE(AccordiSpartitiParser::parseSearchResults("<ul class=risultati><li><a href='x'>").empty());
}

TEST(AccordiSpartitiParser, SongPageKeepsOnlyTheChordBlocksAsChordPro) {
    const auto song = AccordiSpartitiParser::parse(page("song_la_vita_nuova.html"));
    EXPECT_EQ(song.title, "La vita nuova");  // own text nodes only, joined with nothing
    EXPECT_EQ(song.artist, "Lucio Mare");
    EXPECT_TRUE(song.hasChords);
    // Chords stand inline right before the text they belong to, one blank line parts the blocks,
    // and the last line shows that a chord with no lyric under it is kept.
    EXPECT_EQ(song.content,
              "[G]Sotto il cielo di [D]sera\n"
              "[Em]canto la vita [C]nuova\n"
              "\n"
              "[C]e il mare [G]mi porta\n"
              "[D]");
    // The word is searched without its accented last letter, so the check holds however that
    // letter is encoded.
    EXPECT_EQ(song.content.find("pubblicit"), std::string::npos);
}

TEST(AccordiSpartitiParser, TitleAndArtistFallBackToThePageTitle) {
    struct Case { const char* title; const char* expectedTitle; const char* expectedArtist; };
    // The word "accordi" in any case ends the title, "per Chitarra" after it is optional, and the
    // artist follows " - ". Without that pattern the whole text is the title and the artist stays
    // empty.
    const Case cases[] = {
        {"Mare Calmo Accordi per Chitarra - Nome Artista", "Mare Calmo", "Nome Artista"},
        {"mare calmo accordi - Nome", "mare calmo", "Nome"},
        {"Solo un titolo qualunque", "Solo un titolo qualunque", ""},
    };
    for (const auto& c : cases) {
        // The body has no heading, which forces the fallback, but it needs the pre block, because
        // a page without song text throws before there is a title to compare.
        const std::string html = std::string("<html><head><title>") + c.title +
                                 "</title></head><body><pre>Am\nciao</pre></body></html>";
        const auto song = AccordiSpartitiParser::parse(html);
        EXPECT_EQ(song.title, c.expectedTitle) << c.title;
        EXPECT_EQ(song.artist, c.expectedArtist) << c.title;
    }
}

TEST(AccordiSpartitiParser, LyricsWithoutChordsPassUnchanged) {
    const auto song = AccordiSpartitiParser::parse(page("song_solo_testo.html"));
    EXPECT_FALSE(song.hasChords);
    // With no chord line to merge, the text keeps its line break and gets no brackets or
    // directives.
    EXPECT_EQ(song.content, "Sulle cime innevate\ncanta il coro alpino");
    EXPECT_EQ(song.title, "Una vita in montagna");
    EXPECT_EQ(song.artist, "Coro Alpino");
}

TEST(AccordiSpartitiParser, PageWithoutSongTextIsAFormatError) {
    // The second page has a pre block holding only spaces, line breaks and a no-break space. All
    // of that counts as blank, so it fails with the same message as a page with no block or no
    // content.
    for (const std::string html : {page("song_no_text.html"), std::string("<pre> \n\u00a0 \n</pre>"), std::string()}) {
        try {
            AccordiSpartitiParser::parse(html);
            ADD_FAILURE() << "no error for: " << html.substr(0, 40);
        } catch (const SitePageFormatError& e) {
            EXPECT_STREQ(e.what(), "Accordi e Spartiti: nessun brano");
        }
    }
}

TEST(SitePageText, DeclaredCharsetIsHonouredAndUndeclaredBytesReplaced) {
    const std::string latin1 = page("song_latin1.html");
    // No content type is passed, so the charset has to come from the page itself.
    const std::string decoded = decodeSitePage(latin1, std::nullopt);  // from the page's <meta>
    EXPECT_NE(decoded.find("Perché la città dorme"), std::string::npos);
    // Byte E9 is é in Latin-1, and the charset of the header decides how it is read.
    EXPECT_EQ(decodeSitePage("caf\xe9", std::string("text/html; charset=ISO-8859-1")), "café");
    // Without a charset the bytes are taken as UTF-8, where a lone E9 is an unfinished sequence
    // and becomes the replacement character. An unknown charset name ends the same way instead of
    // failing.
    EXPECT_EQ(decodeSitePage("caf\xe9", std::string("text/html")), "caf\uFFFD");
    EXPECT_EQ(decodeSitePage("caf\xc3\xa9", std::string("text/html; charset=utf-8")), "café");
    EXPECT_EQ(decodeSitePage("caf\xe9", std::string("text/html; charset=no-such-charset")), "caf\uFFFD");
    // The parser takes text that is already decoded, so the accents in title and artist depend on
    // the step before it.
    const auto song = AccordiSpartitiParser::parse(decoded);
    EXPECT_EQ(song.title, "Città");
    EXPECT_EQ(song.artist, "Niccolò");
}

}  // namespace
}  // namespace bramet
