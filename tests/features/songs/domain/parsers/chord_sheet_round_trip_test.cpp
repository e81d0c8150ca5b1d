// Whole chord sheets through the chords-over-lyrics conversion and the
// editor's visual text, in both directions.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chords_over_lyrics.hpp"
#include "features/songs/domain/utils/chordpro/chordpro_visual_converter.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

std::string readFixture(const std::string& name) {
    auto content = test::readFile(test::sourceDir() / "tests/fixtures/scores/chord_sheets" / name);
    EXPECT_TRUE(content.has_value()) << name;
    return content.value_or("");
}

// Intro label line, chord-only measures with bars, chorus label, tab excerpt
// (English); Latin chord names with Italian accents; Spanish accents with N.C.
const char* const kSheets[] = {"sunlit_road", "cammino", "cancion"};

TEST(ChordSheetRoundTrip, SheetsConvertToTheExpectedChordPro) {
    for (const char* sheet : kSheets) {
        const std::string plain = readFixture(std::string(sheet) + ".txt");
        const std::string expected = readFixture(std::string(sheet) + ".cho");
        EXPECT_TRUE(ChordsOverLyrics::hasChordLines(plain)) << sheet;
        EXPECT_EQ(ChordsOverLyrics::toChordPro(plain), expected) << sheet;
        // Windows line endings change nothing but the line endings.
        EXPECT_EQ(ChordsOverLyrics::toChordPro(text::replaceAll(plain, "\n", "\r\n")), expected) << sheet;
    }
}

TEST(ChordSheetRoundTrip, VisualTextOfASheetSavesAsItsChordPro) {
    for (const char* sheet : kSheets) {
        const std::string plain = readFixture(std::string(sheet) + ".txt");
        EXPECT_EQ(visualToChordPro(ChordsOverLyrics::toVisual(plain)), ChordsOverLyrics::toChordPro(plain)) << sheet;
    }
}

TEST(ChordSheetRoundTrip, ChordProSurvivesTheVisualEditor) {
    // Chords standing wider apart than their lyric move apart once; after
    // that the text is stable however often the editor goes in and out.
    for (const char* sheet : kSheets) {
        const std::string chordPro = readFixture(std::string(sheet) + ".cho");
        const std::string visual = chordProToVisual(chordPro);
        EXPECT_EQ(chordProToVisual(visualToChordPro(visual)), visual) << sheet;
        const std::string saved = visualToChordPro(visual);
        EXPECT_EQ(visualToChordPro(chordProToVisual(saved)), saved) << sheet;
    }
    // Sheets whose chords have room come back exactly.
    for (const char* sheet : {"cammino", "cancion"}) {
        const std::string chordPro = readFixture(std::string(sheet) + ".cho");
        EXPECT_EQ(visualToChordPro(chordProToVisual(chordPro)), chordPro) << sheet;
    }
}

TEST(ChordSheetRoundTrip, AccentedLyricsKeepChordsOnTheirSyllables) {
    const std::string chordPro = "[Am]Canci\xC3\xB3n de la [F]ma\xC3\xB1" "ana, per[G]ch\xC3\xA9 no";
    const std::string visual = chordProToVisual(chordPro);
    EXPECT_EQ(visual, "[Am]          [F]        [G]\nCanci\xC3\xB3n de la ma\xC3\xB1" "ana, perch\xC3\xA9 no");
    EXPECT_EQ(visualToChordPro(visual), chordPro);
}

}  // namespace
}  // namespace bramet
