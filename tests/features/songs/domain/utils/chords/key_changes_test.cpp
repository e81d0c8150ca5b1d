/*
 * Tests how a song's key changes are read from its lines and how unmarked ones are found. One part
 * gives each parsed line the key that a key directive in mid-song has set. The finder judges the
 * sections by their chords and proposes changes as a line, an old key and a new key. An answer is
 * written into the text as a directive, and running the finder on that text again must respect it.
 */
#include "features/songs/domain/utils/chords/key_changes.hpp"

#include <gtest/gtest.h>

#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/key_change_finder.hpp"

namespace bramet {
namespace {

using Keys = std::vector<std::optional<std::string>>;

// Takes the text between the braces, and the line gets no segments.
ChordProLine directiveLine(std::string directive) { return ChordProLine{{}, std::move(directive), std::nullopt}; }

TEST(KeyChangesTest, KeyOf) {
    struct Case {
        std::optional<std::string> directive;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"key: D", "D"},
        {" KEY :  F#m ", "F#m"},
        {"key: not a key", "not a key"},
        {"key:", std::nullopt},
        {"key", std::nullopt},
        {"keys: D", std::nullopt},
        {"x_key_ignored: D", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The lyric also reads "key: D", so a key found on the plain line would show that lyrics
        // are being searched. Directive names match whatever their case, but the value is returned
        // as written, without a check that it is a key.
        ChordProLine line{{ChordProSegment{std::nullopt, std::nullopt, "key: D"}}, c.directive, std::nullopt};
        EXPECT_EQ(KeyChanges::keyOf(line), c.expected) << c.directive.value_or("(plain line)");
    }
}

// Entries match the document's lines one to one. G stands before the first lyric and is the song's
// own key, so even the verse line has no entry; D and E apply from their own directive line
// onward.
TEST(KeyChangesTest, HeaderKeyChangesNothingAndMidSongKeyChangesFromItsLine) {
    const ChordProDocument document = ChordProParser::parse(
        "{title: Song}\n{key: G}\n{c: Verse}\n[G]Verse line\n{key: D}\n[D]Bridge line\n{key: E}\nEnd");
    ASSERT_EQ(document.lines.size(), 8u);
    EXPECT_EQ(KeyChanges::of(document),
              (Keys{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "D", "D", "E", "E"}));
}

TEST(KeyChangesTest, OnlyContentLinesStartTheSong) {
    // Empty lines, blank text and directives before the first lyric or
    // chord are still header.
    ChordProDocument document;
    // The line holding x2 has no lyric but still counts as content. So the key A before it is part
    // of the header, and the key B after it is a change.
    document.lines = {
        directiveLine("c: Intro"),
        ChordProLine{{ChordProSegment{std::nullopt, std::nullopt, "   "}}, std::nullopt, std::nullopt},
        directiveLine("key: A"),
        ChordProLine{{ChordProSegment{std::nullopt, "x2", ""}}, std::nullopt, std::nullopt},
        directiveLine("key: B"),
    };
    EXPECT_EQ(KeyChanges::of(document), (Keys{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "B"}));
    EXPECT_TRUE(KeyChanges::of(ChordProDocument{}).empty());
}

// Two sections in C, then a bridge in D, then the verse again: line 7 starts
// the bridge, line 11 the return.
constexpr const char* kSong =
    "{title: Test}\n"
    "{key: C}\n"
    "\n"
    "{c: Verse}\n"
    "[C]Hello [F]there [G]my [Am]friend\n"
    "[C]Hello [F]there [G]my [C]friend\n"
    "\n"
    "{c: Bridge}\n"
    "[D]Going [G]up [A]a [Bm]step\n"
    "[D]Going [G]up [A]a [D]step\n"
    "\n"
    "{c: Verse}\n"
    "[C]Back [F]home [G]a[Am]gain\n"
    "[C]Back [F]home [G]a[C]gain\n";

// Line numbers count from 0 and point at the section's first line: 7 is {c: Bridge} and 11 the
// second {c: Verse}. The return to C is measured from D, the key of the section before it.
TEST(KeyChangeFinderTest, ProposesUnmarkedChangesAndTheReturn) {
    EXPECT_EQ(KeyChangeFinder::find(kSong, std::nullopt),
              (std::vector<KeyChangeProposal>{{7, "C", "D"}, {11, "D", "C"}}));
    // The key field wins over the written key; unreadable keys give nothing.
    EXPECT_TRUE(KeyChangeFinder::find(kSong, std::string_view("H7x")).empty());
    // A blank key field counts as absent, so the written key C is used and both changes are found
    // again.
    EXPECT_EQ(KeyChangeFinder::find(kSong, std::string_view("  ")).size(), 2u);
}

TEST(KeyChangeFinderTest, MarkedChangeIsNotProposedAgain) {
    const std::string accepted = KeyChangeFinder::answer(kSong, {7, "C", "D"}, true);
    EXPECT_EQ(text::splitLines(accepted)[7], "{key: D}");
    EXPECT_EQ(text::splitLines(accepted)[8], "{c: Bridge}");
    EXPECT_EQ(KeyChangeFinder::find(accepted, std::nullopt), (std::vector<KeyChangeProposal>{{12, "D", "C"}}));

    // The written mark now holds from its own line to the end.
    const ChordProDocument document = ChordProParser::parse(accepted);
    const auto keys = KeyChanges::of(document);
    std::size_t mark = 0;
    while (mark < document.lines.size() && KeyChanges::keyOf(document.lines[mark]) != "D") ++mark;
    // If the loop ran off the end the mark was not written, and the comparisons below would mean
    // nothing.
    ASSERT_LT(mark, document.lines.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The header's {key: C} leaves no entry, so the lines before the mark have none.
        EXPECT_EQ(keys[i], i < mark ? std::nullopt : std::optional<std::string>("D")) << i;
    }
}

// A refusal is also written into the text, under a name that is no key directive. It keeps the
// bridge from being proposed again on the next run.
TEST(KeyChangeFinderTest, RefusedChangeFollowsTheMusicWithoutProposals) {
    const std::string refused = KeyChangeFinder::answer(kSong, {7, "C", "D"}, false);
    EXPECT_EQ(text::splitLines(refused)[7], "{x_key_ignored: D}");
    // Back in C after the refused D: that is no change to propose either.
    EXPECT_TRUE(KeyChangeFinder::find(refused, std::nullopt).empty());
}

// A section needs at least four different triads on at least three roots before its key is judged.
// Each case breaks one condition, so nothing is proposed even where the chords suggest D.
TEST(KeyChangeFinderTest, SectionsTooSmallToJudge) {
    const char* cases[] = {
        // three triads only
        "[C]a [F]b [G]c [C]d\n\n[D]a [G]b [A]c\n",
        // four triads but two roots
        "[C]a [F]b [G]c [C]d\n\n[D]a [A]b [D]c [A]d\n",
        // the bridge is in the parallel minor: never proposed
        "[C]a [F]b [G]c [Am]d [C]e\n\n[Cm]a [Fm]b [G]c [Ab]d [Cm]e\n",
    };
    for (const char* text : cases) {
        EXPECT_TRUE(KeyChangeFinder::find(text, std::string_view("C")).empty()) << text;
    }
}

TEST(KeyChangeFinderTest, WrongStartingKeyIsCorrectedSilently) {
    const char* text =
        "[D]a [G]b [A]c [Bm]d\n"
        "\n"
        "[D]a [G]b [A]c [D]d\n"
        "\n"
        "[E]a [A]b [B]c [C#m]d\n";
    EXPECT_EQ(KeyChangeFinder::find(text, std::string_view("C")), (std::vector<KeyChangeProposal>{{4, "D", "E"}}));
}

// Pitch class 10 could be named A# or Bb. The section writes Bb and Eb, so the proposed key is
// spelled with a flat.
TEST(KeyChangeFinderTest, SpellingFollowsTheSection) {
    const char* text =
        "[C]a [F]b [G]c [Am]d\n"
        "\n"
        "[Bb]a [Eb]b [F]c [Gm]d\n";
    EXPECT_EQ(KeyChangeFinder::find(text, std::string_view("C")), (std::vector<KeyChangeProposal>{{2, "C", "Bb"}}));
}

// These are chords that outside a tab block could be judged as D, so the block markers alone must
// keep the section out.
TEST(KeyChangeFinderTest, TabBlocksAreNotJudged) {
    const char* text =
        "[C]a [F]b [G]c [Am]d\n"
        "\n"
        "{sot}\n"
        "[D]a [G]b [A]c [Bm]d\n"
        "{eot}\n";
    EXPECT_TRUE(KeyChangeFinder::find(text, std::string_view("C")).empty());
}

// The shift takes the shorter way round: C to G is 7 up and becomes -5, while the tritone stays at
// +6. Bb to Am compares the roots alone, 9 - 10 = -1. An unreadable or empty key gives 0.
TEST(KeyChangeFinderTest, Semitones) {
    struct Case {
        const char* from;
        const char* to;
        int expected;
    };
    const Case cases[] = {
        {"C", "G", -5}, {"C", "F#", 6}, {"A", "C", 3}, {"Bb", "Am", -1}, {"C", "C", 0}, {"X", "C", 0}, {"C", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyChangeFinder::semitones({0, c.from, c.to}), c.expected) << c.from << " -> " << c.to;
    }
}

// A line before the start is treated as 0, and one past the end appends. The appended directive
// gets no line end of its own, as the text had none.
TEST(KeyChangeFinderTest, AnswerInsertsOneLineClamped) {
    struct Case {
        int line;
        bool accepted;
        const char* expected;
    };
    const Case cases[] = {
        {1, true, "a\n{key: D}\nb"},
        {0, false, "{x_key_ignored: D}\na\nb"},
        {-3, true, "{key: D}\na\nb"},
        {9, true, "a\nb\n{key: D}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyChangeFinder::answer("a\nb", {c.line, "C", "D"}, c.accepted), c.expected) << c.line;
    }
    // A proposed key can never end the directive early.
    EXPECT_EQ(KeyChangeFinder::answer("a", {0, "C", "D}x"}, true), "{key: D)x}\na");
}

TEST(KeyChangeProposalTest, ValueOperations) {
    const KeyChangeProposal p{12, "C", "D"};
    EXPECT_EQ(p.toString(), "KeyChangeProposal(12: C -> D)");
    EXPECT_EQ(p, (KeyChangeProposal{12, "C", "D"}));
    EXPECT_NE(p, (KeyChangeProposal{12, "C", "Db"}));
    // Equal proposals must hash alike, or lookups in hashed containers would miss them.
    EXPECT_EQ(p.hash(), (KeyChangeProposal{12, "C", "D"}).hash());
}

}  // namespace
}  // namespace bramet
