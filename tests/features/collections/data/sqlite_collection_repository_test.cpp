/*
 * Runs the collection repository against a real SQLite library file and checks both what its
 * callbacks report and what the rows then hold. Repository calls deliver their result through a
 * callback, so the fixture wraps each one, pumps until the answer arrives and hands it back as a
 * plain value. Songs, setlists and settings are seeded with raw SQL on the same connection, and
 * raw queries read back columns the repository hides, such as integer ids and NULLs. Tests move
 * the fixture's clock by assigning to it before a call, which makes a write, or its absence,
 * visible in the timestamps.
 */
#include "features/collections/data/sqlite_collection_repository.hpp"

#include <gtest/gtest.h>

#include "core/data/database_test_support.hpp"

namespace bramet {
namespace {

// Stamp given to seeded rows. It differs from the fixture's clock, so an updated_at still equal to
// it shows that the repository did not touch the row.
constexpr const char* kT0 = "2025-01-01T00:00:00.000Z";

// A schema-31 library file with a clock that moves only when told to.
class CollectionRepositoryTest : public ::testing::Test {
protected:
    // The closure reads the member on each call rather than copying it, so assigning a new time in
    // a test takes effect for the next repository call.
    CollectionRepositoryTest()
        : db(file.openMain()), repo(*db, [this] { return now; }) {}

    // Turns a callback call into a blocking one. The callback writes into a local by reference, so
    // it has to fire while this function is still pumping. T appears only in the result, so
    // callers must name it. Use this directly when a failure is the expected outcome.
    template <typename T, typename Call>
    Outcome<T> await(Call&& call) {
        std::optional<Outcome<T>> result;
        call([&](Outcome<T> outcome) { result.emplace(std::move(outcome)); });
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return result.has_value(); }));
        return std::move(*result);
    }
    // For calls that must succeed: unwraps the outcome, leaving error cases to await.
    template <typename T, typename Call>
    T value(Call&& call) {
        return await<T>(std::forward<Call>(call)).value();
    }
    // For calls that report success without data, with monostate as the empty payload. The
    // std::function parameter gives the tests' generic lambdas a concrete callback type.
    void ok(const std::function<void(RepositoryDone<std::monostate>)>& call) { value<std::monostate>(call); }

    Collection create(const std::string& name, bool numbered = false) {
        return value<Collection>([&](auto done) { repo.createCollection(name, numbered, std::move(done)); });
    }
    // Inserts the row directly, so no repository logic runs. A null cover becomes SQL NULL, and
    // deleted fills deleted_at, which makes the song a tombstone. The collection is the integer
    // row id, not the uuid.
    void song(const std::string& uuid, const std::string& title, std::int64_t collection,
              const char* cover = nullptr, bool deleted = false) {
        test::execute(*db,
                      "INSERT INTO songs (uuid, title, cover_art_path, collection_id, created_at, updated_at, "
                      "deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                      {uuid, title, cover ? SqlValue(std::string(cover)) : SqlValue(SqlNull{}), collection, kT0, kT0,
                       deleted ? SqlValue(std::string(kT0)) : SqlValue(SqlNull{})});
    }
    // count returns the single integer a query yields, so it also serves to read an id column.
    std::int64_t collectionOf(const std::string& songUuid) {
        return test::count(*db, "SELECT collection_id FROM songs WHERE uuid = ?", {songUuid});
    }
    // The repository speaks in uuids while songs and setlists refer to the integer id; this
    // bridges the two.
    std::int64_t idOf(const Collection& c) { return test::count(*db, "SELECT id FROM collections WHERE uuid = ?", {c.uuid()}); }
    std::string current() {
        return value<std::string>([&](auto done) { repo.getCurrentCollectionUuid(std::move(done)); });
    }
    // Reads the raw column, where current() gives the resolved answer. The marker text keeps a
    // missing settings row apart from a row whose column is NULL.
    SqlValue storedCurrent() {
        auto rows = test::rows(*db, "SELECT current_collection_uuid FROM app_settings");
        return rows.empty() ? SqlValue(std::string("<no row>")) : rows.front().at(std::size_t{0});
    }

    // Declaration order matters: the database is opened from the file and the repository uses the
    // database. Destruction runs in reverse, so the repository goes first and the file last.
    test::LibraryFile file;
    std::unique_ptr<AppDatabase> db;
    DateTime now = test::utcTime(1'750'000'000'000);
    SqliteCollectionRepository repo;
};

TEST_F(CollectionRepositoryTest, CreateAppendsAfterEveryRowTombstonesIncludedAndTrims) {
    const Collection first = create("  Gospel  ", true);
    EXPECT_EQ(first.position(), 1);  // the default holds 0
    EXPECT_EQ(first.name(), "Gospel");
    EXPECT_TRUE(first.numbered());
    EXPECT_EQ(first.uuid().size(), 36u);

    const Collection second = create("Jazz");
    value<PendingCollectionDeletion>([&](auto done) { repo.deleteCollection(second.uuid(), std::move(done)); });
    // Jazz held position 2 and its tombstone still counts, so Rock gets 3 instead of reusing 2.
    EXPECT_EQ(create("Rock").position(), 3);

    // Trimming comes before the emptiness check, so a name of blanks alone is refused.
    const auto refused = await<Collection>([&](auto done) { repo.createCollection(" \t ", false, std::move(done)); });
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.errorMessage().find("non può essere vuoto"), std::string::npos);
    // The default, Gospel, the Jazz tombstone and Rock; the refused name added no row.
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM collections"), 4);

    const auto live = value<std::vector<Collection>>([&](auto done) { repo.getCollections(std::move(done)); });
    ASSERT_EQ(live.size(), 3u);
    EXPECT_TRUE(live[0].isDefault());
    EXPECT_EQ(live[1].name(), "Gospel");
    EXPECT_EQ(live[2].name(), "Rock");
}

TEST_F(CollectionRepositoryTest, UpdateWritesOnlyChangesAndTheDefaultNameEmptiesToNull) {
    const Collection c = create("Gospel");
    // The clock moves before the no-op update, so a needless write would show up as a new
    // updatedAt.
    now = test::utcTime(1'760'000'000'000);
    // Trimmed, this equals the stored name, and the numbered flag is unchanged too, so there is
    // nothing to write.
    ok([&](auto done) { repo.updateCollection(c.uuid(), " Gospel ", false, std::move(done)); });
    auto same = value<std::optional<Collection>>([&](auto done) { repo.getCollection(c.uuid(), std::move(done)); });
    EXPECT_EQ(same->updatedAt(), c.updatedAt());

    ok([&](auto done) { repo.updateCollection(c.uuid(), "Hymns", true, std::move(done)); });
    auto changed = value<std::optional<Collection>>([&](auto done) { repo.getCollection(c.uuid(), std::move(done)); });
    EXPECT_EQ(changed->name(), "Hymns");
    EXPECT_TRUE(changed->numbered());
    EXPECT_NE(changed->updatedAt(), c.updatedAt());
    EXPECT_EQ(changed->position(), c.position());

    const std::string def(defaultCollectionUuid);
    // Naming the default first makes the null below the result of clearing the name, not just its
    // initial state.
    ok([&](auto done) { repo.updateCollection(def, "Main", false, std::move(done)); });
    ok([&](auto done) { repo.updateCollection(def, "   ", false, std::move(done)); });
    auto dflt = value<std::optional<Collection>>([&](auto done) { repo.getCollection(def, std::move(done)); });
    EXPECT_EQ(dflt->name(), std::nullopt);

    // Only the default may lose its name; a blank one is refused for an ordinary collection.
    const auto blank = await<std::monostate>([&](auto done) { repo.updateCollection(c.uuid(), " ", false, std::move(done)); });
    EXPECT_FALSE(blank.ok());
    const auto gone = await<std::monostate>([&](auto done) { repo.updateCollection("nope", "X", false, std::move(done)); });
    EXPECT_EQ(gone.errorMessage(), "Raccolta nope non trovata");
}

TEST_F(CollectionRepositoryTest, DeletingTheCurrentCollectionAndUndoingIt) {
    const Collection c = create("Gospel");
    const Collection third = create("Third");
    song("s1", "b", idOf(c));
    song("s2", "a", idOf(c), nullptr, /*deleted=*/true);
    song("s3", "c", idOf(c));
    // Row id 1 is the default collection. This song was there before the deletion, so undo must
    // leave it there.
    song("elsewhere", "d", 1);
    test::execute(*db, "INSERT INTO setlists (uuid, name, collection_id, created_at, updated_at) VALUES "
                       "('l1', 'Set', ?, ?, ?)", {idOf(c), kT0, kT0});
    ok([&](auto done) { repo.setCurrentCollection(c.uuid(), std::move(done)); });
    EXPECT_EQ(current(), c.uuid());

    const auto pending =
        value<PendingCollectionDeletion>([&](auto done) { repo.deleteCollection(c.uuid(), std::move(done)); });
    // The deletion records what it moved, soft-deleted s2 included. Sorted by title the list would
    // start with s2.
    EXPECT_EQ(pending.songUuids, (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_EQ(pending.setlistUuids, (std::vector<std::string>{"l1"}));
    EXPECT_TRUE(pending.wasCurrent);
    EXPECT_EQ(current(), std::string(defaultCollectionUuid));
    // The default being current is stored as NULL, not as its uuid.
    EXPECT_EQ(storedCurrent(), SqlValue(SqlNull{}));
    EXPECT_EQ(collectionOf("s2"), 1);  // soft-deleted songs move too
    EXPECT_EQ(test::count(*db, "SELECT collection_id FROM setlists WHERE uuid = 'l1'"), 1);

    // Moves one song on between deletion and undo. Undo takes back a recorded song only if it is
    // still where the deletion put it.
    ok([&](auto done) { repo.moveSongs({"s3"}, third.uuid(), std::move(done)); });
    ok([&](auto done) { repo.undoCollectionDeletion(pending, std::move(done)); });
    EXPECT_EQ(current(), c.uuid());
    EXPECT_EQ(collectionOf("s1"), idOf(c));
    EXPECT_EQ(collectionOf("s2"), idOf(c));
    EXPECT_EQ(collectionOf("s3"), idOf(third));  // moved since: stays
    EXPECT_EQ(collectionOf("elsewhere"), 1);
    EXPECT_EQ(test::count(*db, "SELECT collection_id FROM setlists WHERE uuid = 'l1'"), idOf(c));
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM collections WHERE deleted_at IS NULL"), 3);
}

TEST_F(CollectionRepositoryTest, DeletingAnotherCollectionLeavesTheCurrentOneAlone) {
    const Collection current1 = create("One");
    const Collection other = create("Two");
    ok([&](auto done) { repo.setCurrentCollection(current1.uuid(), std::move(done)); });
    const auto pending =
        value<PendingCollectionDeletion>([&](auto done) { repo.deleteCollection(other.uuid(), std::move(done)); });
    // With this flag false, undo revives the collection without making it current.
    EXPECT_FALSE(pending.wasCurrent);
    EXPECT_EQ(current(), current1.uuid());
    ok([&](auto done) { repo.undoCollectionDeletion(pending, std::move(done)); });
    EXPECT_EQ(current(), current1.uuid());
}

TEST_F(CollectionRepositoryTest, RefusedDeletionsWriteNothing) {
    const auto dflt = await<PendingCollectionDeletion>(
        [&](auto done) { repo.deleteCollection(std::string(defaultCollectionUuid), std::move(done)); });
    EXPECT_EQ(dflt.errorMessage(), "La raccolta predefinita non si può eliminare");
    const auto none = await<PendingCollectionDeletion>([&](auto done) { repo.deleteCollection("x", std::move(done)); });
    EXPECT_EQ(none.errorMessage(), "Raccolta x non trovata");
    // Undoing an unknown collection succeeds but does nothing. Even with the last field,
    // wasCurrent, set to true, no settings row appears.
    ok([&](auto done) { repo.undoCollectionDeletion({"never-there", {"s"}, {}, true}, std::move(done)); });
    EXPECT_EQ(storedCurrent(), SqlValue(std::string("<no row>")));
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM collections WHERE deleted_at IS NOT NULL"), 0);
}

TEST_F(CollectionRepositoryTest, CurrentFallsBackToTheDefaultWithoutWriting) {
    EXPECT_EQ(current(), std::string(defaultCollectionUuid));
    // No collection has this uuid. Reading falls back to the default but leaves the stale value
    // stored, while setting the same uuid is refused.
    test::execute(*db, "INSERT INTO app_settings (id, updated_at, current_collection_uuid) VALUES (1, ?, 'ghost')",
                  {kT0});
    EXPECT_EQ(current(), std::string(defaultCollectionUuid));
    EXPECT_EQ(storedCurrent(), SqlValue(std::string("ghost")));

    const auto refused = await<std::monostate>([&](auto done) { repo.setCurrentCollection("ghost", std::move(done)); });
    EXPECT_FALSE(refused.ok());

    // Storing the current collection changes that column alone.
    test::execute(*db, "UPDATE app_settings SET sort_by = 'artist'");
    const Collection c = create("C");
    // A later clock would expose any write to updated_at, which must keep its seeded value.
    now = test::utcTime(1'790'000'000'000);
    ok([&](auto done) { repo.setCurrentCollection(c.uuid(), std::move(done)); });
    const auto row = test::rows(*db, "SELECT updated_at, sort_by, current_collection_uuid FROM app_settings").front();
    EXPECT_EQ(row.readText("updated_at"), kT0);
    EXPECT_EQ(row.readText("sort_by"), "artist");
    EXPECT_EQ(row.readText("current_collection_uuid"), c.uuid());
    ok([&](auto done) { repo.setCurrentCollection(std::string(defaultCollectionUuid), std::move(done)); });
    EXPECT_EQ(storedCurrent(), SqlValue(SqlNull{}));
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM app_settings"), 1);
}

TEST_F(CollectionRepositoryTest, SummariesCountLiveSongsAndShowTheFirstFourCoversByTitle) {
    const Collection c = create("Covers");
    song("e", "Echo", idOf(c), "/c/e.jpg");
    song("a", "alpha", idOf(c), "/c/a:1.jpg");  // a colon inside a path stays
    song("d", "Delta", idOf(c), "/c/d.jpg");
    song("b", "Bravo", idOf(c), "/c/b.jpg");
    song("c", "charlie", idOf(c), "/c/c.jpg");
    // Sorts first by title but has no cover: it counts as a song and takes up none of the four
    // cover places.
    song("n", "Aaa no cover", idOf(c));
    song("x", "Aaa gone", idOf(c), "/c/x.jpg", /*deleted=*/true);

    // Declared before the subscription, so it outlives the callback that appends to it.
    std::vector<std::vector<CollectionSummary>> seen;
    auto sub = repo.watchCollections([&](Outcome<std::vector<CollectionSummary>> o) { seen.push_back(o.value()); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return !seen.empty(); }));
    // Refers into the vector, which can reallocate on the next emission, so it is not used after
    // the insert below.
    const auto& list = seen.back();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].songCount, 0);
    EXPECT_TRUE(list[0].covers.empty());
    EXPECT_EQ(list[1].collection.name(), "Covers");
    // Five songs with covers plus the one without; the soft-deleted song is left out.
    EXPECT_EQ(list[1].songCount, 6);
    // Titles sort without regard to case: alpha, Bravo, charlie, Delta, then Echo, which falls
    // outside the four. A byte-wise sort would put Bravo, Delta and Echo ahead of alpha.
    EXPECT_EQ(list[1].covers, (std::vector<std::string>{"/c/a:1.jpg", "/c/b.jpg", "/c/c.jpg", "/c/d.jpg"}));

    song("late", "Late", 1);
    // Even a raw insert on this connection reaches the watcher. More than one emission may arrive,
    // so the wait looks at the latest.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return seen.size() >= 2 && seen.back()[0].songCount == 1; }));
}

TEST_F(CollectionRepositoryTest, TheCurrentUuidStreamDropsRepeats) {
    std::vector<std::string> seen;
    auto sub = repo.watchCurrentCollectionUuid([&](Outcome<std::string> o) { seen.push_back(o.value()); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return seen.size() == 1; }));
    const Collection c = create("One");  // a change of collections, same current
    ok([&](auto done) { repo.setCurrentCollection(c.uuid(), std::move(done)); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return seen.size() == 2; }));
    create("Two");
    ok([&](auto done) { repo.setCurrentCollection(c.uuid(), std::move(done)); });
    // A last, distinct change flushes everything queued before it.
    ok([&](auto done) { repo.setCurrentCollection(std::string(defaultCollectionUuid), std::move(done)); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return seen.size() == 3; }));
    // Drains what is still queued, so a surplus emission would break the exact comparison below.
    test::pumpPending(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{std::string(defaultCollectionUuid), c.uuid(),
                                              std::string(defaultCollectionUuid)}));
}

TEST_F(CollectionRepositoryTest, MovingSongsTouchesOnlySongsOutsideTheTarget) {
    const Collection target = create("Target");
    song("in", "In", idOf(target));
    song("out", "Out", 1);
    test::execute(*db, "UPDATE songs SET updated_at = ?", {kT0});
    ok([&](auto done) { repo.moveSongs({}, "missing-target", std::move(done)); });  // empty: no lookup
    // "in" already belongs to the target, so its row keeps the old stamp; only "out" is rewritten.
    ok([&](auto done) { repo.moveSongs({"in", "out"}, target.uuid(), std::move(done)); });
    EXPECT_EQ(collectionOf("out"), idOf(target));
    EXPECT_EQ(test::rows(*db, "SELECT updated_at FROM songs WHERE uuid = 'in'").front().readText("updated_at"), kT0);
    EXPECT_NE(test::rows(*db, "SELECT updated_at FROM songs WHERE uuid = 'out'").front().readText("updated_at"), kT0);
    const auto gone = await<std::monostate>([&](auto done) { repo.moveSongs({"in"}, "missing", std::move(done)); });
    EXPECT_EQ(gone.errorMessage(), "Raccolta missing non trovata");
}

TEST_F(CollectionRepositoryTest, RestoreRevivesATombstoneInPlaceAndDiscardRemovesOnlyRestoredRows) {
    const Collection c = create("Old");
    const std::int64_t id = idOf(c);
    value<PendingCollectionDeletion>([&](auto done) { repo.deleteCollection(c.uuid(), std::move(done)); });
    auto tombstones =
        value<std::map<std::string, DateTime>>([&](auto done) { repo.getCollectionTombstones(std::move(done)); });
    ASSERT_EQ(tombstones.size(), 1u);
    EXPECT_TRUE(tombstones.at(c.uuid()).isSameInstant(now));

    // Same uuid as the tombstone but a different name, flag and position, so each restored value
    // must come from the backup.
    Collection backup({.uuid = c.uuid(), .name = "From backup", .numbered = true, .position = 9,
                       .createdAt = c.createdAt(), .updatedAt = c.updatedAt()});
    ok([&](auto done) { repo.restoreCollection(backup, std::move(done)); });
    auto restored = value<std::optional<Collection>>([&](auto done) { repo.getCollection(c.uuid(), std::move(done)); });
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->name(), "From backup");
    EXPECT_EQ(restored->position(), 9);
    // The row was revived, not replaced, so references to its integer id remain valid.
    EXPECT_EQ(idOf(c), id);

    song("s", "S", id);
    // Discarding the default or an unknown uuid succeeds and removes nothing, hence two rows
    // still.
    ok([&](auto done) { repo.discardRestoredCollection(std::string(defaultCollectionUuid), std::move(done)); });
    ok([&](auto done) { repo.discardRestoredCollection("nothing", std::move(done)); });
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM collections"), 2);
    // Removes the row outright instead of leaving a tombstone, and its song moves to the default,
    // id 1.
    ok([&](auto done) { repo.discardRestoredCollection(c.uuid(), std::move(done)); });
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM collections"), 1);
    EXPECT_EQ(collectionOf("s"), 1);
}

TEST(CollectionCovers, DecodeOrdersByNumberAndSkipsEmptyColumns) {
    EXPECT_TRUE(SqliteCollectionRepository::decodeCovers(std::nullopt).empty());
    EXPECT_TRUE(SqliteCollectionRepository::decodeCovers("").empty());
    // Entries are number:path, separated by the 0x1f byte. Only the first colon splits, so
    // "1:/a:b" gives "/a:b", and the numbers 3, 1, 2 are sorted into order. The literals are
    // broken after \x1f because a hex escape would otherwise swallow the digit that follows.
    EXPECT_EQ(SqliteCollectionRepository::decodeCovers("3:/c\x1f" "1:/a:b\x1f" "2:/b"),
              (std::vector<std::string>{"/a:b", "/b", "/c"}));
}

}  // namespace
}  // namespace bramet
