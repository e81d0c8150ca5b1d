/*
 * Checks Worship Together support without a network: finding a song link in free text and turning
 * a song page into ChordPro-like text with its details. The link tests give each text to the
 * site's own finder and to the general one and compare the answers. The parser tests pass a
 * fixture or a small built page to one parse call and compare the fields of the song it returns.
 * The tests share no state, so they can run in any order.
 */
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/worship_together_parser.hpp"
#include "features/ug_import/domain/utils/song_site_link.hpp"
#include "features/ug_import/domain/utils/worship_together_link.hpp"

#include <gtest/gtest.h>

#include "support/test_paths.hpp"

namespace bramet {
namespace {

// A fixture that cannot be read is reported by name but does not stop the test: the parser then
// gets an empty page. When this expectation fails, look at it before the ones that follow.
std::string worshipPage(const std::string& name) {
    const auto bytes = test::readFile(test::sourceDir() / "tests/fixtures/song_sites/worship_together" / name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

TEST(WorshipTogetherLink, FindsTheCanonicalLinkOfTheFirstSongLink) {
    struct Case { const char* text; std::optional<std::string> link; };
    // The canonical form has https, the www host in lower case and one closing slash, and drops
    // the query and fragment. The path keeps its own case, as in /Songs/River-Song/, and whatever
    // follows the song's segment is cut, as /extra/more is.
    const Case cases[] = {
        {"see HTTPS://WWW.WorshipTogether.COM/Songs/River-Song?x=1 now",
         "https://www.worshiptogether.com/Songs/River-Song/"},
        {"https://worshiptogether.com/songs/river-song/#chords", "https://www.worshiptogether.com/songs/river-song/"},
        {"http://www.worshiptogether.com/es/canciones/cancion_del_rio",
         "https://www.worshiptogether.com/es/canciones/cancion_del_rio/"},
        {"https://www.worshiptogether.com/pt/cancoes/cancao-do-rio/extra/more",
         "https://www.worshiptogether.com/pt/cancoes/cancao-do-rio/"},
        {"https://www.worshiptogether.com/albums/river-song/", std::nullopt},
        {"https://www.worshiptogether.com/songs/", std::nullopt},
        {"https://m.worshiptogether.com/songs/river-song/", std::nullopt},  // only www or none
        {"https://www.evilworshiptogether.com/songs/river-song/", std::nullopt},
        {"ftp://www.worshiptogether.com/songs/river-song/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // Both finders must agree on each text, the refused ones included, so another site
        // claiming one of them fails here too.
        EXPECT_EQ(WorshipTogetherLink::find(c.text), c.link) << c.text;
        EXPECT_EQ(SongSiteLink::find(c.text), c.link) << c.text;
    }
}

TEST(WorshipTogetherLink, ComesAfterUltimateGuitarAndBeforeAccordiESpartiti) {
    const std::string wt = "https://www.worshiptogether.com/songs/river-song/";
    const std::string ug = "https://tabs.ultimate-guitar.com/tab/band/song-chords-1";
    const std::string as = "https://www.accordiespartiti.it/accordi/italiani/artista/brano/";
    // The order of the sites decides, not the place in the text: the Accordi e Spartiti link
    // stands first here and still loses.
    EXPECT_EQ(SongSiteLink::find(as + " " + wt), wt);
    EXPECT_EQ(SongSiteLink::find(wt + " " + ug), SongSiteLink::find(ug));
}

TEST(WorshipTogetherParser, ChordLinesBecomeInlineChordsWithTheSongsDetails) {
    const WorshipTogetherSong song = WorshipTogetherParser::parse(worshipPage("song_river_song.html"));
    EXPECT_EQ(song.title, "River Song");
    EXPECT_EQ(song.artist, "Sam Lowell");
    EXPECT_EQ(song.key, std::optional<std::string>("G"));
    EXPECT_EQ(song.bpm, std::optional<int>(72));
    EXPECT_TRUE(song.hasChords);
    // Splits the content at its newlines. The last line is added after the loop because no newline
    // ends it; a trailing newline in the content would give a tenth, empty entry.
    const auto lines = [&] {
        std::vector<std::string> out;
        std::string line;
        for (char c : song.content) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        out.push_back(line);
        return out;
    }();
    // This has to stop the test on a wrong count, as the checks below index up to 8.
    ASSERT_EQ(lines.size(), 9u) << song.content;
    EXPECT_EQ(lines[0], "{c: Verse 1}");  // a section name opening the song: no blank line before it
    EXPECT_EQ(lines[1], "[G]Morning [D]light on the water");
    // Chords with no words under them: a chord line, G\B read as G/B.
    EXPECT_EQ(lines[2], "[Em7] [G/B]");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "{c: Chorus 2}");
    EXPECT_EQ(lines[5], "[C]Carry me [G]home");
    EXPECT_EQ(lines[6], "");  // the empty chord line and the comment's own blank line make one
    EXPECT_EQ(lines[7], "{c: Repeat Chorus}");
    // In ChordPro a bracket that starts with a star is an annotation, so Tag is shown above the
    // line without being taken for a chord.
    EXPECT_EQ(lines[8], "[G] [* Tag]");
    // The lyrics block is only read on pages without chord lines.
    EXPECT_EQ(song.content.find("only for pages"), std::string::npos);
}

TEST(WorshipTogetherParser, APageWithoutChordLinesGivesItsLyricsParagraphs) {
    const WorshipTogetherSong song = WorshipTogetherParser::parse(worshipPage("song_lyrics_only.html"));
    // Here a blank line stands between all blocks, comments included. In a page with chord lines
    // the words follow their section name directly.
    EXPECT_EQ(song.content,
              "{c: Chorus}\n\nQuiet water\nleads me on\n\n{c: repeat twice}\n\nStill the water");
    // No headline and no leader: both from the page title, split at its last dash.
    EXPECT_EQ(song.title, "Quiet Water \u2013 Still");
    EXPECT_EQ(song.artist, "Dana Brooks");
    EXPECT_EQ(song.key, std::optional<std::string>("Bb"));
    EXPECT_EQ(song.bpm, std::nullopt);
    EXPECT_FALSE(song.hasChords);  // a blank chord note is no chord
}

TEST(WorshipTogetherParser, SmallPagesShowEachRule) {
    struct Case {
        const char* name;
        std::string body;
        std::string content;
        std::string title;
        std::string artist;
        std::optional<int> bpm;
    };
    // These two build the markup the parser looks for: a div for a line, holding segments that
    // pair a chord with its words. With an empty chord, seg("", "Hi") must come out as plain Hi.
    const auto line = [](const std::string& segments) { return "<div class='chord-pro-line'>" + segments + "</div>"; };
    const auto seg = [](const std::string& chord, const std::string& lyric) {
        return "<span class='chord-pro-segment'><span class='chord-pro-note'>" + chord +
               "</span><span class='chord-pro-lyric'>" + lyric + "</span></span>";
    };
    // In "A - B — Cara" the last dash of either kind splits, so the title keeps its own hyphen. In
    // the tempo case the first BPM value does not fit an int and is passed over, then the second
    // label gives 120 from "at 120". The repeat line gets a blank line before it but none after.
    const Case cases[] = {
        {"title element only", "<title>River Song - Sam Lowell | Worship Together</title>" + line(seg("G", "Hi")),
         "[G]Hi", "River Song", "Sam Lowell", std::nullopt},
        {"an em dash splits the title too",
         "<title>A - B \u2014 Cara</title><span>BPM:</span><b>x</b>" + line(seg("", "Hi")), "Hi", "A - B", "Cara",
         std::nullopt},
        {"an empty leader falls back to the title",
         "<title>Song - Band</title><meta property='cludo:worshipLeader' content=' '>" + line(seg("", "Hi")), "Hi",
         "Song", "Band", std::nullopt},
        {"a tempo too long to be one is none",
         "<span>BPM:</span><span>99999999999999</span><span> BPM: </span><em>at 120</em>" + line(seg("", "Hi")), "Hi",
         "", "", std::optional<int>(120)},
        {"a repeat mid-song gets its blank line",
         line(seg("G", "One")) + line(seg("", "repeat x2")) + line(seg("", "Two")), "[G]One\n\n{c: repeat x2}\nTwo",
         "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // The title and meta tags of the cases end up in the body, not the head, and must be found
        // there all the same.
        const auto song = WorshipTogetherParser::parse("<html><head></head><body>" + c.body + "</body></html>");
        EXPECT_EQ(song.content, c.content) << c.name;
        EXPECT_EQ(song.title, c.title) << c.name;
        EXPECT_EQ(song.artist, c.artist) << c.name;
        EXPECT_EQ(song.bpm, c.bpm) << c.name;
    }
}

TEST(WorshipTogetherParser, APageWithNeitherChordsNorTextIsAFormatError) {
    // Three ways to have no song: a saved page, valid markup with an unrelated paragraph, and
    // bytes that are not valid UTF-8.
    for (const std::string html : {worshipPage("song_empty.html"), std::string("<html><body><p>hello</p></body></html>"),
                                   std::string("\x01\xff garbage <<<")}) {
        try {
            WorshipTogetherParser::parse(html);
            // Reached when parse returns normally. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << html;
        } catch (const SitePageFormatError& e) {
            EXPECT_STREQ(e.what(), "WorshipTogether: né accordi né testo");
        }
    }
}

}  // namespace
}  // namespace bramet
