/*
 * Checks the plain values behind the song field sheets, with no window: a key text is read and
 * written back in a notation, a duration is split into minutes and seconds and added up again, and
 * detail rows become directive pairs. The two directions are tested apart because they are not
 * exact inverses: reading drops what a sheet cannot show, such as the maj7 of a chord or minutes
 * past 99.
 */
#include "features/songs/presentation/fields/field_sheet_values.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(FieldSheetValues, KeyReadings) {
    struct Case {
        const char* given;
        ChordNotation notation;
        KeySelection read;
        const char* result;
    };
    // The values read are the root in semitones from C, whether flats are used, and whether the
    // key is minor. Cb gives root 11 with flats, and 11 is written B in either spelling. Reading
    // does not depend on the notation; only the result does.
    const Case cases[] = {
        {"Bbm", ChordNotation::angloSaxon, {10, true, true}, "Bbm"},
        {" Am ", ChordNotation::angloSaxon, {9, false, true}, "Am"},
        {"Cb", ChordNotation::angloSaxon, {11, true, false}, "B"},
        {"Cmaj7", ChordNotation::angloSaxon, {0, false, false}, "C"},
        {"", ChordNotation::angloSaxon, {std::nullopt, false, false}, ""},
        {"xyz", ChordNotation::angloSaxon, {std::nullopt, false, false}, ""},
        {"SIbm", ChordNotation::latin, {10, true, true}, "SIbm"},
        {"Ebm", ChordNotation::latin, {3, true, true}, "MIbm"},
        {"C#", ChordNotation::latin, {1, false, false}, "DO#"},
        // German is shown in letters: B natural is B, never H.
        {"B", ChordNotation::german, {11, false, false}, "B"},
        {"Bb", ChordNotation::german, {10, true, false}, "Bb"},
        {"F#m", ChordNotation::nashville, {6, false, true}, "F#m"},
    };
    for (const auto& c : cases) {
        const KeySelection read = KeySelection::read(c.given);
        EXPECT_EQ(read, c.read) << c.given;
        EXPECT_EQ(keySheetResult(read, c.notation), c.result) << c.given;
    }
}

TEST(FieldSheetValues, RespellingKeepsTheRoot) {
    KeySelection selection{1, false, false};
    EXPECT_EQ(keySheetResult(selection, ChordNotation::angloSaxon), "C#");
    selection.flats = true;
    EXPECT_EQ(keySheetResult(selection, ChordNotation::angloSaxon), "Db");
    EXPECT_EQ(keySheetResult(selection, ChordNotation::latin), "REb");
}

TEST(FieldSheetValues, DurationFieldsAndTotals) {
    struct Fields {
        std::optional<int> given;
        const char* minutes;
        const char* seconds;
    };
    // Minutes are not turned into hours: 3725 is 62 * 60 + 5. Past 99 minutes the fields stop at
    // 99:00, as 7200 shows.
    const Fields fields[] = {
        {245, "4", "05"}, {3725, "62", "05"}, {7200, "99", "00"}, {59, "0", "59"}, {std::nullopt, "", ""},
    };
    for (const auto& f : fields) {
        const auto shown = durationFieldsFor(f.given);
        EXPECT_EQ(shown.minutes, f.minutes) << f.given.value_or(-1);
        EXPECT_EQ(shown.seconds, f.seconds) << f.given.value_or(-1);
    }
    struct Total {
        const char* minutes;
        const char* seconds;
        std::optional<int> total;
    };
    // None stands for input that cannot be applied: seconds above 59, letters, or a total of zero.
    // Blank seconds count as zero, so 3 minutes alone are 180.
    const Total totals[] = {
        {"4", "05", 245},  {"99", "00", 5940}, {"", "90", std::nullopt}, {"1", "30", 90},
        {"3", "", 180},    {"0", "00", std::nullopt}, {"", "", std::nullopt}, {"99", "59", 5999},
        {" 2", "5 ", 125}, {"x", "1", std::nullopt},
    };
    for (const auto& t : totals) {
        EXPECT_EQ(durationTotal(t.minutes, t.seconds), t.total) << t.minutes << ":" << t.seconds;
    }
}

TEST(FieldSheetValues, DetailRows) {
    const std::vector<DetailRow> rows{
        {.key = "composer", .value = "  Ann  "},
        {.key = "year", .value = ""},
        {.custom = true, .name = "   ", .value = "lost"},
        {.custom = true, .name = " composer ", .value = "Bo"},
        {.custom = true, .name = "CCLI", .value = "1"},
        {.custom = true, .name = "CCLI", .value = "2"},
    };
    // Names and values are trimmed, the row with a blank name is dropped, and an empty value
    // stays. The order is kept and repeated names are not merged.
    EXPECT_EQ(detailsFromRows(rows), (std::vector<DirectivePair>{
                                         {"composer", "Ann"},
                                         {"year", ""},
                                         {"composer", "Bo"},
                                         {"CCLI", "1"},
                                         {"CCLI", "2"},
                                     }));
    // The chips look at the rows' keys only: a row of one's own named composer hides nothing.
    EXPECT_EQ(detailKeysToOffer(rows),
              (std::vector<std::string>{"lyricist", "arranger", "album", "copyright", "subtitle"}));
    EXPECT_EQ(detailKeysToOffer({}).size(), 7u);
}

}  // namespace
}  // namespace bramet
