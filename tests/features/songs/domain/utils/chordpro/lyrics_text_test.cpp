/*
 * Checks the reduction of a ChordPro song to plain lyrics with section labels, and the joining of
 * several songs into one setlist text. lyricsText asks a callback for the wording of each label,
 * and the tests pass callbacks that make its input visible. setlistLyricsText takes finished
 * lyrics paired with titles.
 */
#include "features/songs/domain/utils/chordpro/lyrics_text.hpp"

#include <gtest/gtest.h>

#include "core/text/text.hpp"

namespace bramet {
namespace {

// Shows the comment's value in capitals, so the test sees that the label
// comes from the callback; "c: -" stands for a label the app leaves empty.
std::string upperLabel(std::string_view directive) {
    const std::size_t colon = directive.find(':');
    const std::string value = colon == std::string_view::npos ? "" : text::trim(directive.substr(colon + 1));
    // Two blanks rather than an empty string, so the test also shows that a blank label counts as
    // empty.
    if (value == "-") return "  ";
    return text::toUpper(value);
}

TEST(LyricsTextTest, Songs) {
    struct Case {
        const char* name;
        const char* chordPro;
        const char* expected;
    };
    // A label waits until a lyric line follows: a later one replaces it, an empty one does not,
    // and at the end of the song it is dropped. Lines with only chords or tabs leave no gap
    // behind, so "Words" and "More" stay adjacent.
    const Case cases[] = {
        {"labels, lines and gaps", "{c: Chorus}\n[C]Hello [G]world\n\n[Am]Bye", "CHORUS\nHello world\n\nBye"},
        {"the later of two labels wins", "{c: Verse}\n{c: Intro}\nLa la", "INTRO\nLa la"},
        {"an empty label keeps the earlier one", "{c: Verse}\n{c: -}\nLa la", "VERSE\nLa la"},
        {"a label at the end leaves nothing", "La la\n{c: Outro}", "La la"},
        {"a label after lyrics opens a section", "One\n{ci: Bridge}\nTwo", "One\n\nBRIDGE\nTwo"},
        {"chord-only lines and tabs leave nothing", "[G] [C]\nWords\n{sot}\ne|--0--|\n{eot}\n[D]\nMore",
         "Words\nMore"},
        {"blank runs shrink", "  Hello   [C]big \t world  ", "Hello big world"},
        {"gaps collapse into one empty line", "A\n\n\n\nB", "A\n\nB"},
        {"chorus without heading is labelled", "Verse line\n\n{soc}\nChorus line\n{eoc}",
         "Verse line\n\nCHORUS\nChorus line"},
        {"metadata and other directives are ignored", "{title: T}\n{key: G}\n{artist: A}\nLine", "Line"},
        {"no lyrics at all", "{title: T}\n[G] [C]", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lyricsText(c.chordPro, upperLabel), c.expected) << c.name;
    }
}

TEST(LyricsTextTest, LabelCallbackGetsTheWholeDirective) {
    std::vector<std::string> seen;
    lyricsText("{comment_box: Solo }\nLa\n{soc: Refrain}\nLi\n{eoc}", [&](std::string_view d) {
        // Copies the text, because the view may not be valid once the callback returns.
        seen.emplace_back(d);
        return std::string(d);
    });
    // The callback gets the directive without braces but with its inner blanks. A chorus start
    // arrives rewritten as a comment, so one callback handles both.
    EXPECT_EQ(seen, (std::vector<std::string>{"comment_box: Solo ", "c: Refrain"}));
}

TEST(LyricsTextTest, Setlists) {
    // Each pair is lyrics first, then title. A song with blank lyrics is left out with its title,
    // and the divider stands only between songs.
    EXPECT_EQ(setlistLyricsText({{"Line one\nLine two", "  First  "}, {" \n ", "Second"}}),
              "First\n\nLine one\nLine two");
    EXPECT_EQ(setlistLyricsText({{"A", "One"}, {"B", "Two"}}), "One\n\nA\n\n* * *\n\nTwo\n\nB");
    EXPECT_EQ(setlistLyricsText({}), "");
}

}  // namespace
}  // namespace bramet
