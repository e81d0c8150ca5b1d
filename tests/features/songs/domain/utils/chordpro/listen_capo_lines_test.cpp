/*
 * Checks the handling of imported lines that pair a listening link with a capo note. cleanImported
 * looks for such a note beside a known link, drops that line and raises the chords by the capo, so
 * the text shows the sounding chords. raise does the transposing and trimUrlTail cuts punctuation
 * off a link; both are also tested alone.
 */
#include "features/songs/domain/utils/chordpro/listen_capo_lines.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Only links in this set make a capo note count.
const std::set<std::string> kLinks{"https://youtu.be/abc", "https://open.spotify.com/track/1"};

TEST(ListenCapoLinesTest, TrimUrlTailDropsTrailingPunctuationOnly) {
    // Cutting works from the end and stops at the first other character, so brackets inside a link
    // survive.
    EXPECT_EQ(ListenCapoLines::trimUrlTail("https://youtu.be/abc).,;:!?}]"), "https://youtu.be/abc");
    EXPECT_EQ(ListenCapoLines::trimUrlTail("https://x.y/a(b)c"), "https://x.y/a(b)c");
    EXPECT_EQ(ListenCapoLines::trimUrlTail(""), "");
}

TEST(ListenCapoLinesTest, CleanImportedCases) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<ListenCapoResult> expected;
    };
    // A null result means nothing is changed. The note must fill the rest of its line, and several
    // notes must agree. With capo 3, D rises to F and A to C, in the key directive as well as in
    // the brackets. A line with a link but no note stays, as the "Listen:" row shows.
    const Case cases[] = {
        {"capo 3rd fret in parentheses with a full stop", "{key: D}\n[D]Hi [A]there\nhttps://youtu.be/abc (Capo 3rd fret).",
         ListenCapoResult{3, "{key: F}\n[F]Hi [C]there"}},
        {"capo 12 is no capo", "[G]Hi\nhttps://youtu.be/abc capo 12", std::nullopt},
        {"unknown link", "[G]Hi\nhttps://youtu.be/other capo 2", std::nullopt},
        {"capos disagree", "[G]Hi\nhttps://youtu.be/abc capo 2\nhttps://open.spotify.com/track/1 capo 3",
         std::nullopt},
        {"capos agree", "[G]Hi\nhttps://youtu.be/abc capo 2\nhttps://open.spotify.com/track/1 Capo: 2",
         ListenCapoResult{2, "[A]Hi"}},
        {"capo glued to the link", "[E]Hi\nhttps://youtu.be/abcCapo 1", ListenCapoResult{1, "[F]Hi"}},
        {"links without a capo note", "[G]Hi\nhttps://youtu.be/abc https://open.spotify.com/track/1", std::nullopt},
        {"note with more words", "[G]Hi\nhttps://youtu.be/abc capo 2 for the live take", std::nullopt},
        {"no http at all", "[G]Hi\ncapo 2", std::nullopt},
        {"capo on 4th, link with a tail", "[C]Hi\nListen: https://youtu.be/abc.\nhttps://youtu.be/abc, capo on 4th",
         ListenCapoResult{4, "[E]Hi\nListen: https://youtu.be/abc."}},
        {"capo at 4", "[C]Hi\n(https://youtu.be/abc) capo at 4", ListenCapoResult{4, "[E]Hi"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListenCapoLines::cleanImported(c.text, kLinks), c.expected) << c.name;
    }
    EXPECT_EQ(ListenCapoLines::cleanImported("[G]Hi\nhttps://youtu.be/abc capo 2", {}), std::nullopt);
}

TEST(ListenCapoLinesTest, RaiseMovesTheSongsOwnShapesWithItsChords) {
    // The name and each fret of the shape rise together by two, so 3 3 0 0 1 3 becomes 5 5 2 2 3 5
    // and still matches the renamed chord.
    EXPECT_EQ(ListenCapoLines::raise("{define: Gsus4 base-fret 1 frets 3 3 0 0 1 3}\n[Gsus4]la", 2),
              "{define: Asus4 base-fret 1 frets 5 5 2 2 3 5}\n[Asus4]la");
}

TEST(ListenCapoLinesTest, RaiseMovesBracketChordsAndKeyDirectivesOnly) {
    // The lyric word "A" and the starred annotation look like chords but must not move; both
    // halves of C/G do.
    EXPECT_EQ(ListenCapoLines::raise("{key: Dm}\n[Dm]La [C/G]la [*stacc.] A word\n{key:Am }", 2),
              "{key: Em}\n[Em]La [D/A]la [*stacc.] A word\n{key:Bm }");
    EXPECT_EQ(ListenCapoLines::raise("[G]same", 0), "[G]same");
}

}  // namespace
}  // namespace bramet
