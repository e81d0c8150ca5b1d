/*
 * Exercises how a saved position, a custom shape, the song's own voicing and the bundled chord
 * data compete for the fingering that is shown. The fixture loads a small in-memory ukulele asset
 * into a repository, and its voicing helper sends a parsed symbol and the choices under test
 * through voicingFor. Saved positions are zero-based indexes into the asset's list, so the order
 * of the three JSON positions is part of what the tests expect. The last test needs no repository
 * and covers copying and the text form.
 */
#include "features/songs/domain/models/chord_diagram/chord_choices.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "features/songs/domain/utils/chords/chord_parser.hpp"

namespace bramet {
namespace {

// Three C major positions on the ukulele.
constexpr const char* kUkulele = R"({"strings": 4, "tuning": ["G4", "C4", "E4", "A4"], "chords": {
  "C": [{"suffix": "major", "positions": [
    {"frets": [0, 0, 0, 3], "fingers": [0, 0, 0, 3]},
    {"frets": [1, 3, 4, 3], "fingers": [1, 2, 4, 3], "baseFret": 5},
    {"frets": [3, 1, 2, 1], "fingers": [4, 1, 3, 2], "baseFret": 7}]}]}})";

// Frets and fingers are blank-separated text, so a shape with unusable text can be built here and
// drops out later, in voicingsFor.
CustomChordShape shape(std::string id, std::string frets, std::string fingers, std::string chord = "C") {
    return CustomChordShape{std::move(id), std::move(chord), "ukulele", std::move(frets), std::move(fingers), {}};
}

class ChordChoicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto bundle = std::make_shared<MemoryAssetBundle>();
        // The path has to be the one assetPath gives for the ukulele, and the text must be in the
        // bundle before load runs.
        bundle->put("assets/chords/ukulele.json", kUkulele);
        repository = std::make_unique<ChordDiagramRepository>(bundle);
        repository->load(FrettedInstrument::ukulele);
    }
    std::optional<ChordVoicing> voicing(const ChordChoices& choices, const char* symbol,
                                        const std::optional<ChordVoicing>& authored = std::nullopt) {
        return choices.voicingFor(*repository, FrettedInstrument::ukulele, ChordParser::parse(symbol), authored);
    }
    std::unique_ptr<ChordDiagramRepository> repository;
    // Finger 1 holds the last two strings at fret 3, which is why the barre list is {3}.
    const ChordVoicing authored{{5, 4, 3, 3}, {3, 2, 1, 1}, 1, {3}};
};

TEST_F(ChordChoicesTest, VoicingsForParsesShapesInOrder) {
    const ChordChoices choices{.shapes = {{"C", {shape("a", "5 4 3 3", "3 2 1 1"), shape("bad", "x 3 25 1", "0 0 0 0"),
                                                 shape("b", "12 12 12 15", "1 2")}}}};
    // The entry "bad" is skipped without stopping the shapes after it, so "a" and "b" end up at
    // indexes 0 and 1.
    const auto voicings = choices.voicingsFor("C");
    ASSERT_EQ(voicings.size(), 2u);
    EXPECT_EQ(voicings[0].first, "a");
    EXPECT_EQ(voicings[0].second, (ChordVoicing{{5, 4, 3, 3}, {3, 2, 1, 1}, 1, {3}}));
    EXPECT_EQ(voicings[1].first, "b");
    // Frets 12 12 12 15 are stored relative to base fret 12: 12 - 12 + 1 = 1 and 15 - 12 + 1 = 4.
    // Two fingers for four strings do not fit, so all the fingers become 0 and no barre results.
    EXPECT_EQ(voicings[1].second, (ChordVoicing{{1, 1, 1, 4}, {0, 0, 0, 0}, 12, {}}));
    EXPECT_TRUE(choices.voicingsFor("Cminor").empty());
    EXPECT_TRUE(choices.voicingsFor(std::nullopt).empty());
}

TEST_F(ChordChoicesTest, ChoosesTheVoicingToShow) {
    const auto custom = shape("mine", "5 4 3 3", "3 2 1 1");
    const auto sixStrings = shape("six", "x 3 2 0 1 0", "0 3 2 0 1 0");
    const ChordVoicing second{{1, 3, 4, 3}, {1, 2, 4, 3}, 5};
    const ChordVoicing third{{3, 1, 2, 1}, {4, 1, 3, 2}, 7};
    const ChordVoicing first{{0, 0, 0, 3}, {0, 0, 0, 3}};
    const ChordVoicing mine{{5, 4, 3, 3}, {3, 2, 1, 1}, 1, {3}};
    struct Case {
        const char* name;
        ChordChoices choices;
        std::optional<ChordVoicing> authored;
        ChordVoicing expected;
    };
    // The cases fix the precedence: a custom shape that still exists, then the saved position,
    // then the song's shape, then the first data position. Position 7 against three entries
    // resolves to index 2, the last one. A six-string shape has no place on four strings, so
    // choosing it has the same effect as choosing a deleted one.
    const Case cases[] = {
        {"nothing saved: first data position", {}, std::nullopt, first},
        {"nothing saved: the song's shape", {}, authored, authored},
        {"saved position", {.positions = {{"C", 1}}}, std::nullopt, second},
        {"saved position behind the song's shape", {.positions = {{"C", 1}}}, authored, second},
        {"position past the data shows the last", {.positions = {{"C", 7}}}, std::nullopt, third},
        {"saved custom shape wins over a position",
         {.positions = {{"C", 1}}, .shapeChoices = {{"C", "mine"}}, .shapes = {{"C", {custom}}}}, authored, mine},
        {"deleted custom shape falls back to the position",
         {.positions = {{"C", 2}}, .shapeChoices = {{"C", "gone"}}, .shapes = {{"C", {custom}}}}, std::nullopt, third},
        {"deleted custom shape without a position", {.shapeChoices = {{"C", "gone"}}}, std::nullopt, first},
        {"a shape of another string count is not offered",
         {.shapeChoices = {{"C", "six"}}, .shapes = {{"C", {sixStrings}}}}, std::nullopt, first},
        {"another chord's choice does not count", {.positions = {{"Cminor", 2}}}, std::nullopt, first},
    };
    for (const auto& c : cases) EXPECT_EQ(voicing(c.choices, "C", c.authored), c.expected) << c.name;
}

TEST_F(ChordChoicesTest, ChordsWithoutAKeyOrShapes) {
    // The asset has only C, so whatever is offered for D comes from these choices. Saved position
    // 1 lies past the end of a one-item list and still resolves to that item.
    const ChordChoices choices{.positions = {{"D", 1}}, .shapes = {{"D", {shape("d", "2 2 2 0", "1 2 3 0", "D")}}}};
    // No data for D: the custom shape alone is offered.
    EXPECT_EQ(voicing(choices, "D"), (ChordVoicing{{2, 2, 2, 0}, {1, 2, 3, 0}}));
    EXPECT_EQ(voicing({}, "D"), std::nullopt);
    // No root: no key, so index 0 and no custom shapes.
    EXPECT_EQ(voicing(choices, "N.C."), std::nullopt);
    ChordDiagramMatch match;
    // Three entries leave room for an index above 0, so the 0 below does not come from a list that
    // is too short.
    match.voicings.assign(3, ChordVoicing{});
    EXPECT_EQ(choices.indexIn(match, ChordParser::parse("N.C.")), 0);
}

TEST(ChordChoicesCopyTest, CopyWithKeepsOmittedMaps) {
    const ChordChoices choices{.positions = {{"C", 1}}, .shapeChoices = {{"G", "s"}}};
    const auto withShapes = choices.copyWith({.shapes = ChordCustomShapes{{"C", {shape("a", "0 0 0 3", "0 0 0 3")}}}});
    EXPECT_EQ(withShapes.positions, choices.positions);
    EXPECT_EQ(withShapes.shapeChoices, choices.shapeChoices);
    EXPECT_EQ(withShapes.shapes.at("C").size(), 1u);
    // An empty map that is given replaces the old one, while a map that is left out is kept.
    const auto cleared = withShapes.copyWith({.positions = ChordPositions{}});
    EXPECT_TRUE(cleared.positions.empty());
    EXPECT_EQ(cleared.shapes, withShapes.shapes);
    EXPECT_EQ(choices.copyWith({}), choices);
    EXPECT_EQ(ChordChoices{}.toString(), "ChordChoices(positions: {}, shapeChoices: {}, shapes: {})");
}

}  // namespace
}  // namespace bramet
