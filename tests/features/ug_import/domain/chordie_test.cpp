/*
 * Covers the Chordie side of the import: recognising links, reading a search page and turning a
 * song sheet into ChordPro text. Two helpers carry most of the inline cases, one building a
 * minimal page around given sheet lines, the other parsing a page that must fail and returning the
 * kind of failure. The failures matter as much as the songs here, since a removed song, a changed
 * page and an empty sheet each have to be told apart.
 */
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/chordie_parser.hpp"
#include "features/ug_import/domain/utils/chordie_link.hpp"
#include "features/ug_import/domain/utils/song_site_link.hpp"

#include <gtest/gtest.h>

#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Reports a missing fixture by name and goes on with an empty string, which the parser then treats
// like a page of the wrong shape.
std::string chordiePage(const std::string& name) {
    const auto bytes = test::readFile(test::sourceDir() / "tests/fixtures/song_sites/chordie" / name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

// A song page whose sheet holds the given lines.
std::string sheet(const std::string& lines, const std::string& head = "") {
    // The title element is fixed, so without a header the song is "Song" by "Someone". The extra
    // markup goes into the body ahead of the section, which is where a test puts a header of its
    // own.
    return "<html><head><title>Song by Someone · Chords</title></head><body>" + head +
           "<section class=\"song-sheet\">\n" + lines + "\n</section></body></html>";
}

// Returns the kind of failure and, on request, its detail. When nothing is thrown the test is
// marked as failed and the returned kind is just a filler; an exception of another type passes
// through to the caller.
UgImportFailure failureOf(const std::string& html, std::string* detail = nullptr) {
    try {
        ChordieParser::parse(html);
    } catch (const UgImportException& e) {
        // An absent detail clears the string, so a test that reuses one variable over several
        // calls cannot see the text of an earlier one.
        if (detail) *detail = e.detail().value_or("");
        // The parser sees only the page text, so its failures carry no HTTP status.
        EXPECT_FALSE(e.statusCode());
        return e.failure();
    }
    ADD_FAILURE() << "no failure";
    return UgImportFailure::unknown;
}

TEST(ChordieLink, FindsTheCanonicalLinkOfTheFirstSongLink) {
    struct Case { const char* text; std::optional<std::string> link; };
    // Two shapes of path are known. A source-songs link needs a number standing alone, which
    // 123abc is not, and ends in a slash; a chord.pere link keeps its path up to .html, capitals
    // included, and gets no slash. A quotation mark ends the address, so links inside HTML
    // attributes are found as well.
    const Case cases[] = {
        {"https://www.chordie.com/source-songs/123?ref=x", "https://www.chordie.com/source-songs/123/"},
        {"see http://chordie.com/source-songs/77/ now", "https://www.chordie.com/source-songs/77/"},
        {"https://www.chordie.com/source-songs/123", "https://www.chordie.com/source-songs/123/"},
        {"<a href=\"https://chordie.com/source-songs/5\">", "https://www.chordie.com/source-songs/5/"},
        {"https://www.chordie.com/source-songs/123abc", std::nullopt},
        {"https://www.chordie.com/chord.pere/some/song.html?x=1", "https://www.chordie.com/chord.pere/some/song.html"},
        {"HTTPS://WWW.CHORDIE.COM/chord.pere/Some/Song.html#top", "https://www.chordie.com/chord.pere/Some/Song.html"},
        {"https://www.chordie.com/forum/123", std::nullopt},
        {"https://m.chordie.com/source-songs/1/", std::nullopt},
        {"https://www.notchordie.com/source-songs/1/", std::nullopt},
        {"/source-songs/1/", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChordieLink::find(c.text), c.link) << c.text;
        // The general finder is asked the same question, which also shows that no other site's
        // rule takes a link refused here.
        EXPECT_EQ(SongSiteLink::find(c.text), c.link) << c.text;
    }
}

TEST(ChordieParser, SearchPageGivesOneHitPerSongLinkWithTitleAndArtist) {
    const auto results = ChordieParser::parseSearchResults(chordiePage("search_river.html"));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].title, "Shady River");  // no-break space and line feed cleaned
    EXPECT_EQ(results[0].artistName, "The Porch Pickers");
    EXPECT_EQ(results[0].tabUrl, "https://www.chordie.com/source-songs/1001/");
    EXPECT_EQ(results[0].type, "Chords");
    EXPECT_FALSE(results[0].version);
    EXPECT_FALSE(results[0].rating);
    EXPECT_EQ(results[1].title, "Riverbank Blues");
    EXPECT_EQ(results[1].tabUrl, "https://www.chordie.com/chord.pere/www.example.org/riverbank-blues.html");
    // The repeated link, the item without title, without anchor and with a
    // forum link are skipped.
    EXPECT_EQ(results[2].title, "Taken Down River");
    EXPECT_NE(results[0].id, results[1].id);
    // The id depends only on the page's content, as a second reading of the same file gives it
    // again.
    EXPECT_EQ(results[0].id, ChordieParser::parseSearchResults(chordiePage("search_river.html"))[0].id);
}

TEST(ChordieParser, ASearchPageWithOnlyTheCountIsEmptyAndOneWithNeitherHasChanged) {
    // The count is what proves that this is a search page with no hits. Without list and count the
    // page is something else, such as a maintenance notice, and has to fail instead of passing for
    // an empty search.
    EXPECT_TRUE(ChordieParser::parseSearchResults(chordiePage("search_empty.html")).empty());
    try {
        ChordieParser::parseSearchResults("<html><body><p>Maintenance</p></body></html>");
        ADD_FAILURE() << "no failure";
    } catch (const UgImportException& e) {
        EXPECT_EQ(e.failure(), UgImportFailure::structureChanged);
        EXPECT_EQ(e.detail(), std::optional<std::string>("Chordie: la ricerca non ha né lista né conteggio"));
    }
}

TEST(ChordieParser, SheetLinesBecomeChordProWithInlineChordsCommentsAndTabSections) {
    const ChordieSong song = ChordieParser::parse(chordiePage("song_shady_river.html"));
    EXPECT_EQ(song.title, "Shady River");
    EXPECT_EQ(song.artist, "The Porch Pickers");
    EXPECT_TRUE(song.hasChords);
    // Neighbouring tab lines share one section, and the label "Chorus 2" closes it, so the tab
    // after it opens a new one.
    EXPECT_EQ(song.content,
              "{c: Intro}\n"
              "Chorus\n"
              "[G]Down by the [C]shady river\n"
              "\n"
              "where the [D7]willows grow\n"
              "{start_of_tab}\ne|---0---|\nB|---1---|\nG|---2---|\n{end_of_tab}\n"
              "Chorus 2\n"
              "{start_of_tab}\nD|---0---|\n{end_of_tab}");
}

TEST(ChordieParser, ChordSpansAndLines) {
    struct Case { const char* name; std::string lines; std::string content; bool chords; };
    // The flag is set only by a span that really holds a chord; section labels and tablature leave
    // it false. A span that is neither chord nor label is dropped together with its text, as "x2
    // (repeat)" is. A closing brace inside a comment would end the ChordPro directive too early,
    // so it is turned into a round one. Four empty lines between a and b shrink to one, and those
    // at the edges vanish.
    const Case cases[] = {
        {"a chord", R"(<div class="sheet-line"><span class="chord"> Am7 </span>Hey</div>)", "[Am7]Hey", true},
        {"a section label", R"(<div class="sheet-line"><span class="chord">Chorus 2</span></div>)", "Chorus 2", false},
        {"no chord, no label", R"(<div class="sheet-line">Hey <span class="chord">x2 (repeat)</span>you</div>)",
         "Hey you", false},
        {"the misspelt chorus, upper case", R"(<div class="sheet-line"><span class="chord">CBORUS</span></div>)",
         "CHORUS", false},
        {"a comment with a closing brace",
         R"(<div class="sheet-line kind-comment">Verse} x2</div><div class="sheet-line">la</div>)",
         "{c: Verse) x2}\nla", false},
        {"empty lines at the edges and in a row",
         "<div class=\"sheet-line\"></div><div class=\"sheet-line\">a</div>"
         "<div class=\"sheet-line\"></div><div class=\"sheet-line\"></div><div class=\"sheet-line\"></div>"
         "<div class=\"sheet-line\"></div><div class=\"sheet-line\">b</div><div class=\"sheet-line\"></div>",
         "a\n\nb", false},
        {"tab, lyric, tab: two sections",
         R"(<div class="sheet-line kind-tab"><pre>e|-0-|</pre></div><div class="sheet-line">la</div>)"
         R"(<div class="sheet-line kind-tab"><pre>B|-1-|</pre></div>)",
         "{start_of_tab}\ne|-0-|\n{end_of_tab}\nla\n{start_of_tab}\nB|-1-|\n{end_of_tab}", false},
        {"an empty tab line leaves the section open",
         R"(<div class="sheet-line kind-tab"><pre>e|-0-|</pre></div><div class="sheet-line kind-tab"><pre> </pre></div>)"
         R"(<div class="sheet-line kind-tab"><pre>B|-1-|</pre></div>)",
         "{start_of_tab}\ne|-0-|\nB|-1-|\n{end_of_tab}", false},
        {"a tab indented on every line but one is kept as is",
         "<div class=\"sheet-line kind-tab\"><pre>  e|-0-|\nB|-1-|</pre></div>",
         "{start_of_tab}\n  e|-0-|\nB|-1-|\n{end_of_tab}", false},
    };
    for (const auto& c : cases) {
        const ChordieSong song = ChordieParser::parse(sheet(c.lines));
        EXPECT_EQ(song.content, c.content) << c.name;
        EXPECT_EQ(song.hasChords, c.chords) << c.name;
    }
}

TEST(ChordieParser, TitleAndArtistFallBackToTheTitleElement) {
    const ChordieSong song = ChordieParser::parse(chordiePage("song_title_fallback.html"));
    // Both values come from the title element of a page that has no header for them.
    EXPECT_EQ(song.title, "Morning Light");
    EXPECT_EQ(song.artist, "Sam Singer");
    EXPECT_EQ(song.content, "Morning [Am7]light");

    // The header wins where it is there; the title element fills only what is missing.
    const ChordieSong header = ChordieParser::parse(
        sheet("<div class=\"sheet-line\">la</div>", "<h1 class=\"song-reader-label\">Own Title</h1>"));
    EXPECT_EQ(header.title, "Own Title");
    // The page has a header for the title only, so the artist is still taken from "Song by
    // Someone" in the title element. Each of the two falls back on its own.
    EXPECT_EQ(header.artist, "Someone");
    // " by " at the very start is no separator.
    const ChordieSong by = ChordieParser::parse(
        "<html><head><title> by Night | Chords</title></head><body><section class=\"song-sheet\">"
        "<div class=\"sheet-line\">la</div></section></body></html>");
    // The part from the bar on is cut first. What is left begins with "by", so there is no title
    // in front of the separator and the whole text stays the title.
    EXPECT_EQ(by.title, "by Night");
    EXPECT_EQ(by.artist, "");
}

TEST(ChordieParser, PagesWithoutASongFailByKind) {
    std::string detail;
    // The removal notice has to win over the missing sheet, or a song taken down would be reported
    // as a changed page.
    EXPECT_EQ(failureOf(chordiePage("song_removed.html"), &detail), UgImportFailure::songRemoved);
    EXPECT_EQ(detail, "Chordie: brano tolto per copyright");
    EXPECT_EQ(failureOf("<html><body><p>Welcome</p></body></html>", &detail), UgImportFailure::structureChanged);
    EXPECT_EQ(detail, "Chordie: nessun section.song-sheet nella pagina del brano");
    // The section is there, but its only line is blank and the paragraph is no sheet line. The
    // kind is the same as for a missing section, so only the detail tells the two apart.
    EXPECT_EQ(failureOf(sheet("<div class=\"sheet-line\"> </div><p>not a line</p>"), &detail),
              UgImportFailure::structureChanged);
    EXPECT_EQ(detail, "Chordie: brano vuoto");
}

TEST(ChordieParser, RemovedPageNotices) {
    // The notice is looked for in the text as it stands, so bare words do as well as markup, and
    // any one of these phrases is enough.
    EXPECT_TRUE(ChordieParser::isRemovedPage("<p>Song unavailable</p>"));
    EXPECT_TRUE(ChordieParser::isRemovedPage("after a rights complaint"));
    EXPECT_TRUE(ChordieParser::isRemovedPage("the song violates their copyright"));
    EXPECT_FALSE(ChordieParser::isRemovedPage("<p>song unavailable</p>"));  // the site's notice is written so
}

}  // namespace
}  // namespace bramet
