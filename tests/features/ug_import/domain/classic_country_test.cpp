/*
 * Tests the three parts behind the classic country import: an index of song pages that is searched
 * locally, the link rules, and the parser for song pages. The index is filled entry by entry or
 * from a tab-separated text, can be laid over another index, and writes itself back in a fixed
 * order. The parser picks one block of the page as the song, takes heading and credits off it and
 * merges the chord lines into the lyrics. Small builders produce blocks of a chosen length,
 * because the choice between blocks depends on length and chords.
 */
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/classic_country_parser.hpp"
#include "features/ug_import/domain/utils/classic_country_index.hpp"
#include "features/ug_import/domain/utils/classic_country_link.hpp"
#include "features/ug_import/domain/utils/song_site_link.hpp"

#include <gtest/gtest.h>

#include "core/text/text.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Names the missing file in the test output, then continues with an empty page.
std::string classicCountryPage(const std::string& name) {
    const auto bytes = test::readFile(test::sourceDir() / "tests/fixtures/song_sites/classic_country" / name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

// Keeps the order of the entries, so comparing the titles checks the ranking and not just which
// entries were found.
std::vector<std::string> titles(const std::vector<ClassicCountryEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.title);
    return out;
}

// `count` lines of a song: a chord line over each lyric line when `chords`.
std::string verses(int count, bool chords) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        // Even lines are chords and odd ones lyrics, so verses(6, true) gives three pairs. Without
        // chords every one of the lines is a lyric, and the total is the same either way.
        if (chords && i % 2 == 0) {
            out += "G        C\n";
        } else {
            out += "line " + std::to_string(i) + " of the song\n";
        }
    }
    return out;
}

// Builds a song as a paragraph under a large title, with line breaks written as br tags instead of
// a pre block.
std::string bigTitleBlock(const std::string& title, const std::string& text) {
    std::string html = "<p><big><big>" + title + "</big></big><br>\n";
    // The list has the text as its single element, so the whole text is added once.
    for (const auto& line : std::vector<std::string>{text}) html += line;
    std::string out;
    for (char c : html) {
        // Each line feed gets a br in front of it. The title line already ends in one, so it has
        // two and a blank line follows the title.
        if (c == '\n') {
            out += "<br>\n";
        } else {
            out += c;
        }
    }
    return out + "</p><!-- start: SSI footer -->";
}

TEST(ClassicCountryIndex, Normalizes) {
    // Apostrophes of all the shown shapes vanish without a gap, so "Bob's" is one word. Any other
    // run of marks and spaces becomes a single space, and the ends are trimmed. A letter with no
    // plain form counts as a mark, which is why ø splits its word.
    const std::pair<const char*, const char*> cases[] = {
        {"Bob's Rockin' Chair", "bobs rockin chair"},
        {"Crème Brûlée", "creme brulee"},
        {"  ÉLAN – Ça   Va!  ", "elan ca va"},
        {"Rock’n‘roll `Em", "rocknroll em"},
        {"Smørrebrød", "sm rrebr d"},  // only the 22 letters become plain
        {"", ""},
    };
    for (const auto& [text, form] : cases) EXPECT_EQ(ClassicCountryIndex::normalize(text), form) << text;
}

TEST(ClassicCountryIndex, SearchRanksAndKeepsFifty) {
    ClassicCountryIndex index;
    // The entries go in out of order, so the expected order has to come from the ranking.
    index.add({"spring", "Spring Rain", "Ann"});
    index.add({"road", "Ring Road", "Bo"});
    index.add({"ring", "Ring", "Cy"});
    index.add({"bell", "Bells", "The Ring Ensemble"});
    index.add({"far", "Road Far", "Ring"});
    // The exact title comes first, then the title beginning with the query. The other three follow
    // in title order, whether the word was found in the artist or inside "Spring".
    EXPECT_EQ(titles(index.search("ring")), (std::vector<std::string>{"Ring", "Ring Road", "Bells", "Road Far", "Spring Rain"}));
    // Every word, in any order: the whole query nowhere is the last rank.
    EXPECT_EQ(titles(index.search("road ring")), (std::vector<std::string>{"Ring Road", "Road Far"}));
    EXPECT_EQ(titles(index.search("ring ensemble")), (std::vector<std::string>{"Bells"}));  // the artist counts
    // The query has only marks and normalizes to nothing, which must give no hits rather than all
    // of them.
    EXPECT_TRUE(index.search(" '!? ").empty());
    // Every word has to be found in the same entry: "Spring Rain" contains rain and ring but not
    // road.
    EXPECT_TRUE(index.search("rain ring road").empty());

    ClassicCountryIndex many;
    // The titles run from Song 100 to Song 179. Three digits throughout make text order equal to
    // number order, so the fifty kept end at Song 149.
    for (int i = 0; i < 80; ++i) many.add({"p" + std::to_string(i), "Song " + std::to_string(100 + i), ""});
    const auto found = many.search("song");
    ASSERT_EQ(found.size(), 50u);
    EXPECT_EQ(found.front().title, "Song 100");  // by title within a rank
    EXPECT_EQ(found.back().title, "Song 149");
}

TEST(ClassicCountryIndex, AnIndexLaidOverAnotherReplacesItsPagesInTheSearch) {
    ClassicCountryIndex base;
    // Page a is in both indexes and must show up once, with the upper artist.
    base.add({"a", "River Song", "Old"});
    base.add({"b", "Mountain", ""});
    ClassicCountryIndex over;
    over.add({"a", "River Song", "New"});
    over.add({"c", "River Deep", ""});
    over.skip("b");  // an entry below: not hidden
    const auto found = ClassicCountryIndex::search(base, over, "river");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].title, "River Deep");
    EXPECT_EQ(found[1].artist, "New");
    // The skip mark for b sits in the upper index only and does not take away the entry of the
    // lower one.
    EXPECT_EQ(ClassicCountryIndex::search(base, over, "mountain").size(), 1u);
}

TEST(ClassicCountryIndex, ReadsItsTextFormat) {
    // A line needs a page and a title to count: no tab, an empty page or an empty title drops it.
    // Fields after the artist are ignored, values are trimmed, and a carriage return at the end
    // does not stick to the artist. A leading ! marks a page as skipped.
    const ClassicCountryIndex index = ClassicCountryIndex::parse(
        "# classic-country-song-lyrics.com: pagina, titolo, artista\n"
        "abc-lyrics\tTitle\n"
        "lone-lyrics\n"
        "\tNo Page\tX\n"
        "no-title\t\tX\n"
        "full\tFull Title\t  Artist \textra\n"
        "!abc-lyrics\n"
        "! gone \n"
        "crlf\tWindows\tEdited\r\n"
        "\n");
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index["abc-lyrics"], (ClassicCountryEntry{"abc-lyrics", "Title", ""}));
    EXPECT_EQ(index["full"], (ClassicCountryEntry{"full", "Full Title", "Artist"}));
    EXPECT_EQ(index["crlf"], (ClassicCountryEntry{"crlf", "Windows", "Edited"}));
    EXPECT_FALSE(index["lone-lyrics"]);
    // The mark comes after the entry in the text and still loses to it.
    EXPECT_FALSE(index.isSkipped("abc-lyrics"));  // an entry is never skipped
    EXPECT_TRUE(index.isSkipped("gone"));
}

TEST(ClassicCountryIndex, WritesSortedAndReadsBack) {
    ClassicCountryIndex index;
    // Tabs and line breaks separate fields and lines in the written form, so inside a value they
    // have to become a space; otherwise reading back would cut the value apart.
    index.add({"b", "Bee\tSong", "Artist\r\nTwo "});
    index.add({"a", "Aa", ""});
    index.skip("c");
    index.skip("b");  // an entry: ignored
    const std::string written = index.format();
    // Entries are sorted by page, not by the order in which they were added, and an empty artist
    // still leaves its tab. The fixed order makes the same content give the same text.
    EXPECT_EQ(written,
              "# classic-country-song-lyrics.com: pagina, titolo, artista\n"
              "a\tAa\t\n"
              "b\tBee Song\tArtist Two\n"
              "!c\n");
    const ClassicCountryIndex again = ClassicCountryIndex::parse(written);
    EXPECT_EQ(again.format(), written);
    EXPECT_EQ(again["b"]->title, "Bee Song");

    // A later entry for a page replaces the earlier in its place and unskips it.
    index.add({"c", "Sea", ""});
    index.add({"b", "Bee", ""});
    // The list of entries keeps the order of insertion, unlike the written form: b stays first
    // although it was replaced later.
    EXPECT_EQ(titles(index.entries()), (std::vector<std::string>{"Bee", "Aa", "Sea"}));
    EXPECT_FALSE(index.isSkipped("c"));
}

TEST(ClassicCountryIndex, PageAddressesAndSitemaps) {
    EXPECT_EQ(ClassicCountryIndex::urlOf("river_road_lyrics_chords"),
              "https://www.classic-country-song-lyrics.com/river_road_lyrics_chords.html");
    // The reverse of urlOf, but more lenient: http and a host without www are accepted. A page is
    // a single name, so an address with a folder in it has none.
    EXPECT_EQ(ClassicCountryIndex::pageOf("http://classic-country-song-lyrics.com/Some-Page_2.html"),
              std::optional<std::string>("Some-Page_2"));
    EXPECT_FALSE(ClassicCountryIndex::pageOf("https://www.classic-country-song-lyrics.com/a/b.html"));
    EXPECT_FALSE(ClassicCountryIndex::pageOf("https://www.example.com/song_lyrics.html"));

    // Two of the seven addresses survive. The others are a page that is no lyrics page, a
    // repetition, two names with path tricks (.. and an escaped slash) and one in a tag written in
    // capitals, which is not read.
    const auto pages = ClassicCountryIndex::sitemapPages(
        "<urlset><url><loc> https://www.classic-country-song-lyrics.com/b_lyrics_chords.html </loc></url>"
        "<url><loc>https://www.classic-country-song-lyrics.com/about.html</loc></url>"
        "<url><loc>https://www.classic-country-song-lyrics.com/A_LYRICS.html</loc></url>"
        "<url><loc>https://www.classic-country-song-lyrics.com/b_lyrics_chords.html</loc></url>"
        "<url><loc>https://www.classic-country-song-lyrics.com/../x_lyrics.html</loc></url>"
        "<url><loc>https://www.classic-country-song-lyrics.com/x%2Fy_lyrics.html</loc></url>"
        "<url><LOC>https://www.classic-country-song-lyrics.com/upper_lyrics.html</LOC></url></urlset>");
    // Order of first appearance, with the capitals of the page name kept.
    EXPECT_EQ(pages, (std::vector<std::string>{"b_lyrics_chords", "A_LYRICS"}));
}

TEST(ClassicCountryIndex, PageTitles) {
    using Read = std::optional<std::pair<std::string, std::string>>;
    // The text is cut at the first bar only, so the artist may contain another. A title needs
    // either the lyrics ending or a bar to be read at all: "Contact | Site" is, "About Us" is not.
    // If nothing is left in front, there is no result.
    const std::pair<const char*, Read> cases[] = {
        {"River Road Lyrics and Chords | Sam Singer | Site", Read{{"River Road", "Sam Singer | Site"}}},
        {"About Us", std::nullopt},
        {"  Blue   Moon Lyrics & Chords ", Read{{"Blue Moon", ""}}},
        {"Old Barn lyrics with chord", Read{{"Old Barn", ""}}},
        {"Old Barn Lyric Chords", Read{{"Old Barn", ""}}},
        {"Lyrics and Chords", std::nullopt},
        {"Contact | Site", Read{{"Contact", "Site"}}},
        {" | Site", std::nullopt},
    };
    for (const auto& [text, read] : cases) EXPECT_EQ(ClassicCountryIndex::parsePageTitle(text), read) << text;
}

TEST(ClassicCountryLink, FindsSongPagesOnly) {
    struct Case { const char* text; std::optional<std::string> link; };
    // The page name must contain the lyrics word in any case, which leaves out about-us. The name
    // is kept as written, while scheme, host and query are brought to the canonical form.
    const Case cases[] = {
        {"see http://classic-country-song-lyrics.com/RIVER_ROAD_LYRICS_CHORDS.html?x=1",
         "https://www.classic-country-song-lyrics.com/RIVER_ROAD_LYRICS_CHORDS.html"},
        {"https://www.classic-country-song-lyrics.com/river-road-lyrics.html",
         "https://www.classic-country-song-lyrics.com/river-road-lyrics.html"},
        {"https://www.classic-country-song-lyrics.com/about-us.html", std::nullopt},
        {"https://www.classic-country-song-lyrics.com/x/river_lyrics.html", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassicCountryLink::find(c.text), c.link) << c.text;
        EXPECT_EQ(SongSiteLink::find(c.text), c.link) << c.text;
    }
}

TEST(ClassicCountryParser, ASongInAPreBlockWithCredits) {
    const ClassicCountrySong song = ClassicCountryParser::parse(classicCountryPage("red_river_valley_lyrics_chords.html"));
    EXPECT_EQ(song.title, "Red River Valley");
    EXPECT_EQ(song.artist, "Prairie Trio");
    EXPECT_TRUE(song.hasChords);
    // The credited names are joined with " & " in one directive, a blank line follows, and then
    // the song starts. Only the beginning is compared.
    EXPECT_EQ(song.content.rfind("{composer: Ann Field & Tom Brook}\n\n[G]From this valley they say you are "
                                 "[D7]going\n",
                                 0),
              0u)
        << song.content;
    // Lines about recordings are neither song text nor credit and have to disappear from the
    // content.
    EXPECT_EQ(song.content.find("Recorded"), std::string::npos);
    EXPECT_FALSE(song.content.ends_with("\n"));
    EXPECT_TRUE(ClassicCountryParser::isSongPage(classicCountryPage("red_river_valley_lyrics_chords.html")));
}

TEST(ClassicCountryParser, ASongUnderTheLargeTitleBeatsAPreWithoutChords) {
    const ClassicCountrySong song = ClassicCountryParser::parse(classicCountryPage("wildwood_flower_lyrics_chords.html"));
    EXPECT_EQ(song.title, "Wildwood Flower");
    EXPECT_EQ(song.artist, "Mountain Sisters");
    // The second chord line begins at the first column too, so its G comes before "and".
    EXPECT_EQ(song.content, "{composer: Clara Vine}\n\n[C]I will twine with my [G]mingles\n[G]and waving black [C]hair")
        << song.content;
}

TEST(ClassicCountryParser, TheBlockChosen) {
    const std::string head = "<html><head><title>Song Lyrics and Chords | Band</title></head><body>";
    // firstLine is the line that identifies the chosen block, or nothing when no block may be
    // chosen.
    struct Case { const char* name; std::string body; std::optional<std::string> firstLine; };
    const Case cases[] = {
        {"a big-title block with chords beats a longer pre without",
         "<pre>Song\n" + verses(10, false) + "</pre>" + bigTitleBlock("Song", verses(30, true)), "Song"},
        {"of two pre blocks with chords the longer",
         "<pre>Short\n" + verses(6, true) + "</pre><pre>Long\n" + verses(12, true) + "</pre>", "Long"},
        {"equal scores keep the first",
         "<pre>First\n" + verses(6, true) + "</pre><pre>Second\n" + verses(6, true) + "</pre>", "First"},
        {"a big-title block of two lines is never chosen",
         bigTitleBlock("Song", "G    C\n"), std::nullopt},
        {"a big-title block without chords is never chosen", bigTitleBlock("Song", verses(8, false)), std::nullopt},
        {"a pre block without chords counts", "<pre>Plain\n" + verses(4, false) + "</pre>", "Plain"},
        {"a big title inside a pre is not a second candidate",
         "<pre>Outer\n" + verses(4, false) + "<big><big>Inner</big></big>\n" + verses(8, true) + "</pre>", "Outer"},
    };
    for (const auto& c : cases) {
        const auto text = ClassicCountryParser::songText(head + c.body + "</body></html>", "Song");
        // Has to stop the test on a mismatch, because the next line reads the expected value
        // whenever a text was found.
        ASSERT_EQ(text.has_value(), c.firstLine.has_value()) << c.name;
        // The block may begin with blank lines, so it is trimmed before the first line is taken.
        if (text) EXPECT_EQ(text::trim(text::split(text::trim(*text), "\n").front()), *c.firstLine) << c.name;
    }
}

TEST(ClassicCountryParser, TheLargeTitleOfTheSongIsPickedAmongSeveral) {
    // The block of the other song is twice as long and comes first, so only the match with the
    // wanted title can select the second one.
    const std::string html = "<html><head><title>Blue Train Lyrics and Chords | Band</title></head><body>" +
                             bigTitleBlock("Other Song", verses(20, true)) +
                             bigTitleBlock("Blue Train", verses(10, true)) + "</body></html>";
    const auto text = ClassicCountryParser::songText(html, "Blue Train");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind("Blue Train\n", 0), 0u) << *text;
}

TEST(ClassicCountryParser, WithoutAPageTitleTheHeadingIsTheTitle) {
    const std::string html = "<html><head><title>Songs of the week</title></head><body><pre>\n\n  Lonesome Pine  \n"
                             "Recorded by Nobody\nWritten by\nG      D\nOn the trail\n</pre></body></html>";
    // "Songs of the week" has neither a lyrics ending nor a bar. The page thus does not count as a
    // song page, yet parse still reads it by taking the first line of the block that is not blank
    // as the title.
    EXPECT_FALSE(ClassicCountryParser::pageTitle(html));
    EXPECT_FALSE(ClassicCountryParser::isSongPage(html));
    const ClassicCountrySong song = ClassicCountryParser::parse(html);
    EXPECT_EQ(song.title, "Lonesome Pine");
    EXPECT_EQ(song.artist, "");
    // "Written by" with nobody after it is passed over, not a credit.
    EXPECT_EQ(song.content, "[G]On the [D]trail");
}

TEST(ClassicCountryParser, PagesWithoutASongAreFormatErrors) {
    // Two different failures. In the second page the block has only two lines that are not blank,
    // too few to be a song, so nothing is chosen. In the third it has three and is chosen, but
    // heading and credits are all it holds, so the song is empty once they are taken off.
    const std::pair<std::string, std::string> cases[] = {
        {"<html><head><title>About Us</title></head><body><p>Hello</p></body></html>",
         "classic-country: nessun brano"},
        {"<html><body><pre>Heading\nWritten by Someone\n\n\n</pre><pre>x</pre></body></html>",
         "classic-country: nessun brano"},
        {"<html><body><pre>Heading\nWritten by Someone\nMusic by Other\n \n</pre></body></html>",
         "classic-country: brano vuoto"},
    };
    for (const auto& [html, message] : cases) {
        try {
            ClassicCountryParser::parse(html);
            ADD_FAILURE() << message;
        } catch (const SitePageFormatError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
}  // namespace bramet
