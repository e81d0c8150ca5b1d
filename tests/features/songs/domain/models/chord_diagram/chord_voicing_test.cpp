/*
 * Checks the fretboard voicing value: its written forms, its equality and hash, and its reading
 * from JSON, along with the names and asset paths of the instruments. Frets are held relative to
 * baseFret, with -1 for a muted string and 0 for an open one, and the written forms turn them into
 * absolute frets. Reading JSON either gives a whole voicing or throws a ChordAssetError of type
 * invalidFormat.
 */
#include "features/songs/domain/models/chord_diagram/chord_voicing.hpp"

#include <unordered_set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bramet {
namespace {

TEST(ChordVoicingTest, FormsWriteAbsoluteFrets) {
    struct Case {
        const char* name;
        ChordVoicing voicing;
        const char* compact;
        const char* spoken;
        int highest;
    };
    // A fretted string is written as fret + baseFret - 1, so 3 on base 10 becomes 12, while muted
    // and open strings are not shifted. The compact form puts two-digit frets in parentheses to
    // keep the strings apart. The highest fret stays relative: the barre on 10 gives 3, not 12,
    // and a fully muted voicing gives 0.
    const Case cases[] = {
        {"open C", {{-1, 3, 2, 0, 1, 0}, {0, 3, 2, 0, 1, 0}}, "x32010", "x 3 2 0 1 0", 3},
        {"barre on 10", {{1, 3, 3, 2, 1, 1}, {1, 3, 4, 2, 1, 1}, 10, {1}}, "(10)(12)(12)(11)(10)(10)",
         "10 12 12 11 10 10", 3},
        {"ukulele C", {{0, 0, 0, 3}, {0, 0, 0, 3}}, "0003", "0 0 0 3", 3},
        {"all muted, any base", {{-1, -1}, {0, 0}, 7}, "xx", "x x", 0},
        {"open strings stay 0 above the nut", {{0, 1, 2}, {0, 1, 2}, 5}, "056", "0 5 6", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.voicing.compactForm(), c.compact) << c.name;
        EXPECT_EQ(c.voicing.spokenForm(), c.spoken) << c.name;
        EXPECT_EQ(c.voicing.highestFret(), c.highest) << c.name;
    }
}

TEST(ChordVoicingTest, EqualityAndHashCoverAllFields) {
    const ChordVoicing base{{1, 3, 3, 2, 1, 1}, {1, 3, 4, 2, 1, 1}, 1, {1}, false};
    ChordVoicing otherBase = base;
    otherBase.baseFret = 3;
    ChordVoicing otherBarres = base;
    otherBarres.barres = {};
    ChordVoicing otherCapo = base;
    otherCapo.capo = true;
    ChordVoicing otherFingers = base;
    otherFingers.fingers[0] = 2;
    EXPECT_EQ(base, ChordVoicing(base));
    EXPECT_EQ(std::hash<ChordVoicing>{}(base), std::hash<ChordVoicing>{}(ChordVoicing(base)));
    // The set drops equal values, so a size of 5 means that a change in base fret, barres, capo or
    // fingers is enough to make two voicings differ.
    std::unordered_set<ChordVoicing> all{base, otherBase, otherBarres, otherCapo, otherFingers};
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(ChordVoicing{}.baseFret, 1);
    EXPECT_EQ(ChordVoicing({-1, 0}, {0, 0}).toString(),
              "ChordVoicing(frets: [-1, 0], fingers: [0, 0], baseFret: 1, barres: [], capo: false)");
}

TEST(ChordVoicingTest, FromJsonReadsPositionsWithDefaults) {
    const auto full = ChordVoicing::fromJson(nlohmann::json::parse(
        R"({"frets": [1, 3, 3, 2, 1, 1], "fingers": [1, 3, 4, 2, 1, 1], "baseFret": 5, "barres": [1], "capo": true})"));
    EXPECT_EQ(full, (ChordVoicing{{1, 3, 3, 2, 1, 1}, {1, 3, 4, 2, 1, 1}, 5, {1}, true}));
    // Only frets and fingers are required; a missing baseFret, barres and capo read as 1, an empty
    // list and false.
    const auto plain = ChordVoicing::fromJson(nlohmann::json::parse(R"({"frets": [0, 0, 0, 3], "fingers": [0, 0, 0, 3]})"));
    EXPECT_EQ(plain, (ChordVoicing{{0, 0, 0, 3}, {0, 0, 0, 3}, 1, {}, false}));
}

TEST(ChordVoicingTest, FromJsonRefusesBrokenPositions) {
    // Each text is valid JSON, so the refusal has to come from fromJson and not from the parser.
    // Values are not coerced: 1.5 is not rounded, the text "3" is not a number and 1 is not true.
    // 99999999999 does not fit a 32-bit int and is refused instead of wrapping.
    const char* broken[] = {
        R"([1, 2])",
        R"({"fingers": [0]})",
        R"({"frets": [0]})",
        R"({"frets": "x32010", "fingers": [0]})",
        R"({"frets": [0, "x"], "fingers": [0, 0]})",
        R"({"frets": [0, 1.5], "fingers": [0, 0]})",
        R"({"frets": [0], "fingers": [0], "baseFret": "3"})",
        R"({"frets": [0], "fingers": [0], "barres": 1})",
        R"({"frets": [0], "fingers": [0], "capo": 1})",
        R"({"frets": [99999999999], "fingers": [0]})",
    };
    for (const char* text : broken) {
        try {
            ChordVoicing::fromJson(nlohmann::json::parse(text));
            // ADD_FAILURE records the failure and lets the loop go on, so one run reports every
            // text that was wrongly accepted.
            ADD_FAILURE() << "accepted " << text;
        } catch (const ChordAssetError& error) {
            EXPECT_EQ(error.type(), ChordAssetErrorType::invalidFormat) << text;
        }
    }
}

TEST(FrettedInstrumentTest, NamesAndAssetPaths) {
    EXPECT_EQ(enumName(FrettedInstrument::guitar), "guitar");
    EXPECT_EQ(enumName(FrettedInstrument::ukulele), "ukulele");
    EXPECT_EQ(enumFromName<FrettedInstrument>("ukulele"), FrettedInstrument::ukulele);
    EXPECT_EQ(assetPath(FrettedInstrument::guitar), "assets/chords/guitar.json");
    EXPECT_EQ(assetPath(FrettedInstrument::ukulele), "assets/chords/ukulele.json");
}

}  // namespace
}  // namespace bramet
