/*
 * Checks how a song's key is found: from its chords, from a separate key field and from a key
 * directive in the text. Tables or short literal songs go straight to the static functions, and
 * the order in which chords are read out is tested on its own. songKey is asked for the same texts
 * again and again, in sequence and from several threads, so that a repeated call must give the
 * answer of the first one.
 */
#include "features/songs/domain/utils/chords/key_detector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace bramet {
namespace {

// Here an empty string stands for "no key", while songKey has no value in that case. A lone chord
// names the key by its root, so G7 gives G and not C, whose dominant it is, and A#m comes out
// under its more common name Bbm.
TEST(KeyDetector, DetectsKeysFromChords) {
    struct Case { const char* name; const char* text; const char* key; };
    const Case cases[] = {
        {"empty", "", ""},
        {"no chord", "{title: Song}\nJust words\n", ""},
        {"minor song", "[Am]La [F]la [C]la [G]la\n[Am]la [E]la [Am]la\n", "Am"},
        {"flat song", "[Bb]La [F]la [Gm]la [Eb]la\n[Bb]end\n", "Bb"},
        {"single C", "[C]", "C"},
        {"single Am", "[Am]", "Am"},
        {"single G7", "[G7]", "G"},
        {"single A#m", "[A#m]", "Bbm"},
        {"ends on G", "[C]la [G]la", "G"},
        {"annotations skipped", "[*Softly][Am]la [*x]\n", "Am"},
        // CM7 reads with variation M, which counts as minor once lower-cased.
        {"CM7", "[CM7]", "Cm"},
        {"Latin chords", "[Sol]la [Re]la [Do]la [Sol]la\n", "G"},
        {"intro group", "[Intro: Em  C  G  D]\nText [*Verse]\n", "G"},
        {"plain chord lines", "G    C    D\nHello there world\nG   C   G\n", "G"},
        {"plain lines ignored once a bracket appears", "[Verse]\nG    C    D\nHello there world\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyDetector::detectKeyFromText(c.text), c.key) << c.name;
}

TEST(KeyDetector, NamesKeysWithFlatsWhenTheSongWritesMoreFlats) {
    // F# major in both spellings: the written accidentals choose the name.
    EXPECT_EQ(KeyDetector::detectKeyFromText("[Gb]a [Cb]b [Db]c [Gb]d\n"), "Gb");
    // The same pitches as above in sharps: Gb is F#, Cb is B and Db is C#. A detector that counted
    // pitches alone could not tell the two songs apart.
    EXPECT_EQ(KeyDetector::detectKeyFromText("[F#]a [B]b [C#]c [F#]d\n"), "F#");
    EXPECT_EQ(KeyDetector::detectKeyFromText("[Ebm]a [Abm]b [Bb7]c [Ebm]d\n"), "Ebm");
    EXPECT_EQ(KeyDetector::detectKeyFromText("[D#m]a [G#m]b [A#7]c [D#m]d\n"), "D#m");
    EXPECT_EQ(KeyDetector::detectKeyFromText("[C#m]a [F#m]b [G#7]c [C#m]d\n"), "C#m");
}

TEST(KeyDetector, ExtractsTheChordSequence) {
    // Five groups leave three chords: blanks inside the brackets are dropped, and neither the
    // starred group nor the word Verse is a chord.
    const auto chords = KeyDetector::extractChordsSequence("[ G ]a [D/F#]b [*Solo] [Verse] [Am]\n");
    ASSERT_EQ(chords.size(), 3u);
    EXPECT_EQ(chords[0], (MusicalChord{"G"}));
    // The bass is the fifth member, so the three optional ones before it must be written out as
    // empty.
    EXPECT_EQ(chords[1], (MusicalChord{"D", std::nullopt, std::nullopt, std::nullopt, "F#"}));
    EXPECT_EQ(chords[2], (MusicalChord{"A", "m"}));
    EXPECT_TRUE(KeyDetector::extractChordsSequence("Words only\n\n").empty());
    // Without a readable group, chords are read inside lines of groups only.
    const auto intro = KeyDetector::extractChordsSequence("[Intro: Em  C/G  D]\nText [*Verse] G C\n");
    // Stops the test on a wrong count, because intro[1] would otherwise read past the end. The G
    // and C after [*Verse] stand outside any group and must not be counted.
    ASSERT_EQ(intro.size(), 3u);
    EXPECT_EQ(intro[1].toString(), "C/G");
}

TEST(KeyDetector, SongKeyPrefersTheKeyFieldAndCachesDetection) {
    const std::string text = "[Am]La [F]la [C]la [G]la\n[Am]la [E]la [Am]la\n";
    // The field wins although the text alone reads as Am, and it comes back trimmed. A field of
    // blanks counts as absent.
    EXPECT_EQ(KeyDetector::songKey("  G  ", text), "G");
    EXPECT_EQ(KeyDetector::songKey("   ", text), "Am");
    EXPECT_EQ(KeyDetector::songKey(std::nullopt, text), "Am");
    EXPECT_EQ(KeyDetector::songKey(std::nullopt, "no chords"), std::nullopt);
    EXPECT_EQ(KeyDetector::songKey(std::nullopt, "[C]"), "C");
    // Asks for the first text again after two others, so a remembered key must belong to its own
    // text and not to the last one asked.
    EXPECT_EQ(KeyDetector::songKey(std::nullopt, text), "Am");
}

TEST(KeyDetector, SongKeyIsSafeFromSeveralThreads) {
    const std::vector<std::pair<std::string, std::string>> songs{
        {"[C]", "C"}, {"[Am]", "Am"}, {"[G7]", "G"}, {"[Bb]a [F]b [Gm]c [Eb]d\n[Bb]\n", "Bb"}};
    std::vector<std::thread> threads;
    // Each thread counts in its own slot, so no lock is needed, and the slots are read only after
    // the joins.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it. The rest is captured by reference,
        // which holds because the threads are joined before those variables end.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Thread t starts at song t, so the threads ask for different texts at the same
                // time: thread 3 reads songs 3, 0, 1, 2 and so on, each of them 50 times.
                const auto& [text, key] = songs[(t + i) % songs.size()];
                if (KeyDetector::songKey(std::nullopt, text) != key) ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, (std::vector<int>{0, 0, 0, 0}));
}

TEST(KeyDetector, WrittenInReadsOnlyPlainKeyNames) {
    struct Case { std::optional<std::string_view> text; std::optional<std::string> key; };
    // The directive's name may have any case and blanks around it, but its value is read strictly:
    // a small g, the Latin Sol, "E minor" and Bbm7 give no key.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"{title: x}\n{KEY : Em}\n", "Em"},
        {"{key:G}", "G"},
        {"{ key: F# }", "F#"},
        {"{key: Gm}", "Gm"},
        {"{key: E minor}", std::nullopt},
        {"{key: Bbm7}", std::nullopt},
        {"{key: Sol}", std::nullopt},
        {"{key: g}", std::nullopt},
        {"{key: D}\n{key: E}", "D"},
        {"{key: x}\n{key: E}", std::nullopt},  // only the first directive counts
        {"no directive", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyDetector::writtenIn(c.text), c.key) << c.text.value_or("<none>");
}

}  // namespace
}  // namespace bramet
