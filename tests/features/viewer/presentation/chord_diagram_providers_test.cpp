/*
 * Checks two holders of viewer choices that take in their stored values after construction, on the
 * main loop: chord positions per instrument from SQLite, and a bass-root flag from a JSON store.
 * Both tests set a choice against a stored value that arrives late and require the choice to win,
 * then read storage to see that it was written.
 */
#include "features/viewer/presentation/providers/chord_diagram_providers.hpp"

#include <gtest/gtest.h>

#include "core/data/database_test_support.hpp"
#include "core/data/preferences/json_preferences_store.hpp"
#include "features/songs/data/repository_test_support.hpp"
#include "features/songs/data/sqlite_chord_shape_repositories.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet::test {
namespace {

struct ChordChoicesTest : ::testing::Test {
    // Both repositories are built from *db, so the library and the database must stay declared
    // before them: members are built in this order and destroyed in reverse.
    LibraryFile library;
    std::unique_ptr<AppDatabase> db = library.openMain();
    std::shared_ptr<SqliteChordVoicingPreferenceRepository> preferences =
        std::make_shared<SqliteChordVoicingPreferenceRepository>(*db);
    std::shared_ptr<SqliteCustomChordShapeRepository> shapes = std::make_shared<SqliteCustomChordShapeRepository>(*db);
};

TEST_F(ChordChoicesTest, StoredChoicesLoadAndWhatWasChosenMeanwhileWins) {
    await<std::monostate>([&](auto done) { preferences->save("guitar", "A", 2, done); });
    await<std::monostate>([&](auto done) { preferences->save("guitar", "E", 1, done); });
    ChordPositionChoices choices(preferences, shapes);
    // Chosen before the stored value arrives.
    choices.select(FrettedInstrument::guitar, "A", 4);
    // The selection alone gives one entry, "A". A size of 2 therefore shows that the stored "E"
    // has arrived, and with it the load that could have overwritten "A".
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return choices.choicesFor(FrettedInstrument::guitar).positions.size() == 2; }));
    auto guitar = choices.choicesFor(FrettedInstrument::guitar);
    EXPECT_EQ(guitar.positions.at("A"), 4);
    EXPECT_EQ(guitar.positions.at("E"), 1);
    // Nothing stored for the ukulele: no entry at all.
    EXPECT_FALSE(choices.state().get().contains(FrettedInstrument::ukulele));
    // The choice was stored: a new holder reads it.
    ChordPositionChoices again(preferences, shapes);
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return again.choicesFor(FrettedInstrument::guitar).positions.size() == 2; }));
    EXPECT_EQ(again.choicesFor(FrettedInstrument::guitar).positions.at("A"), 4);
}

TEST(BassRootOnlyTest, StoredFlagArrivesAndAToggleFirstWins) {
    TempDir dir;
    JsonPreferencesStore store(dir.path());
    store.setBool(kBassRootOnlyKey, true);
    {
        BassRootOnly flag(&store);
        EXPECT_FALSE(flag.value());  // until the stored value is read
        ASSERT_TRUE(pumpUntil(nullptr, [&] { return flag.value(); }));
        flag.toggle();
        flag.toggle();
        EXPECT_TRUE(*store.getBool(kBassRootOnlyKey));
    }
    // The early toggle turns the initial false into true, so a late load that replaced it would
    // show as false.
    store.setBool(kBassRootOnlyKey, false);
    BassRootOnly early(&store);
    early.toggle();  // before the stored value is read: the toggle stays
    pumpPending(nullptr);
    EXPECT_TRUE(early.value());
    EXPECT_TRUE(*store.getBool(kBassRootOnlyKey));
}

}  // namespace
}  // namespace bramet::test
