// Sizes of the three chord drawings, the sheet's title and note names, and
// the position chips' texts.

#include <gtest/gtest.h>

#include "features/songs/domain/utils/chords/bass_box.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"
#include "features/viewer/presentation/chords/chord_sheet_bodies.hpp"
#include "features/viewer/presentation/chords/chord_sheet_names.hpp"
#include "features/viewer/presentation/diagrams/chord_tiles.hpp"
#include "features/viewer/presentation/paint/sheet_palette.hpp"
#include <optional>
#include <utility>
#include <variant>
#include "l10n/app_localizations.hpp"

namespace bramet::test {
namespace {

// Every expected size splits into gaps plus margins. Six strings make five gaps of 13, so 5 * 13 +
// 14 = 79 at the nut. The same 65 leaves 33 for margins beside a capo label and 35 beside a fret
// number. Each row adds 18 to a height that is 28 without rows: 100, 118 and 136 for four, five
// and six rows. More than four rows also take the wider 100, even with the base fret at 1.
TEST(ChordDrawingsTest, FretboardSizes) {
    const ChordVoicing atNut{.frets = {-1, 3, 2, 0, 1, 0}};
    const struct {
        const char* what;
        ChordVoicing voicing;
        int capo, strings, minRows;
        double scale, width, height;
    } cases[] = {
        {"at the nut, no capo", atNut, 0, 6, 4, 1, 79, 100},
        {"capo 2: room for its label", atNut, 2, 6, 4, 1, 98, 100},
        {"base fret 5: room for the fret number", ChordVoicing{.frets = {1, 3, 3, 2, 1, 1}, .baseFret = 5}, 0, 6, 4, 1,
         100, 100},
        {"highest fret 5: five rows", ChordVoicing{.frets = {0, 5, 2, 0, 1, 0}}, 0, 6, 4, 1, 100, 118},
        {"the editor's six rows", atNut, 0, 6, 6, 1, 100, 136},
        {"ukulele in the sheet", ChordVoicing{.frets = {2, 0, 0, 0}}, 0, 4, 4, 1.6, 39 * 1.6 + 14 * 1.6, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The call takes scale before minRows, while the table lists minRows first. Four is a
        // minimum: the voicing that reaches fret 5 gets its fifth row by itself.
        auto box = fretboardBox(c.voicing, c.capo, c.strings, c.scale, c.minRows);
        // A tolerance, because products such as 53 * 1.6 are not exact in binary floating point.
        EXPECT_NEAR(box.width, c.width, 1e-9);
        EXPECT_NEAR(box.height, c.height, 1e-9);
    }
}

// A keyboard reads as a keyboard in both themes: the white keys (the first
// rectangles, full height) paint lighter than the black ones (shorter).
TEST(ChordDrawingsTest, PianoKeysAreLightAndDarkInEveryTheme) {
    const auto box = pianoBox(0, {0, 4, 7}, std::nullopt, 1);
    // Weighted sum of the channels with the Rec. 709 luminance weights. They add up to 1, so
    // channels between 0 and 1 give a lightness in the same range, which the 0.8 and 0.2 bounds
    // below rely on.
    auto lightness = [](const Rgba& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; };
    for (const auto& [name, palette] : {std::pair{"light", SheetPalette::light()}, std::pair{"dark", SheetPalette::dark()}}) {
        std::optional<double> white, black;
        for (const auto& item : box.items) {
            const auto* rect = std::get_if<RectPrim>(&item);
            // Items that are no rectangle, and rectangles without a fill, have no key colour to
            // compare.
            if (!rect || !rect->fill) continue;
            const double shade = lightness(palette.of(*rect->fill));
            // Height alone tells the two kinds apart. Only the first of each kind is kept, so the
            // order of the items matters: a filled rectangle put before the keys would be measured
            // in their place.
            if (rect->rect.height >= box.height - 1e-9) {
                if (!white) white = shade;
            } else if (!black) {
                black = shade;
            }
        }
        // Stops here if either kind was not found, since the next lines dereference both
        // optionals.
        ASSERT_TRUE(white && black) << name;
        EXPECT_GT(*white, 0.8) << name;
        EXPECT_LT(*black, 0.2) << name;
    }
}

TEST(ChordDrawingsTest, KeyboardAndBassSizes) {
    // A triad: two octaves of 7 keys 9 wide.
    EXPECT_DOUBLE_EQ(pianoBox(0, {0, 4, 7}, std::nullopt, 1).width, 126);
    // The height scales with the drawing: 42 * 1.25 = 52.5.
    EXPECT_DOUBLE_EQ(pianoBox(0, {0, 4, 7}, std::nullopt, 1.25).height, 52.5);
    // 5 + 21 = 26 lies above 23: three octaves; a slash bass adds 12 first.
    EXPECT_DOUBLE_EQ(pianoBox(5, {0, 4, 7, 21}, std::nullopt, 1).width, 189);
    // Without the bass, 9 + 7 = 16 stays below 23. Bass 4 lifts the root to 9 + 12 = 21, so the
    // top note is 21 + 7 = 28 and the third octave is needed: 3 * 7 * 9 = 189.
    EXPECT_DOUBLE_EQ(pianoBox(9, {0, 4, 7}, 4, 1).width, 189);
    auto box = BassBox::of(ChordParser::parse("E"), "E", false);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->startFret, 0);
    // At the nut: drawn from fret 1 with the narrow margin.
    EXPECT_DOUBLE_EQ(bassBox(*box, 1).width, 3 * 17 + 9 + 9);
    EXPECT_DOUBLE_EQ(bassBox(*box, 1.6).height, 118 * 1.6);
    // Only the start fret differs in this copy, so the change in width comes from the left margin
    // alone: 26 instead of 9, or 86 against 69.
    BassBox away = *box;
    away.startFret = 3;
    EXPECT_DOUBLE_EQ(bassBox(away, 1).width, 3 * 17 + 26 + 9);
}

TEST(ChordDrawingsTest, SheetTitleAndNoteNames) {
    const struct {
        const char* chord;
        ChordNotation notation;
        const char* title;
        std::optional<std::vector<std::string>> notes;
    } cases[] = {
        {"Am", ChordNotation::angloSaxon, "Am", std::vector<std::string>{"A", "C", "E"}},
        {"B7", ChordNotation::german, "H7", std::vector<std::string>{"H", "D#", "F#", "A"}},
        // The slash bass first, and not again among the others.
        {"C/E", ChordNotation::angloSaxon, "C/E", std::vector<std::string>{"E", "C", "G"}},
        {"Am/C", ChordNotation::angloSaxon, "Am/C", std::vector<std::string>{"C", "A", "E"}},
        {"C/C", ChordNotation::angloSaxon, "C/C", std::vector<std::string>{"C", "E", "G"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chord);
        // The title is made from the chord's text, the note names from the parsed chord. Both must
        // apply the notation: in German B becomes H, while D# and F# keep their names.
        EXPECT_EQ(chordSheetTitle(c.chord, c.notation), c.title);
        EXPECT_EQ(chordNoteNames(ChordParser::parse(c.chord), c.notation), c.notes);
    }
}

// The first number is the total and the second says how many at its end are the user's own. So 7
// and 2 give 7 - 2 = 5 shapes and then 2 own ones, and each group counts from 1.
TEST(ChordDrawingsTest, PositionChipTexts) {
    auto en = lookupAppLocalizations("en");
    auto it = lookupAppLocalizations("it");
    EXPECT_EQ(positionChipTexts(*en, 7, 2),
              (std::vector<std::string>{"Shape 1", "Shape 2", "Shape 3", "Shape 4", "Shape 5", "Yours 1", "Yours 2"}));
    EXPECT_EQ(positionChipTexts(*it, 2, 1), (std::vector<std::string>{"Posizione 1", "Tua 1"}));
}

}  // namespace
}  // namespace bramet::test
