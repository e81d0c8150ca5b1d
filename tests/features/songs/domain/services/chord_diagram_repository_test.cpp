/*
 * Runs the chord diagram repository against small JSON datasets kept in memory, so each expected
 * voicing can be traced to a line of test data. A symbol is parsed into a chord, the repository
 * picks the best dataset entry for its root and suffix, and the resulting match records what was
 * asked for, what was used and where the voicings came from. Lookups depend on a prior load of the
 * instrument, so the fixture loads its repositories first, while the load tests build their own to
 * watch the unloaded state, repeated loads and broken assets. The index tests fill a match by hand
 * and need no repository.
 */
#include "features/songs/domain/services/chord_diagram_repository.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/logging/app_logger.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

// Three C major shapes, one minor, a slash entry written with a flat bass (stored
// under its sharp name), and
// entries the reader must skip or ignore.
constexpr const char* kGuitarData = R"({
  "strings": 6, "tuning": ["E2", "A2", "D3", "G3", "B3", "E4"],
  "chords": {
    "C": [
      {"suffix": "major", "positions": [
        {"frets": [-1, 3, 2, 0, 1, 0], "fingers": [0, 3, 2, 0, 1, 0]},
        {"frets": [-1, 1, 3, 3, 3, 1], "fingers": [0, 1, 2, 3, 4, 1], "baseFret": 3, "barres": [1]},
        {"frets": [1, 3, 3, 2, 1, 1], "fingers": [1, 3, 4, 2, 1, 1], "baseFret": 8, "barres": [1]}]},
      {"suffix": "minor", "positions": [
        {"frets": [-1, 1, 3, 3, 2, 1], "fingers": [0, 1, 3, 4, 2, 1], "baseFret": 3, "barres": [1]}]},
      {"suffix": "major", "positions": [
        {"frets": [0, 0, 0, 0, 0, 0], "fingers": [0, 0, 0, 0, 0, 0]}]},
      {"suffix": "minor/Eb", "positions": [
        {"frets": [-1, -1, 1, 0, 1, 3], "fingers": [0, 0, 1, 0, 2, 4]}]},
      {"suffix": "7", "positions": []}
    ],
    "C#": [
      {"suffix": "major", "positions": [
        {"frets": [-1, 1, 3, 3, 3, 1], "fingers": [0, 1, 2, 3, 4, 1], "baseFret": 4, "barres": [1]}]}
    ],
    "Db": [
      {"suffix": "minor", "positions": [
        {"frets": [-1, 1, 3, 3, 2, 1], "fingers": [0, 1, 3, 4, 2, 1], "baseFret": 4, "barres": [1]}]}
    ],
    "D": []
  }
})";

// Starts with a comma because it is spliced in right after the last element of the "C" list.
constexpr const char* kSlashEntry = R"(,
      {"suffix": "/E", "positions": [{"frets": [0, 3, 2, 0, 1, 0], "fingers": [0, 3, 2, 0, 1, 0]}]})";

// C# has only a major entry here. That makes C#m13 a chord whose root has data but whose suffix
// has none, the case that must be logged.
constexpr const char* kUkuleleData = R"({
  "strings": 4, "tuning": ["G4", "C4", "E4", "A4"],
  "chords": {
    "C": [{"suffix": "major", "positions": [{"frets": [0, 0, 0, 3], "fingers": [0, 0, 0, 3]}]}],
    "C#": [{"suffix": "major", "positions": [{"frets": [1, 1, 1, 4], "fingers": [1, 1, 1, 4], "barres": [1]}]}]
  }
})";

// Parser errors are not caught, so a symbol the parser rejects ends the test with an exception
// instead of passing as a failed lookup.
MusicalChord chord(std::string_view symbol) { return ChordParser::parse(symbol); }

// Builds the guitar data with one more entry under "C". The anchor must match the text of
// kGuitarData to the character: if it were not found, npos plus the anchor length would wrap to a
// small offset and the entry would land in the middle of the header.
std::string withSlashEntry() {
    std::string text = kGuitarData;
    const std::string anchor = R"({"suffix": "7", "positions": []})";
    text.insert(text.find(anchor) + anchor.size(), kSlashEntry);
    return text;
}

// Returns the shared pointer, not a finished repository, so that a test can keep its own handle
// and ask afterwards how often an asset was read. The paths must be the ones load asks for.
std::shared_ptr<MemoryAssetBundle> bundleWith(const std::string& guitar, const std::string& ukulele = kUkuleleData) {
    auto bundle = std::make_shared<MemoryAssetBundle>();
    bundle->put("assets/chords/guitar.json", guitar);
    bundle->put("assets/chords/ukulele.json", ukulele);
    return bundle;
}

// GoogleTest creates a new fixture object for each test, so loaded state never carries over from
// one test to the next.
class ChordDiagramRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        repository.load(FrettedInstrument::guitar);
        repository.load(FrettedInstrument::ukulele);
        withSlash.load(FrettedInstrument::guitar);
    }
    ChordDiagramRepository repository{bundleWith(kGuitarData)};
    // Differs from repository only by the "/E" entry, which turns C/E from a dropped bass into an
    // exact hit. Only its guitar data is loaded.
    ChordDiagramRepository withSlash{bundleWith(withSlashEntry())};
};

// Traces the order of attempts through the match. For Cmaj7/E the guitar data has neither the bass
// nor maj7, so the lookup ends at "major" with three voicings, keeps "maj7" as the requested
// suffix and reports E as the dropped bass.
TEST_F(ChordDiagramRepositoryTest, LookupFallsBackToSimplerChords) {
    struct Case {
        const char* symbol;
        bool slashData;
        std::size_t voicings;
        const char* requested;
        const char* used;
        // Empty both when the symbol has no bass and when the bass was honoured. Only a bass that
        // had to be given up is named here.
        std::optional<std::string> droppedBass;
        ChordDiagramFallback fallback;
    };
    // Plain C expects three voicings, not four, because the second "major" entry does not add to
    // the first. C/Fb finds "/E" and Cm/Eb finds "minor/D#" since the bass is compared by its
    // sharp name. "Do" is the solfège spelling of C.
    const Case cases[] = {
        {"C", false, 3, "major", "major", std::nullopt, ChordDiagramFallback::none},
        {"Cmaj7", false, 3, "maj7", "major", std::nullopt, ChordDiagramFallback::simplifiedQuality},
        {"Cm7", false, 1, "m7", "minor", std::nullopt, ChordDiagramFallback::simplifiedQuality},
        {"C/E", false, 3, "major", "major", "E", ChordDiagramFallback::droppedBassNote},
        {"Cmaj7/E", false, 3, "maj7", "major", "E", ChordDiagramFallback::simplifiedQualityAndDroppedBass},
        {"C/E", true, 1, "/E", "/E", std::nullopt, ChordDiagramFallback::none},
        {"C/Fb", true, 1, "/E", "/E", std::nullopt, ChordDiagramFallback::none},
        {"Cm/Eb", false, 1, "minor/D#", "minor/D#", std::nullopt, ChordDiagramFallback::none},
        {"Cm/D#", false, 1, "minor/D#", "minor/D#", std::nullopt, ChordDiagramFallback::none},
        {"C7", false, 3, "7", "major", std::nullopt, ChordDiagramFallback::simplifiedQuality},
        {"Do", false, 3, "major", "major", std::nullopt, ChordDiagramFallback::none},
    };
    for (const auto& c : cases) {
        const auto& repo = c.slashData ? withSlash : repository;
        const auto match = repo.lookup(FrettedInstrument::guitar, chord(c.symbol));
        // Must be an ASSERT: the lines below dereference the match, which would be undefined on an
        // empty optional.
        ASSERT_TRUE(match) << c.symbol;
        EXPECT_EQ(match->voicings.size(), c.voicings) << c.symbol;
        EXPECT_EQ(match->root, "C") << c.symbol;
        EXPECT_EQ(match->requestedSuffix, c.requested) << c.symbol;
        EXPECT_EQ(match->usedSuffix, c.used) << c.symbol;
        EXPECT_EQ(match->droppedBass, c.droppedBass) << c.symbol;
        EXPECT_EQ(match->fallback(), c.fallback) << c.symbol;
        // No shapes were passed to the lookup, so nothing may be marked as authored or custom,
        // whichever fallback was taken.
        EXPECT_FALSE(match->hasAuthored) << c.symbol;
        EXPECT_TRUE(match->customShapeIds.empty()) << c.symbol;
    }
}

// The later "major" entry holds six open strings, so its compact form would begin with 000000.
// Seeing x32010 in front shows that the first entry was kept.
TEST_F(ChordDiagramRepositoryTest, FirstEntryOfASuffixWinsAndEmptyEntriesAreSkipped) {
    const auto major = repository.lookup(FrettedInstrument::guitar, chord("C"));
    ASSERT_TRUE(major);
    EXPECT_EQ(major->voicings.front().compactForm(), "x32010");
    // Frets are relative to baseFret: with a base of 3, a stored 1 means the third fret and a
    // stored 3 the fifth. The second voicing must keep this value or it would be drawn two frets
    // too low.
    EXPECT_EQ(major->voicings[1].baseFret, 3);
    EXPECT_EQ(major->voicings[1].barres, std::vector<int>{1});
    // "7" has no positions, so C7 falls back instead of giving an empty match.
    EXPECT_EQ(repository.lookup(FrettedInstrument::guitar, chord("C7"))->usedSuffix, "major");
}

// Db and C# must give equal matches, with the root reported by its sharp name even when the symbol
// was written with a flat.
TEST_F(ChordDiagramRepositoryTest, RootsAreLookedUpBySharpName) {
    const auto flat = repository.lookup(FrettedInstrument::guitar, chord("Db"));
    const auto sharp = repository.lookup(FrettedInstrument::guitar, chord("C#"));
    ASSERT_TRUE(flat && sharp);
    EXPECT_EQ(*flat, *sharp);
    EXPECT_EQ(flat->root, "C#");
    // An entry stored under a flat name is never found.
    test::LogCapture log;
    // The data does hold a minor shape under "Db", but the lookup asks for "C#", which has only
    // major. A minor chord is not simplified to major, so there is no match.
    EXPECT_FALSE(repository.lookup(FrettedInstrument::guitar, chord("Dbm")));
    // The message joins the sharp root and the canonical suffix, hence "C#minor" for a symbol
    // written Dbm.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[ChordDiagram] Nessuna posizione per C#minor su guitar"});
}

// Separates a gap in the data from a root that has nothing to offer. The first is worth a log
// line; an absent root, an empty list and a chord without a root stay silent.
TEST_F(ChordDiagramRepositoryTest, NoMatchLogsOnlyWhenTheRootHasData) {
    test::LogCapture log;
    EXPECT_FALSE(repository.lookup(FrettedInstrument::ukulele, chord("C#m13")));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[ChordDiagram] Nessuna posizione per C#m13 su ukulele"});
    // Drops the line logged for C#m13, so the final check sees only what the three guitar lookups
    // wrote.
    log.clear();
    EXPECT_FALSE(repository.lookup(FrettedInstrument::guitar, chord("E")));   // no entry for the root
    EXPECT_FALSE(repository.lookup(FrettedInstrument::guitar, chord("D")));   // an empty entry
    EXPECT_FALSE(repository.lookup(FrettedInstrument::guitar, chord("N.C.")));  // no root at all
    EXPECT_TRUE(log.lines().empty());
}

TEST(ChordDiagramPreferenceKeyTest, KeysUseSharpNamesAndCanonicalSuffixes) {
    // A key is the sharp root, the canonical suffix and the bass if there is one. Major is left
    // out, so C gives "C" and Bb/D gives "A#/D", while minor is spelled out as in "Aminor/E". The
    // slash in C6/9 belongs to the quality and vanishes in "C69". Letter case counts: CMaj7 and
    // Cmaj7 keep different keys.
    const std::pair<const char*, const char*> cases[] = {
        {"C", "C"},          {"Cm", "Cminor"},   {"Db7", "C#7"},     {"Bb/D", "A#/D"},
        {"Dom7/Sol", "Cm7/G"}, {"Am", "Aminor"}, {"A", "A"},         {"Am/E", "Aminor/E"},
        {"CMaj7", "CMaj7"},  {"Cmaj7", "Cmaj7"}, {"C7+", "Cmaj7"},   {"C6/9", "C69"},
        {"Csus", "Csus4"},   {"Cb", "B"},        {"E#m7b5", "Fm7b5"},
    };
    for (const auto& [symbol, key] : cases) {
        EXPECT_EQ(ChordDiagramRepository::preferenceKey(chord(symbol)), key) << symbol;
    }
    EXPECT_EQ(ChordDiagramRepository::preferenceKey(chord("N.C.")), std::nullopt);
    // Built by hand, without the parser, to reach the key function with a root name it does not
    // know. It must return no key, not one made from the raw text.
    EXPECT_EQ(ChordDiagramRepository::preferenceKey(MusicalChord{.root = "H", .extension = "7"}), std::nullopt);
}

// Both "minor" and "minor/E" are present, so only the order of the attempts decides. Getting
// 002210 instead of x02210 shows that the suffix with the bass is tried before the plain one.
TEST_F(ChordDiagramRepositoryTest, SlashChordsAskForTheSuffixWithTheBass) {
    // Am/E asks the data for "minor/E" first.
    auto bundle = bundleWith(R"({"strings": 6, "tuning": [], "chords": {"A": [
        {"suffix": "minor", "positions": [{"frets": [-1, 0, 2, 2, 1, 0], "fingers": [0, 0, 2, 3, 1, 0]}]},
        {"suffix": "minor/E", "positions": [{"frets": [0, 0, 2, 2, 1, 0], "fingers": [0, 0, 2, 3, 1, 0]}]}]}})");
    ChordDiagramRepository repo(bundle);
    repo.load(FrettedInstrument::guitar);
    const auto match = repo.lookup(FrettedInstrument::guitar, chord("Am/E"));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->usedSuffix, "minor/E");
    EXPECT_EQ(match->voicings.front().compactForm(), "002210");
}

// Pins the layout of voicings: the authored shape at 0, then the dataset, then the custom shapes.
// With six voicings, one authored and two custom, the dataset has 6 - 1 - 2 = 3 and fills 1 to 3,
// so custom shapes start at 4. A change to this order must be made in the index methods too.
TEST(ChordDiagramMatchTest, IndexSchemeWithAuthoredDataAndCustomShapes) {
    ChordDiagramMatch match;
    match.voicings.assign(6, ChordVoicing{});
    match.hasAuthored = true;
    match.customShapeIds = {"s1", "s2"};
    EXPECT_EQ(match.datasetCount(), 3);
    EXPECT_EQ(match.customStart(), 4);

    struct IndexCase {
        std::optional<int> position;
        std::optional<std::string_view> shapeId;
        int index;
    };
    // A saved position counts within the dataset and is clamped to it: 5 becomes the last one,
    // index 3, and -2 the first, index 1. A known shape id wins over the position, so {1, "s1"}
    // gives 4. An unknown id is ignored: the position decides if there is one, otherwise the
    // result is index 0.
    const IndexCase indexCases[] = {
        {5, std::nullopt, 3}, {-2, std::nullopt, 1}, {std::nullopt, std::nullopt, 0}, {0, std::nullopt, 1},
        {std::nullopt, "s2", 5}, {1, "s1", 4}, {1, "deleted", 2}, {std::nullopt, "deleted", 0},
    };
    for (const auto& c : indexCases) {
        EXPECT_EQ(match.indexFor(c.position, c.shapeId), c.index)
            << c.position.value_or(-99) << " " << c.shapeId.value_or("none");
    }
    // The way back from an index to a dataset position: index 1 is position 0 because the authored
    // shape comes first. The authored and custom indexes have no dataset position and give
    // nullopt.
    const std::pair<int, std::optional<int>> saved[] = {{0, std::nullopt}, {1, 0}, {2, 1}, {3, 2},
                                                        {4, std::nullopt}, {5, std::nullopt}};
    for (const auto& [index, position] : saved) EXPECT_EQ(match.savedFor(index), position) << index;
    EXPECT_EQ(match.shapeIdAt(4), "s1");
    EXPECT_EQ(match.shapeIdAt(5), "s2");
    // Index 3 is the last dataset voicing and 6 is one past the end, so both sides of the custom
    // range are covered.
    EXPECT_EQ(match.shapeIdAt(3), std::nullopt);
    EXPECT_EQ(match.shapeIdAt(6), std::nullopt);

    // Without an authored shape nothing shifts, and index and dataset position are the same
    // number.
    ChordDiagramMatch plain;
    plain.voicings.assign(2, ChordVoicing{});
    EXPECT_EQ(plain.savedFor(0), 0);
    EXPECT_EQ(plain.savedFor(1), 1);
    EXPECT_EQ(plain.indexFor(7), 1);
    // An empty match also answers 0, although it has no voicing there. Check that voicings is not
    // empty before using the index.
    EXPECT_EQ(ChordDiagramMatch{}.indexFor(3, "s1"), 0);
}

// Six voicings come out of one authored, three from the data and two custom. The custom shape with
// four strings does not fit the guitar and is left out together with its id, so the ids keep
// lining up with the last voicings.
TEST_F(ChordDiagramRepositoryTest, AuthoredAndCustomVoicingsJoinTheDataInOrder) {
    const ChordVoicing authored{{3, 2, 0, 0, 0, 3}, {2, 1, 0, 0, 0, 3}};
    const ChordVoicing custom{{-1, 3, 5, 5, 5, 3}, {0, 1, 2, 3, 4, 1}};
    const ChordVoicing ukuleleShape{{0, 0, 0, 3}, {0, 0, 0, 3}};
    const auto match = repository.lookup(FrettedInstrument::guitar, chord("Cmaj7/E"), authored,
                                         {{"a", custom}, {"too-few-strings", ukuleleShape}, {"b", custom}});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->voicings.size(), 6u);
    EXPECT_EQ(match->voicings.front(), authored);
    // Index 4 is the first custom slot: one authored shape plus three from the dataset.
    EXPECT_EQ(match->voicings[4], custom);
    EXPECT_TRUE(match->hasAuthored);
    EXPECT_EQ(match->customShapeIds, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(match->datasetCount(), 3);
    // With the song's own shape the match is the chord itself.
    EXPECT_EQ(match->requestedSuffix, "maj7");
    // The same chord without an authored shape reports "major" and a dropped E. An authored shape
    // belongs to the exact chord, so used equals requested and no fallback is reported, even
    // though simplified dataset voicings follow it.
    EXPECT_EQ(match->usedSuffix, "maj7");
    EXPECT_EQ(match->droppedBass, std::nullopt);
    EXPECT_EQ(match->fallback(), ChordDiagramFallback::none);

    // Without it, the data's fallback stays visible.
    const auto customOnly = repository.lookup(FrettedInstrument::guitar, chord("Cmaj7/E"), std::nullopt, {{"a", custom}});
    ASSERT_TRUE(customOnly);
    EXPECT_FALSE(customOnly->hasAuthored);
    EXPECT_EQ(customOnly->usedSuffix, "major");
    EXPECT_EQ(customOnly->droppedBass, "E");
    // With no authored shape the dataset starts at 0, so the custom shapes begin at 3 instead of
    // 4.
    EXPECT_EQ(customOnly->customStart(), 3);
}

// Passes a guitar shape both as authored and as custom. The result must equal a lookup without
// extra shapes, and the check that plain has a value keeps two empty results from counting as
// equal.
TEST_F(ChordDiagramRepositoryTest, ShapesOfAnotherStringCountAreDropped) {
    const ChordVoicing sixStrings{{3, 2, 0, 0, 0, 3}, {2, 1, 0, 0, 0, 3}};
    const auto plain = repository.lookup(FrettedInstrument::ukulele, chord("C"));
    const auto withGuitarShape = repository.lookup(FrettedInstrument::ukulele, chord("C"), sixStrings, {{"g", sixStrings}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(withGuitarShape, plain);
}

TEST_F(ChordDiagramRepositoryTest, CustomShapesAloneStillGiveAMatch) {
    test::LogCapture log;
    const ChordVoicing custom{{2, 2, 1, 0}, {2, 3, 1, 0}};
    // C#m13 has no dataset voicing on the ukulele, yet one custom shape is enough for a match.
    // Used equals requested here, since no simpler dataset chord stood in for it.
    const auto match = repository.lookup(FrettedInstrument::ukulele, chord("C#m13"), std::nullopt, {{"mine", custom}});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->voicings, std::vector<ChordVoicing>{custom});
    EXPECT_EQ(match->root, "C#");
    EXPECT_EQ(match->datasetCount(), 0);
    EXPECT_EQ(match->requestedSuffix, "m13");
    EXPECT_EQ(match->usedSuffix, "m13");
    // There is no dataset range to clamp position 2 into, so the index falls to 0, which is the
    // custom shape here.
    EXPECT_EQ(match->indexFor(2), 0);
    // A root without any data entry works the same way.
    const auto noEntry = repository.lookup(FrettedInstrument::ukulele, chord("Ebm"), std::nullopt, {{"mine", custom}});
    ASSERT_TRUE(noEntry);
    EXPECT_EQ(noEntry->root, "D#");
    EXPECT_EQ(noEntry->usedSuffix, "minor");
    // No root: nothing to key the shapes by.
    EXPECT_FALSE(repository.lookup(FrettedInstrument::ukulele, chord("N.C."), std::nullopt, {{"mine", custom}}));
}

// Before loading, the string count reads 6 even for the ukulele, and a lookup finds nothing even
// when shapes are handed to it. Each instrument is loaded separately.
TEST(ChordDiagramRepositoryLoadTest, NothingIsFoundBeforeLoading) {
    ChordDiagramRepository repository(bundleWith(kGuitarData));
    EXPECT_FALSE(repository.isLoaded(FrettedInstrument::guitar));
    EXPECT_EQ(repository.stringCount(FrettedInstrument::ukulele), 6);
    const ChordVoicing custom{{0, 0, 0, 3}, {0, 0, 0, 3}};
    EXPECT_FALSE(repository.lookup(FrettedInstrument::ukulele, chord("C"), custom, {{"mine", custom}}));
    repository.load(FrettedInstrument::ukulele);
    EXPECT_TRUE(repository.isLoaded(FrettedInstrument::ukulele));
    EXPECT_FALSE(repository.isLoaded(FrettedInstrument::guitar));
    EXPECT_EQ(repository.stringCount(FrettedInstrument::ukulele), 4);
}

// The second load must not go back to the bundle, and loading the guitar must not touch the
// ukulele asset.
TEST(ChordDiagramRepositoryLoadTest, LoadReadsTheAssetOnce) {
    auto bundle = bundleWith(kGuitarData);
    ChordDiagramRepository repository(bundle);
    repository.load(FrettedInstrument::guitar);
    repository.load(FrettedInstrument::guitar);
    EXPECT_EQ(bundle->readCount("assets/chords/guitar.json"), 1);
    EXPECT_EQ(bundle->readCount("assets/chords/ukulele.json"), 0);
}

// A failed load must change nothing: the instrument stays unloaded, the string count stays at 6
// and a later load may succeed.
TEST(ChordDiagramRepositoryLoadTest, BrokenAssetsFailTheLoadAndLeaveTheInstrumentUnloaded) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<ChordAssetErrorType> type;  // none: the asset is missing
    };
    // Text that does not parse, the empty text included, is invalidJson. Valid JSON of the wrong
    // shape is invalidFormat, and values are not converted: "6" as text is refused as a string
    // count, and so is 0.
    const Case cases[] = {
        {"missing asset", nullptr, std::nullopt},
        {"not JSON", "{\"strings\": 6,", ChordAssetErrorType::invalidJson},
        {"empty text", "", ChordAssetErrorType::invalidJson},
        {"not an object", "[]", ChordAssetErrorType::invalidFormat},
        {"no strings", R"({"tuning": [], "chords": {}})", ChordAssetErrorType::invalidFormat},
        {"strings as text", R"({"strings": "6", "tuning": [], "chords": {}})", ChordAssetErrorType::invalidFormat},
        {"strings out of range", R"({"strings": 0, "tuning": [], "chords": {}})", ChordAssetErrorType::invalidFormat},
        {"no tuning", R"({"strings": 6, "chords": {}})", ChordAssetErrorType::invalidFormat},
        {"chords as list", R"({"strings": 6, "tuning": [], "chords": []})", ChordAssetErrorType::invalidFormat},
        {"entries not a list", R"({"strings": 6, "tuning": [], "chords": {"C": {}}})", ChordAssetErrorType::invalidFormat},
        {"entry without suffix", R"({"strings": 6, "tuning": [], "chords": {"C": [{"positions": []}]}})",
         ChordAssetErrorType::invalidFormat},
        {"suffix not a text", R"({"strings": 6, "tuning": [], "chords": {"C": [{"suffix": 7, "positions": []}]}})",
         ChordAssetErrorType::invalidFormat},
        {"position without fingers",
         R"({"strings": 6, "tuning": [], "chords": {"C": [{"suffix": "major", "positions": [{"frets": [0]}]}]}})",
         ChordAssetErrorType::invalidFormat},
    };
    for (const auto& c : cases) {
        auto bundle = std::make_shared<MemoryAssetBundle>();
        // A null text leaves the bundle without the asset, which is how the missing case is made.
        if (c.text) bundle->put("assets/chords/guitar.json", c.text);
        ChordDiagramRepository repository(bundle);
        if (!c.type) {
            EXPECT_THROW(repository.load(FrettedInstrument::guitar), AssetError) << c.name;
        } else {
            // A plain EXPECT_THROW could not look at the error type, hence the try block.
            // ADD_FAILURE is reached only if the load went through.
            try {
                repository.load(FrettedInstrument::guitar);
                ADD_FAILURE() << "loaded " << c.name;
            } catch (const ChordAssetError& error) {
                EXPECT_EQ(error.type(), *c.type) << c.name;
            }
        }
        EXPECT_FALSE(repository.isLoaded(FrettedInstrument::guitar)) << c.name;
        EXPECT_EQ(repository.stringCount(FrettedInstrument::guitar), 6) << c.name;
        // A later load tries again.
        bundle->put("assets/chords/guitar.json", R"({"strings": 7, "tuning": [], "chords": {}})");
        // Seven strings differ from the value of 6 reported while unloaded, so the new count can
        // only come from this load.
        repository.load(FrettedInstrument::guitar);
        EXPECT_EQ(repository.stringCount(FrettedInstrument::guitar), 7) << c.name;
    }
}

// Keyboard and bass give nullopt, so callers must be ready for a mode without chord diagrams.
TEST(InstrumentModeFrettedInstrumentTest, OnlyGuitarAndUkuleleAreFretted) {
    EXPECT_EQ(frettedInstrument(InstrumentMode::guitar), FrettedInstrument::guitar);
    EXPECT_EQ(frettedInstrument(InstrumentMode::ukulele), FrettedInstrument::ukulele);
    EXPECT_EQ(frettedInstrument(InstrumentMode::keyboard), std::nullopt);
    EXPECT_EQ(frettedInstrument(InstrumentMode::bass), std::nullopt);
}

}  // namespace
}  // namespace bramet
