/*
 * Checks how custom chord shapes and voicing preferences are stored in SQLite and how the two
 * repositories affect each other. A ShapeFixture gives one open database to both, so a shape
 * removed through one changes the choices read through the other. Its helpers turn callback-style
 * calls into blocking ones, so each test reads as a plain sequence.
 */
#include "features/songs/data/sqlite_chord_shape_repositories.hpp"

#include <gtest/gtest.h>

#include "features/songs/data/repository_test_support.hpp"

namespace bramet {
namespace {

using test::await;
using Positions = std::map<std::string, int>;
using Choices = std::map<std::string, std::string>;

struct ShapeFixture {
    test::LibraryFile file;
    std::unique_ptr<AppDatabase> db = file.openMain();
    std::int64_t tick = 1'700'000'000;
    // Each call gives a time one second after the last, so shapes stamped by separate calls have a
    // definite oldest-first order. The lambda holds this, so a fixture must not be copied or
    // moved.
    std::function<DateTime()> clock = [this] {
        return DateTime::local(DateTime::Microseconds(std::chrono::seconds(tick++)));
    };
    // Members are built in declaration order, so db and clock must stay above both repositories.
    SqliteCustomChordShapeRepository shapes{*db, clock};
    SqliteChordVoicingPreferenceRepository voicings{*db, clock};

    CustomChordShape add(const std::string& chord, const std::string& instrument) {
        return await<CustomChordShape>(
            [&](auto done) { shapes.add(chord, "0 1 2 3", "x 3 2 0", instrument, std::move(done)); });
    }
    std::vector<CustomChordShape> all(const std::string& instrument) {
        return await<std::vector<CustomChordShape>>([&](auto done) { shapes.getAll(instrument, std::move(done)); });
    }
    Positions positions(const std::string& instrument) {
        return await<Positions>([&](auto done) { voicings.getAll(instrument, std::move(done)); });
    }
    Choices choices(const std::string& instrument) {
        return await<Choices>([&](auto done) { voicings.getShapeChoices(instrument, std::move(done)); });
    }
    void ok(const std::function<void(std::function<void(Outcome<std::monostate>)>)>& call) {
        await<std::monostate>(call);
    }
};

TEST(ChordShapeRepositories, ShapesComeBackOldestFirstPerInstrument) {
    ShapeFixture f;
    auto first = f.add("C", "guitar");
    auto second = f.add("D", "guitar");
    f.add("C", "ukulele");
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(f.all("guitar"), (std::vector<CustomChordShape>{first, second}));

    // update takes fingers before frets; the two strings differ so that swapped columns would show
    // below.
    f.ok([&](auto done) { f.shapes.update(first.id, "1 1 1 1", "0 0 0 0", std::move(done)); });
    auto updated = f.all("guitar").front();
    EXPECT_EQ(updated.id, first.id);
    EXPECT_EQ(updated.frets, "0 0 0 0");
    EXPECT_EQ(updated.fingers, "1 1 1 1");
    EXPECT_EQ(updated.createdAt, first.createdAt);
}

TEST(ChordShapeRepositories, PositionReplacesShapeChoiceAndClearIsQuiet) {
    ShapeFixture f;
    auto shape = f.add("Am", "guitar");
    f.ok([&](auto done) { f.voicings.saveShapeChoice("guitar", "Am", shape.id, std::move(done)); });
    EXPECT_EQ(f.choices("guitar"), (Choices{{"Am", shape.id}}));
    // Saving position 2 for Am also removes the shape chosen for Am, so one preference is left.
    f.ok([&](auto done) { f.voicings.save("guitar", "Am", 2, std::move(done)); });
    EXPECT_EQ(f.positions("guitar"), (Positions{{"Am", 2}}));
    EXPECT_TRUE(f.choices("guitar").empty());
    EXPECT_TRUE(f.positions("ukulele").empty());

    f.ok([&](auto done) { f.voicings.clear("guitar", "G", std::move(done)); });
    f.ok([&](auto done) { f.voicings.clear("guitar", "Am", std::move(done)); });
    EXPECT_TRUE(f.positions("guitar").empty());
}

TEST(ChordShapeRepositories, DeletingAShapeDropsItsChoicesAndRestoreKeepsItsPlace) {
    ShapeFixture f;
    auto old = f.add("E", "guitar");
    auto newer = f.add("F", "guitar");
    f.ok([&](auto done) { f.voicings.saveShapeChoice("guitar", "E", old.id, std::move(done)); });
    // Two chords point at the same shape, so the removal has to drop choices by shape id, not by
    // the shape's own chord.
    f.ok([&](auto done) { f.voicings.saveShapeChoice("guitar", "E7", old.id, std::move(done)); });
    f.ok([&](auto done) { f.shapes.remove(old.id, std::move(done)); });
    EXPECT_TRUE(f.choices("guitar").empty());
    EXPECT_EQ(f.all("guitar"), (std::vector<CustomChordShape>{newer}));

    // restore takes the whole old record, so its creation time puts it before newer again; the
    // dropped choices do not return.
    f.ok([&](auto done) { f.shapes.restore(old, std::move(done)); });
    EXPECT_EQ(f.all("guitar"), (std::vector<CustomChordShape>{old, newer}));
    EXPECT_TRUE(f.choices("guitar").empty());
}

}  // namespace
}  // namespace bramet
