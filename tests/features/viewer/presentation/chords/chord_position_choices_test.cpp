#include "features/viewer/presentation/chords/chord_position_choices.hpp"

#include <gtest/gtest.h>

#include "core/data/database_test_support.hpp"
#include "features/songs/data/repository_test_support.hpp"
#include "features/songs/data/sqlite_chord_shape_repositories.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet::test {
namespace {

using Clock = std::chrono::system_clock;
constexpr auto guitar = FrettedInstrument::guitar;

CustomChordShape shapeAt(const std::string& id, const std::string& chord, int minute) {
    return CustomChordShape{id, chord, "guitar", "x 0 2 2 1 0", "0 0 2 3 1 0",
                            Clock::time_point{} + std::chrono::minutes(minute)};
}

// The song's own shape first, then three data positions, then the user's own.
ChordDiagramMatch matchOf(bool authored, std::vector<std::string> ids = {}) {
    ChordDiagramMatch m;
    int count = (authored ? 1 : 0) + 3 + static_cast<int>(ids.size());
    m.voicings.assign(static_cast<std::size_t>(count), ChordVoicing{.frets = {-1, 0, 2, 2, 1, 0}});
    m.hasAuthored = authored;
    m.customShapeIds = std::move(ids);
    return m;
}

struct ChordPositionChoicesTest : ::testing::Test {
    LibraryFile library;
    std::unique_ptr<AppDatabase> db = library.openMain();
    std::shared_ptr<SqliteChordVoicingPreferenceRepository> preferences =
        std::make_shared<SqliteChordVoicingPreferenceRepository>(*db);
    std::shared_ptr<SqliteCustomChordShapeRepository> shapes = std::make_shared<SqliteCustomChordShapeRepository>(*db);

    std::unique_ptr<ChordPositionChoices> loaded() {
        auto holder = std::make_unique<ChordPositionChoices>(preferences, shapes);
        // The holder reads three times in a row per instrument; the worker
        // answers in order, so after three round trips of ours it is done.
        for (int i = 0; i < 4; ++i) settle();
        return holder;
    }
    std::map<std::string, int> storedPositions() {
        return await<std::map<std::string, int>>([&](auto done) { preferences->getAll("guitar", done); });
    }
    std::map<std::string, std::string> storedChoices() {
        return await<std::map<std::string, std::string>>([&](auto done) { preferences->getShapeChoices("guitar", done); });
    }
    void settle() { await<std::map<std::string, int>>([&](auto done) { preferences->getAll("guitar", done); }); }
};

TEST_F(ChordPositionChoicesTest, KeysAreTheChordsNotTheirSpelling) {
    const struct {
        const char* chord;
        std::optional<std::string> key;
    } cases[] = {
        {"C/G", "C/G"}, {"C", "C"}, {"Cm", "Cminor"}, {"Cmin", "Cminor"}, {"Db7", "C#7"}, {"", std::nullopt}, {"H?x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chord);
        EXPECT_EQ(ChordPositionChoices::keyFor(c.chord), c.key);
    }
}

TEST_F(ChordPositionChoicesTest, ChoosingFromAMatchStoresTheRightChoice) {
    auto holder = loaded();
    // The song's shape is index 0 and is not counted: index 2 is data position 1.
    holder->choose(guitar, "Am", matchOf(true), 2);
    settle();
    EXPECT_EQ(storedPositions().at("Aminor"), 1);
    EXPECT_EQ(holder->choicesFor(guitar).positions.at("Aminor"), 1);
    // The song's own shape again: the stored row goes.
    holder->choose(guitar, "Am", matchOf(true), 0);
    settle();
    EXPECT_FALSE(storedPositions().contains("Aminor"));
    EXPECT_FALSE(holder->choicesFor(guitar).positions.contains("Aminor"));
    // An own shape, then a data position: the row has the position and no shape id.
    holder->choose(guitar, "G", matchOf(false, {"s1"}), 3);
    settle();
    EXPECT_EQ(storedChoices().at("G"), "s1");
    holder->choose(guitar, "G", matchOf(false, {"s1"}), 1);
    settle();
    EXPECT_EQ(storedPositions().at("G"), 1);
    EXPECT_FALSE(storedChoices().contains("G"));
    EXPECT_FALSE(holder->choicesFor(guitar).shapeChoices.contains("G"));
}

TEST_F(ChordPositionChoicesTest, NothingToClearAndUnreadableChordsChangeNothing) {
    auto holder = loaded();
    int emissions = 0;
    holder->state().signalChanged().connect([&](const auto&) { ++emissions; });
    holder->clear(guitar, "E");
    holder->select(guitar, "", 2);
    holder->selectShape(guitar, "not a chord", "s1");
    bool done = false;
    holder->addShape(guitar, "", "x 0 2 2 1 0", "0 0 1 2 3 0", [&](auto) { done = true; });
    EXPECT_TRUE(pumpUntil(nullptr, [&] { return done; }));
    EXPECT_EQ(emissions, 0);
    EXPECT_TRUE(storedPositions().empty());
    EXPECT_TRUE(await<std::vector<CustomChordShape>>([&](auto d) { shapes->getAll("guitar", d); }).empty());
}

TEST_F(ChordPositionChoicesTest, OwnShapesAddEditDeleteAndRestore) {
    for (auto s : {shapeAt("a", "C", 1), shapeAt("b", "C", 2), shapeAt("c", "C", 3)}) {
        await<std::monostate>([&](auto done) { shapes->restore(s, done); });
    }
    await<std::monostate>([&](auto done) { preferences->saveShapeChoice("guitar", "C", "b", done); });
    auto holder = loaded();
    // Only own shapes and a shape choice stored: the entry is there with them.
    ASSERT_EQ(holder->choicesFor(guitar).shapes.at("C").size(), 3u);
    EXPECT_EQ(holder->choicesFor(guitar).shapeChoices.at("C"), "b");

    // Editing keeps the place and the id.
    auto b = holder->choicesFor(guitar).shapes.at("C")[1];
    bool written = false;
    holder->updateShape(guitar, b, "x 3 2 0 1 0", "0 3 2 0 1 0", [&](auto) { written = true; });
    EXPECT_EQ(holder->choicesFor(guitar).shapes.at("C")[1].frets, "x 3 2 0 1 0");  // at once
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return written; }));
    EXPECT_EQ(holder->choicesFor(guitar).shapes.at("C")[1].id, "b");

    // Deleting one that is not chosen keeps the choice; the chosen one drops it.
    holder->deleteShape(guitar, holder->choicesFor(guitar).shapes.at("C")[0]);
    EXPECT_EQ(holder->choicesFor(guitar).shapeChoices.at("C"), "b");
    auto chosen = holder->choicesFor(guitar).shapes.at("C")[0];
    holder->deleteShape(guitar, chosen);
    EXPECT_FALSE(holder->choicesFor(guitar).shapeChoices.contains("C"));
    settle();
    EXPECT_FALSE(storedChoices().contains("C"));

    // A data position chosen after the delete; the restore still wins and
    // the shape goes back between the others by creation time.
    holder->select(guitar, "C", 2);
    written = false;
    holder->restoreShape(guitar, chosen, [&](auto) { written = true; });
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return written; }));
    auto c = holder->choicesFor(guitar);
    ASSERT_EQ(c.shapes.at("C").size(), 2u);
    EXPECT_EQ(c.shapes.at("C")[0].id, "b");
    EXPECT_EQ(c.shapes.at("C")[1].id, "c");
    EXPECT_EQ(c.shapeChoices.at("C"), "b");
    EXPECT_FALSE(c.positions.contains("C"));
    settle();
    EXPECT_EQ(storedChoices().at("C"), "b");
    EXPECT_EQ(storedChoices().at("C"), c.shapeChoices.at("C"));

    // The last shape of a chord deleted: an empty list stays under its key.
    auto left = holder->choicesFor(guitar).shapes.at("C");
    for (const auto& s : left) holder->deleteShape(guitar, s);
    ASSERT_TRUE(holder->choicesFor(guitar).shapes.contains("C"));
    EXPECT_TRUE(holder->choicesFor(guitar).shapes.at("C").empty());
}

TEST_F(ChordPositionChoicesTest, AddedShapeIsStoredAndChosenAndLoadsWithOthersBeside) {
    await<std::monostate>([&](auto done) { preferences->save("guitar", "E", 1, done); });
    ChordPositionChoices holder(preferences, shapes);
    // Chosen before the stored value arrives: it wins; the stored E comes beside it.
    holder.select(guitar, "E", 3);
    holder.select(guitar, "A", 4);
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return holder.choicesFor(guitar).positions.size() == 2; }));
    EXPECT_EQ(holder.choicesFor(guitar).positions.at("E"), 3);
    bool added = false;
    holder.addShape(guitar, "Am", "x 0 2 2 1 0", "0 0 2 3 1 0", [&](auto) { added = true; });
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return added; }));
    auto c = holder.choicesFor(guitar);
    ASSERT_EQ(c.shapes.at("Aminor").size(), 1u);
    EXPECT_EQ(c.shapeChoices.at("Aminor"), c.shapes.at("Aminor")[0].id);
    EXPECT_EQ(c.shapes.at("Aminor")[0].instrument, "guitar");
    // Nothing stored for the ukulele: it never gets an entry.
    EXPECT_FALSE(holder.state().get().contains(FrettedInstrument::ukulele));
    // A new holder (the next start) reads all of it.
    ChordPositionChoices again(preferences, shapes);
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return again.choicesFor(guitar).shapeChoices.contains("Aminor"); }));
    EXPECT_EQ(again.choicesFor(guitar).positions.at("E"), 3);
    EXPECT_EQ(again.choicesFor(guitar).positions.at("A"), 4);
}

}  // namespace
}  // namespace bramet::test
