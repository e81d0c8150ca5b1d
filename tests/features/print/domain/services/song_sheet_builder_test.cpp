/*
 * Feeds short ChordPro songs to the sheet builder and checks the sheet that comes back: header
 * facts, sections, lines, chords and diagrams. Each test starts from the same title and artist,
 * sets the options it needs on the input and builds with the same small set of labels. Some tests
 * change that input and build again, so a later result also depends on the settings made earlier
 * in the test. Line kinds are variants, so the checks first ask which kind a line holds and then
 * look inside.
 */
#include "features/print/domain/services/song_sheet_builder.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Sets the section label function alone and leaves the other labels at their defaults, which the
// header test then expects. The function drops a leading "c:" and the spaces after it, so "c:
// Verse" becomes "Verse"; text without the prefix loses its leading spaces only.
SheetLabels labels() {
    SheetLabels l;
    l.sectionLabel = [](std::string_view text) {
        std::string s(text);
        if (s.rfind("c:", 0) == 0) s = s.substr(2);
        while (!s.empty() && s.front() == ' ') s.erase(0, 1);
        return s;
    };
    return l;
}

SongSheetInput input(std::string content, SheetReading reading = {}) {
    SongSheetInput in;
    in.title = "Harbour Lights";
    // The spaces around the name are deliberate: the header test expects the subtitle without
    // them.
    in.artist = "  Dock Band ";
    in.content = std::move(content);
    in.reading = reading;
    return in;
}

// Gathers chords from lyric lines in reading order, repeats included. Chords in section labels,
// chord-only lines and tab rulers do not appear here, so tests for those look at the sheet
// directly.
std::vector<std::string> chordsOf(const SongSheet& sheet) {
    std::vector<std::string> out;
    for (const auto& s : sheet.sections)
        for (const auto& l : s.lines)
            if (const auto* y = std::get_if<LyricSheetLine>(&l))
                for (const auto& c : y->chunks)
                    if (c.chord) out.push_back(*c.chord);
    return out;
}

SheetReading guitarCapo3() {
    SheetReading r;
    r.instrument = InstrumentMode::guitar;
    r.capo = 3;
    return r;
}

TEST(SongSheetBuilderTest, HeaderFactsFollowTheReading) {
    auto in = input("[G]Sing [C]along\n", guitarCapo3());
    in.musicalKey = "G";
    in.bpm = 96;
    in.durationSec = 185;
    in.timeSignature = "3/4";
    const SongSheet sheet = SongSheetBuilder::build(in, labels());
    EXPECT_EQ(sheet.subtitle, "Dock Band");
    // The order of the rows counts too, as whole vectors are compared. 185 seconds are 3 minutes
    // and 5 seconds, and the seconds are padded to two digits.
    const std::vector<SheetMeta> expected{{"Key", "G"}, {"Capo", "3"}, {"BPM", "96"}, {"Time", "3/4"},
                                          {"Duration", "3:05"}};
    EXPECT_EQ(sheet.meta, expected);
    // Capo 3: the shapes to play sit three semitones down; the key stays sounding.
    EXPECT_EQ(chordsOf(sheet), (std::vector<std::string>{"E", "A"}));

    SheetReading keyboard = guitarCapo3();
    keyboard.instrument = InstrumentMode::keyboard;
    in.reading = keyboard;
    const SongSheet played = SongSheetBuilder::build(in, labels());
    // A keyboard ignores the capo that is still set to 3, so the chords stay as written.
    EXPECT_EQ(chordsOf(played), (std::vector<std::string>{"G", "C"}));
    EXPECT_EQ(played.meta.size(), 4u);  // no capo on a keyboard

    keyboard.showMetadata = false;
    in.reading = keyboard;
    EXPECT_TRUE(SongSheetBuilder::build(in, labels()).meta.empty());
}

TEST(SongSheetBuilderTest, LyricsWithoutChordsAreOneChunkPerLineAndNoDiagrams) {
    auto in = input("First line\nSecond  line\n");
    int asked = 0;
    // Counts the calls, so the test can tell that no diagram was even asked for, and not just that
    // none was found.
    in.diagrams = [&asked](const std::string&, const std::optional<ChordVoicing>&) -> std::optional<SheetDiagram> {
        ++asked;
        return std::nullopt;
    };
    const SongSheet sheet = SongSheetBuilder::build(in, labels());
    ASSERT_EQ(sheet.sections.size(), 1u);
    ASSERT_EQ(sheet.sections[0].lines.size(), 2u);
    for (const auto& line : sheet.sections[0].lines) {
        const auto* lyric = std::get_if<LyricSheetLine>(&line);
        ASSERT_NE(lyric, nullptr);
        EXPECT_EQ(lyric->chunks.size(), 1u);
    }
    // The double space survives: lyric text is not squeezed.
    EXPECT_EQ(std::get<LyricSheetLine>(sheet.sections[0].lines[1]).chunks[0].text, "Second  line");
    EXPECT_TRUE(sheet.diagrams.empty());
    EXPECT_EQ(asked, 0);
}

// What other ChordPro tools write around a song prints as the song only:
// the file's comments and the directives the sheet does not draw leave no
// line and no label.
TEST(SongSheetBuilderTest, CommentsAndUnknownDirectivesOfOtherToolsPrintNothing) {
    // Of these directives only {c: Verse} leaves a trace, as the section's label. The two lyric
    // lines must come through although comments and directives stand between them.
    auto in = input(
        "# Exported by another app\n{textfont: Times}\n{columns: 2}\n{c: Verse}\n[G]First line\n# a note\n"
        "{new_page}\n{image: src=cover.png}\nSecond line\n{new_song}\n");
    const SongSheet sheet = SongSheetBuilder::build(in, labels());
    std::vector<std::string> printed;
    for (const auto& section : sheet.sections) {
        if (section.label) printed.push_back("label " + *section.label);
        for (const auto& line : section.lines) {
            if (const auto* lyric = std::get_if<LyricSheetLine>(&line)) {
                std::string text;
                for (const auto& c : lyric->chunks) text += c.text;
                printed.push_back(text);
            }
        }
    }
    EXPECT_EQ(printed, (std::vector<std::string>{"label Verse", "First line", "Second line"}));
}

TEST(SongSheetBuilderTest, LabelChordsBecomeLabelChunksOrAChordLine) {
    auto in = input("{c: Intro} [G] [D]\nWords here\n");
    const SongSheet withHeaders = SongSheetBuilder::build(in, labels());
    ASSERT_EQ(withHeaders.sections.size(), 1u);
    EXPECT_EQ(withHeaders.sections[0].label, "Intro");
    // The chords after the label directive go with the label, so the section's only line is the
    // lyric one.
    ASSERT_EQ(withHeaders.sections[0].labelChunks.size(), 2u);
    EXPECT_EQ(withHeaders.sections[0].labelChunks[1].chord, "D");
    EXPECT_EQ(withHeaders.sections[0].lines.size(), 1u);
    // The blank line after a bare label keeps the label with the lyrics.
    const SongSheet bare = SongSheetBuilder::build(input("{c: Verse}\n\nWords here\n"), labels());
    ASSERT_EQ(bare.sections.size(), 1u);
    EXPECT_EQ(bare.sections[0].label, "Verse");
    EXPECT_EQ(bare.sections[0].lines.size(), 1u);

    in.showSectionHeaders = false;
    const SongSheet without = SongSheetBuilder::build(in, labels());
    ASSERT_FALSE(without.sections.empty());
    EXPECT_FALSE(without.sections[0].label);
    // With headers hidden the label goes, but its two chords must not go with it: they become a
    // chord line ahead of the lyrics.
    const auto* chords = std::get_if<ChordSheetLine>(&without.sections[0].lines[0]);
    ASSERT_NE(chords, nullptr);
    EXPECT_EQ(chords->chunks.size(), 2u);
}

TEST(SongSheetBuilderTest, AChorusPassingIntoAVerseSplitsTheSection) {
    const SongSheet sheet = SongSheetBuilder::build(
        input("{soc}\n[C]Chorus line\n{eoc}\nVerse line\n"), labels());
    // The first and last sections are compared, so the test does not depend on whether another one
    // lies between them.
    ASSERT_GE(sheet.sections.size(), 2u);
    EXPECT_TRUE(sheet.sections.front().chorus);
    EXPECT_FALSE(sheet.sections.back().chorus);
    EXPECT_EQ(std::get<LyricSheetLine>(sheet.sections.back().lines.back()).chunks[0].text, "Verse line");
}

TEST(SongSheetBuilderTest, TabBlocksTakeTheirRulerAndRepeatNote) {
    const std::string song =
        "[Am]      [C]\n"
        "{sot}\n"
        "e|-----0-----|\n"
        "B|---1---1---|\n"
        "{eot}\n"
        "[*x2]\n"
        "Next words\n";
    const SongSheet sheet = SongSheetBuilder::build(input(song, guitarCapo3()), labels());
    const TabSheetLine* tab = nullptr;
    int chordLines = 0;
    for (const auto& s : sheet.sections)
        for (const auto& l : s.lines) {
            // Points into the sheet, which must therefore outlive the checks below.
            if (auto* t = std::get_if<TabSheetLine>(&l)) tab = t;
            if (std::holds_alternative<ChordSheetLine>(l)) ++chordLines;
        }
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(chordLines, 0);  // the ruler rides on the tab
    EXPECT_EQ(tab->repeat, "x2");
    ASSERT_EQ(tab->chords.size(), 2u);
    // Ruler chords follow the capo like those in lyrics: Am goes three semitones down to F#m.
    EXPECT_EQ(tab->chords[0].chunk.chord, "F#m");
    EXPECT_EQ(tab->chords[0].column, 0);
    // The column is the offset in the source line with brackets counted: four characters of [Am]
    // and six spaces put [C] at 10.
    EXPECT_EQ(tab->chords[1].column, 10);
    // Only the two string lines count; the ruler, the block's directives and the repeat note are
    // not among them.
    EXPECT_EQ(tab->lines.size(), 2u);
}

TEST(SongSheetBuilderTest, DegreesNameChordsAndKeyChanges) {
    SheetReading reading;
    reading.degrees = ChordNotation::nashville;
    auto in = input("[G]One [C]two [Dm]three\n{key: A}\n[A]Up\n", reading);
    in.musicalKey = "G";
    const SongSheet sheet = SongSheetBuilder::build(in, labels());
    // Degrees follow the key in force at each chord. In G the chords G, C and Dm are 1, 4 and 5m;
    // after the change to A, the chord A is 1 again.
    EXPECT_EQ(chordsOf(sheet), (std::vector<std::string>{"1", "4", "5m", "1"}));
    bool keyChange = false;
    for (const auto& s : sheet.sections)
        for (const auto& l : s.lines)
            if (auto* k = std::get_if<KeyChangeSheetLine>(&l)) {
                keyChange = true;
                EXPECT_EQ(k->text, "1 = A");
            }
    EXPECT_TRUE(keyChange);
    ASSERT_FALSE(sheet.meta.empty());
    // The key row comes first and tells which note is degree 1, in the same form as a key change
    // within the song.
    EXPECT_EQ(sheet.meta[0].value, "1 = G");
}

TEST(SongSheetBuilderTest, DiagramsOnlyWhenChordsAndDiagramsAreShown) {
    auto in = input("[G]One [Xyz]two [G]three [C]four\n");
    std::vector<std::string> asked;
    in.diagrams = [&asked](const std::string& name, const std::optional<ChordVoicing>&) -> std::optional<SheetDiagram> {
        asked.push_back(name);
        if (name == "Xyz") return std::nullopt;
        return PianoSheetDiagram{name, {0, 4, 7}, 2, std::nullopt};
    };
    const SongSheet sheet = SongSheetBuilder::build(in, labels());
    // Four chords give two diagrams: the second G adds none, and Xyz gets none because the
    // callback returns nothing for it. The order is that of first appearance.
    ASSERT_EQ(sheet.diagrams.size(), 2u);
    EXPECT_EQ(diagramName(sheet.diagrams[0]), "G");
    EXPECT_EQ(diagramName(sheet.diagrams[1]), "C");
    // The unknown chord keeps its place in the lines.
    EXPECT_EQ(chordsOf(sheet).size(), 4u);

    // Each flag is switched off with the other left on, so either one alone must be enough to drop
    // the diagrams.
    for (auto flags : {std::pair{false, true}, std::pair{true, false}}) {
        in.showChords = flags.first;
        in.showDiagrams = flags.second;
        EXPECT_TRUE(SongSheetBuilder::build(in, labels()).diagrams.empty());
    }
}

}  // namespace
}  // namespace bramet
