/*
 * Exercises the SQLite setlist repository against a real temporary library file, from single
 * entries to folders, duplication, search, undo and watched streams. Writes go through the
 * repository's callback interface, and small fixture helpers turn each callback into a plain
 * return value or an exception by pumping until the outcome arrives. The results are then checked
 * by reading back through the repository, through its static readers inside a database session, or
 * with raw SQL when the stored rows themselves matter. Raw SQL also creates the songs and versions
 * that entries refer to, so a test must add a version before it can put it in a setlist. The
 * second fixture adds a clock that advances on each reading and a file cleanup service rooted in
 * the temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/data/services/app_file_cleanup_service.hpp"

#include "core/data/database_test_support.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"

namespace bramet {
namespace {

// Runs each test on a freshly opened database with the clock standing still. It suits tests that
// don't depend on which setlist changed last.
class SetlistRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = library.openMain();
        repository = std::make_unique<SqliteSetlistRepository>(*db, [] { return dateTimeFromSql("2026-03-01T09:00:00.000Z"); });
    }
    // Starts the call, pumps until its callback has stored an outcome, then unwraps it. A failed
    // outcome surfaces as an exception from value(), which is why tests can wrap await in
    // EXPECT_THROW. The callback writes to a local by reference, so await must not return before
    // the callback has run.
    template <typename T>
    T await(std::function<void(RepositoryDone<T>)> call) {
        std::optional<Outcome<T>> result;
        call([&](Outcome<T> o) { result.emplace(std::move(o)); });
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return result.has_value(); }));
        return result->value();
    }
    // Gives the song and its version the same uuid, so one string serves for both tables. The song
    // has to go in first, because the second insert finds song_id by looking that uuid up.
    std::string addVersion(const std::string& uuid) {
        test::execute(*db, "INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, 'S', "
                           "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                      {uuid});
        test::execute(*db, "INSERT INTO scores (uuid, song_id, content_type, created_at, updated_at) VALUES (?, "
                           "(SELECT id FROM songs WHERE uuid = ?), 'text', '2025-01-01T00:00:00.000Z', "
                           "'2025-01-01T00:00:00.000Z')",
                      {uuid, uuid});
        return uuid;
    }

    // Declaration order matters here: members are destroyed from last to first, so the repository
    // goes before the database it refers to, and the database before the library it was opened
    // from.
    test::LibraryFile library;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SqliteSetlistRepository> repository;
};

TEST_F(SetlistRepositoryTest, CreatedSetlistsAndTheirEntriesAreWatched) {
    auto gig = await<Setlist>([&](auto done) { repository->createSetlist(" Gig ", {}, done); });
    // The name keeps its outer spaces, unlike folder names, which are stored trimmed.
    EXPECT_EQ(gig.name, " Gig ");
    EXPECT_EQ(gig.collectionUuid, std::string(AppDatabase::kDefaultCollectionUuid));

    const auto a = addVersion("v-a");
    // Adding the same version twice is allowed. Each call makes an entry with its own uuid, at 0
    // and then at 1, so an entry is identified by its uuid and not by its version.
    auto first = await<SetlistItem>([&](auto done) { repository->addScoreToSetlist(gig.uuid, a, done); });
    auto second = await<SetlistItem>([&](auto done) { repository->addScoreToSetlist(gig.uuid, a, done); });
    EXPECT_EQ(first.sortOrder, 0);
    EXPECT_EQ(second.sortOrder, 1);
    EXPECT_NE(first.uuid, second.uuid);

    std::optional<std::vector<Setlist>> setlists;
    auto s1 = repository->watchSetlists([&](Outcome<std::vector<Setlist>> o) { setlists = o.value(); });
    std::optional<std::vector<SetlistItem>> items;
    auto s2 = repository->watchSetlistItems(gig.uuid, [&](Outcome<std::vector<SetlistItem>> o) { items = o.value(); });
    // Both first emissions arrive through callbacks, so the test waits for the two together before
    // it looks at either list.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return setlists && items; }));
    ASSERT_EQ(setlists->size(), 1u);
    EXPECT_EQ(setlists->front().uuid, gig.uuid);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ(items->at(1).scoreUuid, a);

    // A deleted version's entries drop out of the list.
    test::execute(*db, "UPDATE scores SET deleted_at = '2026-01-01T00:00:00.000Z' WHERE uuid = ?", {a});
    // The version was marked deleted with plain SQL, not through the repository, and the item
    // stream still has to emit again. Both entries use version a, so the list goes from two to
    // none.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return items->empty(); }));
}

TEST_F(SetlistRepositoryTest, AddingAMissingVersionStoresNothing) {
    auto gig = await<Setlist>([&](auto done) { repository->createSetlist("Gig", {}, done); });
    // The setlist exists and only the version is missing. The next check turns this round:
    // addVersion creates "v" as the argument is built, so only the setlist is missing there. Both
    // come back as a std::logic_error or a type derived from it.
    EXPECT_THROW(await<SetlistItem>([&](auto done) { repository->addScoreToSetlist(gig.uuid, "nope", done); }),
                 std::logic_error);
    EXPECT_THROW(await<SetlistItem>([&](auto done) { repository->addScoreToSetlist("nope", addVersion("v"), done); }),
                 std::logic_error);
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM setlist_items"), 0);
}


// The store's edge cases over a temporary schema-31 file, with a clock the
// test moves so "most recently changed first" is decided by the test.
class SetlistStoreTest : public ::testing::Test {
protected:
    // Each reading of the clock moves it on by 60 seconds, so two writes that each read it can't
    // share a timestamp. The lambdas capture the fixture and read its members when they are
    // called, so the clock state and the library must outlive the repository.
    void SetUp() override {
        db = library.openMain();
        repository = std::make_unique<SqliteSetlistRepository>(
            *db, [this] { return DateTime::utc(DateTime::Microseconds(std::chrono::seconds(1'750'000'000 + 60 * ++tick))); }, nullptr,
            std::make_shared<AppFileCleanupService>([this] { return library.folder(); },
                                                    [this] { return library.folder() / "tmp"; }));
    }
    template <typename T>
    T await(std::function<void(RepositoryDone<T>)> call) {
        std::optional<Outcome<T>> result;
        call([&](Outcome<T> o) { result.emplace(std::move(o)); });
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return result.has_value(); }));
        return result->value();
    }
    // For operations that succeed with no result. A failure is thrown out of the test body, so a
    // bare run(...) also asserts that the operation succeeded, even where it is expected to change
    // nothing.
    void run(std::function<void(SetlistRepository::Done)> call) { await<std::monostate>(std::move(call)); }
    // The counterpart of run for expected failures: it hands back the stored error instead of
    // throwing it, or null on success. Tests check for null first, since std::rethrow_exception
    // must not be given a null pointer.
    std::exception_ptr failureOf(std::function<void(SetlistRepository::Done)> call) {
        std::optional<Outcome<std::monostate>> result;
        call([&](Outcome<std::monostate> o) { result.emplace(std::move(o)); });
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return result.has_value(); }));
        return result->ok() ? nullptr : result->error();
    }
    // The title is "Song " plus the uuid, which lets tests recognise a version by its title.
    // Without a duration the column is NULL, and such a song counts as one of unknown length in
    // the summaries.
    std::string addVersion(const std::string& uuid, std::optional<int> durationSec = std::nullopt) {
        test::execute(*db, "INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, ?, "
                           "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                      {uuid, "Song " + uuid});
        test::execute(*db, "INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, duration_sec, "
                           "created_at, updated_at) VALUES (?, (SELECT id FROM songs WHERE uuid = ?), 'text', "
                           "'{title: x}', ?, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
                      {uuid, uuid, durationSec ? SqlValue(std::int64_t{*durationSec}) : SqlValue()});
        return uuid;
    }
    Setlist create(const std::string& name, CreateSetlistOptions options = {}) {
        return await<Setlist>([&](auto done) { repository->createSetlist(name, options, done); });
    }
    // Calls the repository's static reader inside a database session and waits for the result with
    // get(), so no callback or pumping is involved.
    std::vector<Setlist> all() {
        return db->run([](DatabaseSession& s) { return SqliteSetlistRepository::readSetlists(s); }).get();
    }
    std::optional<Setlist> byUuid(const std::string& uuid) {
        return await<std::optional<Setlist>>([&](auto done) { repository->getSetlistByUuid(uuid, done); });
    }
    std::vector<SetlistItem> items(const std::string& uuid) {
        return db->run([&](DatabaseSession& s) { return SqliteSetlistRepository::readItems(s, uuid); }).get();
    }
    // Reads the raw sort_order values with no filter on deleted songs or versions, so gaps and
    // entries that items() leaves out still show. Equal orders are listed by uuid to keep the
    // result stable.
    std::vector<int> orders(const std::string& uuid) {
        std::vector<int> out;
        // The query result is named in the loop's init part so that it stays alive while the loop
        // refers to its rows.
        for (const auto& rows = test::rows(*db, "SELECT i.sort_order AS o FROM setlist_items i JOIN setlists s ON "
                                                "s.id = i.setlist_id WHERE s.uuid = ? ORDER BY i.sort_order, i.uuid",
                                           {uuid});
             const auto& r : rows) {
            out.push_back(static_cast<int>(r.readInt("o")));
        }
        return out;
    }
    std::vector<SetlistTag> tags() {
        return db->run([](DatabaseSession& s) { return SqliteSetlistRepository::readTags(s); }).get();
    }
    // Goes straight to the table, so the timestamp is the stored one and not that of a record a
    // test still holds.
    DateTime updatedAt(const std::string& uuid) {
        return dateTimeFromSql(test::rows(*db, "SELECT updated_at FROM setlists WHERE uuid = ?", {uuid})
                                   .front()
                                   .readText("updated_at"));
    }

    // Counts clock readings. The first reading gives 1'750'000'060 seconds, the second
    // 1'750'000'120. It is declared before the repository, whose clock changes it, and so is
    // destroyed after it.
    int tick = 0;
    test::LibraryFile library;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SqliteSetlistRepository> repository;
};

TEST_F(SetlistStoreTest, FoldersOfACreatedSetlistAreTrimmedOnceAndMadeWhenMissing) {
    // "Old" takes position 0 and is then deleted. It no longer appears in tags(), but its position
    // is not handed out again.
    run([&](auto done) { repository->createTag("Old", "star", done); });
    run([&](auto done) { repository->deleteTag("Old", done); });
    auto s = create("Gig", {.date = DateTime::utc(DateTime::Microseconds(std::chrono::seconds(1'760'000'000))),
                            .venue = "Blue Note",
                            .tags = {" Jazz", "Jazz ", "jazz", "", "  "}});
    EXPECT_EQ(s.tags, (std::vector<std::string>{" Jazz", "Jazz ", "jazz", "", "  "})) << "the record as given";
    auto stored = byUuid(s.uuid);
    ASSERT_TRUE(stored);
    // " Jazz" and "Jazz " trim to the same name and count once, "jazz" differs by case and stays,
    // and the two blank names are dropped. Five names given make two folders.
    EXPECT_EQ(stored->tags, (std::vector<std::string>{"Jazz", "jazz"}));
    EXPECT_EQ(stored->venue, std::optional<std::string>("Blue Note"));
    ASSERT_TRUE(stored->date);
    EXPECT_TRUE(stored->date->isSameInstant(DateTime::utc(DateTime::Microseconds(std::chrono::seconds(1'760'000'000)))));
    const auto folders = tags();
    ASSERT_EQ(folders.size(), 2u);
    // A folder that is made only because a setlist names it gets the default icon.
    EXPECT_EQ(folders[0].iconName, "folder");
    EXPECT_EQ(folders[0].sortOrder, 1) << "after every folder there ever was, the deleted one included";
    EXPECT_EQ(folders[1].sortOrder, 2);
}

TEST_F(SetlistStoreTest, CreatingResolvesTheCollectionAndRevivesATombstone) {
    // An unknown collection is not an error when creating: the setlist lands in the default
    // collection.
    auto other = create("x", {.collectionUuid = "no-such-collection"});
    EXPECT_EQ(other.collectionUuid, std::string(AppDatabase::kDefaultCollectionUuid));
    auto s = create("Gig", {.tags = {"A"}});
    run([&](auto done) { repository->deleteSetlist(s.uuid, done); });
    EXPECT_FALSE(byUuid(s.uuid));
    // Creating with the uuid of a deleted setlist reuses its row, so the count below stays 1. The
    // old folder link to "A" must not come back with it, and only "B" is left.
    auto again = create("Back", {.tags = {"B"}, .uuid = s.uuid});
    auto stored = byUuid(s.uuid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Back");
    EXPECT_EQ(stored->tags, std::vector<std::string>{"B"});
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM setlists WHERE uuid = ?", {s.uuid}), 1);
}

TEST_F(SetlistStoreTest, ASetlistInTwoFoldersComesOnceAndUpdatesMoveItToTheTop) {
    auto a = create("A", {.tags = {"X", "Y"}});
    auto b = create("B");
    auto list = all();
    ASSERT_EQ(list.size(), 2u);
    // B was created after A, so its later timestamp puts it first.
    EXPECT_EQ(list[0].uuid, b.uuid);
    // A is in two folders but fills a single row of the list, with both names gathered in its
    // tags. A plain join over the links would give it twice.
    EXPECT_EQ(list[1].tags, (std::vector<std::string>{"X", "Y"}));
    EXPECT_TRUE(list[0].tags.empty());
    // This write reads a later time than B's creation did, which carries A from second place to
    // first.
    run([&](auto done) { repository->updateSetlist(a.copyWith({.name = "A2", .tags = std::vector<std::string>{}}), done); });
    list = all();
    EXPECT_EQ(list[0].uuid, a.uuid);
    EXPECT_EQ(list[0].name, "A2");
    EXPECT_TRUE(list[0].tags.empty()) << "an empty tags list takes the setlist out of every folder";
}

TEST_F(SetlistStoreTest, WritesToADeletedSetlistChangeNothing) {
    auto s = create("Gig");
    run([&](auto done) { repository->deleteSetlist(s.uuid, done); });
    // Joins the columns a stray write would touch into one string, so a single comparison covers
    // them. IFNULL is needed because in SQL joining text with NULL gives NULL, which would wipe
    // out the whole snapshot.
    auto snapshot = [&] {
        return test::rows(*db, "SELECT name || '|' || lyrics_only || '|' || updated_at || '|' || IFNULL(deleted_at, '') "
                               "AS snap FROM setlists WHERE uuid = ?",
                          {s.uuid})
            .front()
            .readText("snap");
    };
    const auto before = snapshot();
    // None of the three calls may report an error. As the clock moves between readings, even a
    // second delete that only renewed deleted_at would change the snapshot.
    run([&](auto done) { repository->updateSetlist(s.copyWith({.name = "New"}), done); });
    run([&](auto done) { repository->setLyricsOnly(s.uuid, true, done); });
    run([&](auto done) { repository->deleteSetlist(s.uuid, done); });
    EXPECT_EQ(snapshot(), before);
}

TEST_F(SetlistStoreTest, UpdatingWithAnUnknownCollectionKeepsTheSetlistsCollection) {
    auto s = create("Gig");
    // The unknown collection neither fails the update nor is stored: the setlist still has the
    // collection it was created in.
    run([&](auto done) { repository->updateSetlist(s.copyWith({.collectionUuid = "gone"}), done); });
    EXPECT_EQ(byUuid(s.uuid)->collectionUuid, std::string(AppDatabase::kDefaultCollectionUuid));
}

TEST_F(SetlistStoreTest, DeletingLeavesATombstoneAndNoEntriesOrLinks) {
    auto s = create("Gig", {.tags = {"F"}});
    run([&](auto done) { repository->addScoresToSetlist(s.uuid, {addVersion("v1"), addVersion("v2")}, done); });
    run([&](auto done) { repository->deleteSetlist(s.uuid, done); });
    // The setlist row itself survives with a deletion time, and this call lists such rows by uuid.
    // Its entries and folder links are removed outright, as the raw counts show.
    auto tombstones = await<std::map<std::string, DateTime>>([&](auto done) { repository->getSetlistTombstones(done); });
    ASSERT_EQ(tombstones.size(), 1u);
    EXPECT_TRUE(tombstones.contains(s.uuid));
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM setlist_items"), 0);
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM setlist_tag_links"), 0);
    EXPECT_EQ(tags().size(), 1u) << "the folder stays";
}

TEST_F(SetlistStoreTest, ACoverSharedWithALiveSetlistIsKeptAndTheLastUserRemovesIt) {
    const auto covers = library.folder() / "covers";
    std::filesystem::create_directories(covers);
    const auto cover = (covers / "gig.jpg").string();
    { std::ofstream(cover) << "jpg"; }
    auto s = create("Gig");
    run([&](auto done) { repository->updateSetlist(s.copyWith({.coverPath = cover}), done); });
    // Duplicating copies the path and not the image, so two setlists now point at one file.
    // Deleting either one may remove the file only when no live setlist still uses it.
    auto copy = await<Setlist>([&](auto done) { repository->duplicateSetlist(s.uuid, done); });
    EXPECT_EQ(copy.coverPath, std::optional<std::string>(cover));
    run([&](auto done) { repository->deleteSetlist(s.uuid, done); });
    EXPECT_TRUE(std::filesystem::exists(cover));
    run([&](auto done) { repository->deleteSetlist(copy.uuid, done); });
    EXPECT_FALSE(std::filesystem::exists(cover));
}

TEST_F(SetlistStoreTest, AFailedCoverRemovalIsReportedAfterTheDeletionIsCommitted) {
    // A cleanup service that cannot even find the app's folder.
    repository = std::make_unique<SqliteSetlistRepository>(
        *db, [] { return DateTime::utc(DateTime::Microseconds(std::chrono::seconds(1'750'000'000))); }, nullptr,
        std::make_shared<AppFileCleanupService>(
            []() -> std::filesystem::path {
                // Looking up the folder throws, so the cleanup fails whatever the cover path is.
                // The path set below need not exist.
                throw std::filesystem::filesystem_error("no app folder", std::make_error_code(std::errc::io_error));
            },
            [this] { return library.folder() / "tmp"; }));
    auto s = create("Gig");
    run([&](auto done) { repository->updateSetlist(s.copyWith({.coverPath = "/somewhere/cover.jpg"}), done); });
    // The deletion reports an error although its database part has been committed. A caller must
    // not take LocalDataCleanupException to mean that the setlist is still there.
    auto error = failureOf([&](auto done) { repository->deleteSetlist(s.uuid, done); });
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), LocalDataCleanupException);
    EXPECT_FALSE(byUuid(s.uuid)) << "the setlist stays deleted";
}

TEST_F(SetlistStoreTest, FolderOperations) {
    run([&](auto done) { repository->createTag("  Jazz ", "piano", done); });
    // Creating a name that already exists, or a blank one, succeeds silently and adds nothing.
    // Three calls leave one folder.
    run([&](auto done) { repository->createTag("Jazz", "star", done); });
    run([&](auto done) { repository->createTag("   ", "star", done); });
    ASSERT_EQ(tags().size(), 1u);
    EXPECT_EQ(tags()[0].name, "Jazz");
    EXPECT_EQ(tags()[0].iconName, "piano") << "an existing folder keeps its icon";
    const auto firstUuid = tags()[0].uuid;
    run([&](auto done) { repository->deleteTag("Jazz", done); });
    run([&](auto done) { repository->createTag("Jazz", "mic", done); });
    // A deleted folder is not revived when its name is used again: the new one has its own uuid
    // and takes position 1, after the deleted one at 0. Setlists behave differently, as creating
    // one under a deleted uuid brings back the same row.
    EXPECT_NE(tags()[0].uuid, firstUuid);
    EXPECT_EQ(tags()[0].sortOrder, 1);
    run([&](auto done) { repository->createTag("Rock", "folder", done); });
    // Before this call Jazz is at 1 and Rock at 2. Each folder gets its index in the given list,
    // so Rock moves to 0 and Jazz to 2, and "Nope" is skipped without an error.
    run([&](auto done) { repository->reorderTags({"Rock", "Nope", "Jazz"}, done); });
    EXPECT_EQ(tags()[0].name, "Rock");
    EXPECT_EQ(tags()[0].sortOrder, 0);
    EXPECT_EQ(tags()[1].sortOrder, 2) << "positions count the unknown name";
    // The icon name is stored as given, without a check against known icons. The folder name is
    // trimmed before the lookup, so " Rock " finds Rock.
    run([&](auto done) { repository->updateTagIcon(" Rock ", "guitar-not-in-table", done); });
    EXPECT_EQ(tags()[0].iconName, "guitar-not-in-table");
}

TEST_F(SetlistStoreTest, RenamingKeepsMembersAndRefusesATakenName) {
    auto s = create("Gig", {.tags = {"Jazz"}});
    run([&](auto done) { repository->createTag("Rock", "folder", done); });
    // Both names are trimmed. The setlist shows "Swing" without being written itself, because it
    // is linked to the folder and doesn't hold the name.
    run([&](auto done) { repository->renameTag(" Jazz", "Swing ", done); });
    EXPECT_EQ(byUuid(s.uuid)->tags, std::vector<std::string>{"Swing"});
    // A rename onto another folder's name is refused rather than merging the two, so the members
    // stay where they are.
    auto error = failureOf([&](auto done) { repository->renameTag("Swing", "Rock", done); });
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), SetlistFolderNameTakenError);
    EXPECT_EQ(byUuid(s.uuid)->tags, std::vector<std::string>{"Swing"});
}

TEST_F(SetlistStoreTest, FolderMembershipTouchesOnlyTheSetlistsThatChange) {
    auto a = create("A", {.tags = {"F"}});
    auto b = create("B", {.tags = {"F"}});
    auto c = create("C");
    const auto aTime = updatedAt(a.uuid);
    // The second argument lists who should be in the folder, the third who may be taken out of it,
    // and without a third argument that means every setlist. A and B are members already, so only
    // C is written and gets a new timestamp.
    run([&](auto done) { repository->updateSetlistsForTag("F", {a.uuid, b.uuid, c.uuid}, std::nullopt, done); });
    EXPECT_TRUE(updatedAt(a.uuid).isSameInstant(aTime));
    EXPECT_FALSE(updatedAt(c.uuid).isSameInstant(c.updatedAt));
    EXPECT_EQ(byUuid(c.uuid)->tags, std::vector<std::string>{"F"});
    // Only the setlists the caller offered lose the folder.
    run([&](auto done) { repository->updateSetlistsForTag("F", {}, std::vector<std::string>{a.uuid}, done); });
    EXPECT_TRUE(byUuid(a.uuid)->tags.empty());
    EXPECT_EQ(byUuid(b.uuid)->tags, std::vector<std::string>{"F"});
    const auto bTime = updatedAt(b.uuid);
    // With no members and no offered list, the remaining member B is taken out and its timestamp
    // moves. The call before this one offered only A, so B was left alone there.
    run([&](auto done) { repository->updateSetlistsForTag("F", {}, std::nullopt, done); });
    EXPECT_TRUE(byUuid(b.uuid)->tags.empty());
    EXPECT_FALSE(updatedAt(b.uuid).isSameInstant(bTime));
    // A blank folder name is ignored: no error, no new folder.
    run([&](auto done) { repository->updateSetlistsForTag(" ", {a.uuid}, std::nullopt, done); });
    EXPECT_EQ(tags().size(), 1u);
}

TEST_F(SetlistStoreTest, SavingAFolderNamesItSetsItsIconAndOnlyTheOfferedMembers) {
    auto a = create("A");
    auto b = create("B", {.tags = {"Old"}});
    auto archived = create("Archived", {.tags = {"Old"}});
    // The archived setlist stays linked to "Old". It is left out of the offered lists below, so
    // saving the folder must not remove it.
    run([&](auto done) { repository->updateSetlist(archived.copyWith({.isArchived = true}), done); });
    run([&](auto done) {
        // Without a storedName this makes a new folder, placed after "Old". B is offered but is
        // not a member, which changes nothing for it, as it wasn't in this folder.
        repository->saveFolder({.name = " Weddings ", .iconName = "favorite", .members = {a.uuid}, .offered = {a.uuid, b.uuid}},
                               done);
    });
    ASSERT_EQ(tags().size(), 2u);
    EXPECT_EQ(tags()[1].name, "Weddings");
    EXPECT_EQ(tags()[1].iconName, "favorite");
    EXPECT_EQ(byUuid(a.uuid)->tags, std::vector<std::string>{"Weddings"});

    // Renamed with a new icon: b leaves, a joins, the archived setlist the
    // screen never showed keeps its link under the new name.
    const auto bTime = updatedAt(b.uuid);
    const auto archivedTime = updatedAt(archived.uuid);
    run([&](auto done) {
        // storedName finds the folder and name is what it becomes. Offered setlists that are not
        // members leave, so B goes out and A comes in, all in one save.
        repository->saveFolder({.storedName = "Old", .name = "Gala", .iconName = "star", .members = {a.uuid},
                                .offered = {a.uuid, b.uuid}},
                               done);
    });
    EXPECT_EQ(tags()[0].name, "Gala");
    EXPECT_EQ(tags()[0].iconName, "star");
    // Here a setlist's folders come neither by name nor by folder position: Gala is before
    // Weddings on both counts, yet Weddings, which A joined first, is listed first.
    EXPECT_EQ(byUuid(a.uuid)->tags, (std::vector<std::string>{"Weddings", "Gala"}));
    EXPECT_TRUE(byUuid(b.uuid)->tags.empty());
    EXPECT_FALSE(updatedAt(b.uuid).isSameInstant(bTime));
    EXPECT_EQ(byUuid(archived.uuid)->tags, std::vector<std::string>{"Gala"});
    // Renaming the folder doesn't count as a change to its members, so a setlist that neither
    // joins nor leaves keeps its timestamp.
    EXPECT_TRUE(updatedAt(archived.uuid).isSameInstant(archivedTime));

    // The folder was deleted while its screen was open: saving makes it again.
    run([&](auto done) { repository->deleteTag("Gala", done); });
    run([&](auto done) {
        repository->saveFolder({.storedName = "Gala", .name = "Gala", .iconName = "mic", .members = {b.uuid},
                                .offered = {a.uuid, b.uuid}},
                               done);
    });
    // The folder is made anew and goes to the end of the list, although "Gala" stood first before
    // it was deleted.
    EXPECT_EQ(tags().back().name, "Gala");
    EXPECT_EQ(byUuid(b.uuid)->tags, std::vector<std::string>{"Gala"});
}

TEST_F(SetlistStoreTest, SavingAFolderUnderATakenNameWritesNothing) {
    auto a = create("A", {.tags = {"Jazz"}});
    run([&](auto done) { repository->createTag("Rock", "mic", done); });
    struct Case {
        const char* what;
        SetlistFolderSave save;
    };
    // Both saves are built so that a partial write would show: the icon "star" differs from the
    // stored ones, and the rename has no members, so A would drop out of Jazz. The space in "
    // Rock" shows that the name is trimmed before it is compared.
    const std::vector<Case> cases = {
        {"a new folder", {.name = "Rock", .iconName = "star", .members = {a.uuid}, .offered = {a.uuid}}},
        {"a rename", {.storedName = "Jazz", .name = " Rock", .iconName = "star", .members = {}, .offered = {a.uuid}}},
    };
    const auto before = tags();
    for (const auto& c : cases) {
        auto error = failureOf([&](auto done) { repository->saveFolder(c.save, done); });
        ASSERT_TRUE(error) << c.what;
        EXPECT_THROW(std::rethrow_exception(error), SetlistFolderNameTakenError) << c.what;
        EXPECT_EQ(tags(), before) << c.what;
        EXPECT_EQ(byUuid(a.uuid)->tags, std::vector<std::string>{"Jazz"}) << c.what;
    }
    // Case and accents count: "rock" is another name.
    run([&](auto done) {
        repository->saveFolder({.storedName = "Jazz", .name = "rock", .iconName = "star", .members = {a.uuid},
                                .offered = {a.uuid}},
                               done);
    });
    EXPECT_EQ(byUuid(a.uuid)->tags, std::vector<std::string>{"rock"});
}

TEST_F(SetlistStoreTest, DuplicatingCopiesEverythingRenumberedAndActive) {
    auto s = create("Friday gig", {.description = "d", .venue = "v", .tags = {"F", "G"}});
    run([&](auto done) { repository->addScoresToSetlist(s.uuid, {addVersion("v1"), addVersion("v2"), addVersion("v3")}, done); });
    auto entries = items(s.uuid);
    // Removing the middle of 0, 1, 2 leaves 0 and 2, and nothing closes the gap. The pause then
    // goes to 3, which gives the source the orders 0, 2, 3.
    run([&](auto done) { repository->removeSetlistItem(entries[1].uuid, done); });
    auto pause = await<SetlistItem>([&](auto done) {
        repository->addNonSongToSetlist(s.uuid, 600, SetlistItemKind::pause, std::string("Drinks"), done);
    });
    // Gives one entry settings that differ from the defaults, so the record comparison below would
    // notice if the copy lost them.
    run([&](auto done) { repository->updateSetlistItem(items(s.uuid)[0].copyWith({.transposition = 2, .capo = 3}), done); });
    run([&](auto done) { repository->updateSetlist(byUuid(s.uuid)->copyWith({.isArchived = true, .lyricsOnly = true}), done); });
    EXPECT_EQ(orders(s.uuid), (std::vector<int>{0, 2, 3}));

    auto copy = await<Setlist>([&](auto done) { repository->duplicateSetlist(s.uuid, done); });
    EXPECT_EQ(copy.name, "Friday gig (copia)");
    // The archived mark is the one state that isn't carried over: the copy starts active, while
    // lyricsOnly, folders, description and collection come along.
    EXPECT_FALSE(copy.isArchived);
    EXPECT_TRUE(copy.lyricsOnly);
    EXPECT_EQ(copy.tags, (std::vector<std::string>{"F", "G"}));
    EXPECT_EQ(copy.description, std::optional<std::string>("d"));
    EXPECT_EQ(copy.collectionUuid, s.collectionUuid);
    // The copy is numbered from 0 without gaps, so 0, 2, 3 in the source becomes 0, 1, 2.
    EXPECT_EQ(orders(copy.uuid), (std::vector<int>{0, 1, 2}));
    const auto copied = items(copy.uuid);
    const auto source = items(s.uuid);
    ASSERT_EQ(copied.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(copied[i].uuid, source[i].uuid);
        // Puts back the three fields that belong to the copy itself and compares the whole
        // records, so a loss in any other compared field fails the test.
        EXPECT_EQ(copied[i].copyWith({.uuid = source[i].uuid, .setlistUuid = s.uuid, .sortOrder = source[i].sortOrder}),
                  source[i]);
    }
    auto again = await<Setlist>([&](auto done) { repository->duplicateSetlist(copy.uuid, done); });
    // The suffix is added again without checking whether the name already ends with it.
    EXPECT_EQ(again.name, "Friday gig (copia) (copia)");
    EXPECT_EQ(all().front().uuid, again.uuid);
    EXPECT_THROW(await<Setlist>([&](auto done) { repository->duplicateSetlist("nope", done); }), RecordNotFoundError);
}

TEST_F(SetlistStoreTest, SearchFoldsCaseMatchesLiterallyAndRanks) {
    // "5ab off" is there to catch a wildcard: if the % in "a%" matched any text, that name would
    // be found along with "50a% off".
    for (const char* name : {"Best set", "Setlist one", "Set", "Other", "Été à Rome", "50a% off", "5ab off"}) create(name);
    auto names = [&](const std::string& q) {
        std::vector<std::string> out;
        for (const auto& s : await<std::vector<Setlist>>([&](auto done) { repository->searchSetlists(q, done); })) {
            out.push_back(s.name);
        }
        return out;
    };
    // The query is trimmed and compared without regard to case. The full match comes first, then
    // the name that begins with it, then the one that has it further on.
    EXPECT_EQ(names(" SET "), (std::vector<std::string>{"Set", "Setlist one", "Best set"}));
    EXPECT_EQ(names("été"), std::vector<std::string>{"Été à Rome"});
    // Upper and lower case must match for accented letters too. SQLite's built-in LIKE folds only
    // ASCII letters, so it would not be enough here.
    EXPECT_EQ(names("ÉTÉ"), std::vector<std::string>{"Été à Rome"});
    EXPECT_EQ(names("a%"), std::vector<std::string>{"50a% off"});
    // A blank query finds nothing rather than everything.
    EXPECT_TRUE(names("   ").empty());
}

TEST_F(SetlistStoreTest, EntriesAppendAfterTheLargestOrderAndKeepGaps) {
    auto s = create("Gig");
    const auto v = addVersion("v");
    auto first = await<SetlistItem>([&](auto done) { repository->addScoreToSetlist(s.uuid, v, done); });
    auto second = await<SetlistItem>([&](auto done) { repository->addScoreToSetlist(s.uuid, v, done); });
    auto third = await<SetlistItem>([&](auto done) { repository->addScoreToSetlist(s.uuid, v, done); });
    EXPECT_EQ(first.sortOrder, 0);
    EXPECT_EQ(second.sortOrder, 1);
    ASSERT_TRUE(third.score);
    EXPECT_EQ(third.score->title(), "Song v");
    // Removing the last entry frees its order: the largest left is 1, so the next entry gets 2
    // again. Removing an unknown uuid, as in the line after, is not an error.
    run([&](auto done) { repository->removeSetlistItem(third.uuid, done); });
    run([&](auto done) { repository->removeSetlistItem("nope", done); });
    auto next = await<SetlistItem>([&](auto done) {
        repository->addNonSongToSetlist(s.uuid, std::nullopt, SetlistItemKind::pause, std::nullopt, done);
    });
    EXPECT_EQ(next.sortOrder, 2);
    EXPECT_EQ(next.durationSec, std::nullopt);
    EXPECT_EQ(next.label, std::nullopt);
    EXPECT_EQ(next.scoreUuid, std::nullopt);
    // The song kind is refused here, because such an entry would have no version behind it. Pauses
    // and notes are accepted, and a pause needs neither a duration nor a label.
    EXPECT_THROW(await<SetlistItem>([&](auto done) {
                     repository->addNonSongToSetlist(s.uuid, 60, SetlistItemKind::song, std::nullopt, done);
                 }),
                 std::invalid_argument);
    EXPECT_THROW(await<SetlistItem>([&](auto done) {
                     repository->addNonSongToSetlist("nope", 60, SetlistItemKind::note, std::nullopt, done);
                 }),
                 RecordNotFoundError);
}

TEST_F(SetlistStoreTest, AddingSeveralSongsIsAllOrNothing) {
    auto s = create("Gig");
    const auto a = addVersion("a");
    // The first version exists and could be added, but the missing second one undoes the whole
    // call. The same version twice in a list is fine, as the next call shows.
    auto error = failureOf([&](auto done) { repository->addScoresToSetlist(s.uuid, {a, "missing", a}, done); });
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), RecordNotFoundError);
    EXPECT_TRUE(items(s.uuid).empty());
    run([&](auto done) { repository->addScoresToSetlist(s.uuid, {a, addVersion("b"), a}, done); });
    const auto stored = items(s.uuid);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].scoreUuid, std::optional<std::string>("b"));
    EXPECT_EQ(orders(s.uuid), (std::vector<int>{0, 1, 2}));
}

TEST_F(SetlistStoreTest, ASetlistMadeOfSetsHasABreakBetweenThemAndAFailureLeavesNoTrace) {
    const auto a = addVersion("a", 200);
    const auto b = addVersion("b", 300);
    const auto c = addVersion("c", 400);
    // An empty last set still has its break before it, as any other set.
    auto s = await<Setlist>([&](auto done) {
        repository->createSetlistWithSets("Wedding", {.venue = "Hall", .tags = {"Weddings"}}, {{a, b}, {c}, {}}, 900,
                                          done);
    });
    EXPECT_EQ(s.name, "Wedding");
    EXPECT_EQ(s.tags, std::vector<std::string>{"Weddings"});
    // Flattens the entries into short strings so that order, kind and break length are compared at
    // once. A missing length would show as "break -1" and a missing version as "?", neither of
    // which is expected.
    std::vector<std::string> shape;
    for (const auto& item : items(s.uuid)) {
        if (item.kind == SetlistItemKind::pause) {
            shape.push_back("break " + std::to_string(item.durationSec.value_or(-1)));
        } else {
            shape.push_back(item.scoreUuid.value_or("?"));
        }
    }
    // Three sets make two breaks, one before each set after the first. Songs and breaks share one
    // numbering, so the five entries run from 0 to 4.
    EXPECT_EQ(shape, (std::vector<std::string>{"a", "b", "break 900", "c", "break 900"}));
    EXPECT_EQ(orders(s.uuid), (std::vector<int>{0, 1, 2, 3, 4}));

    // A version gone in the second set: nothing of the setlist is kept, not
    // even a tombstone that sync would carry to other devices.
    const auto before = test::count(*db, "SELECT COUNT(*) FROM setlists");
    const auto linksBefore = test::count(*db, "SELECT COUNT(*) FROM setlist_tag_links");
    // Keeps the outcome by hand, since failureOf only takes operations without a result and this
    // one returns a Setlist.
    std::optional<Outcome<Setlist>> failed;
    repository->createSetlistWithSets("Broken", {.tags = {"Brand new"}}, {{a}, {"missing"}}, 900,
                                      [&](Outcome<Setlist> o) { failed.emplace(std::move(o)); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return failed.has_value(); }));
    EXPECT_FALSE(failed->ok());
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM setlists"), before);
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM setlist_tag_links"), linksBefore);
    // The five entries are those of "Wedding". The song of the first set of "Broken" would have
    // been a sixth.
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM setlist_items"), 5);
    auto tombstones = await<std::map<std::string, DateTime>>([&](auto done) { repository->getSetlistTombstones(done); });
    EXPECT_TRUE(tombstones.empty());
    for (const auto& t : tags()) EXPECT_NE(t.name, "Brand new") << "its new folder is not made either";
}

TEST_F(SetlistStoreTest, EntriesOfDeletedOrMissingVersions) {
    auto s = create("Gig");
    const auto v = addVersion("v");
    run([&](auto done) { repository->addScoresToSetlist(s.uuid, {v, addVersion("w")}, done); });
    test::execute(*db, "UPDATE songs SET deleted_at = '2026-01-01T00:00:00.000Z' WHERE uuid = 'v'");
    EXPECT_EQ(items(s.uuid).size(), 1u);
    // Deleting the song only hid the entry and left its row and sort_order alone. Clearing the
    // mark is therefore enough to bring it back in front of "w".
    test::execute(*db, "UPDATE songs SET deleted_at = NULL WHERE uuid = 'v'");
    EXPECT_EQ(items(s.uuid).front().scoreUuid, std::optional<std::string>("v")) << "back at its old place";
    // A song entry whose version row is gone reads with an empty uuid and no version.
    test::execute(*db, "UPDATE setlist_items SET score_id = NULL WHERE sort_order = 1");
    const auto read = items(s.uuid);
    EXPECT_EQ(read[1].scoreUuid, std::optional<std::string>(""));
    EXPECT_FALSE(read[1].score);
    // The entry is still stored as a song although its version is gone, so readers must be ready
    // for a song entry without a score.
    const auto kinds = test::rows(*db, "SELECT kind FROM setlist_items");
    EXPECT_EQ(kinds.front().readText("kind"), "song");
}

TEST_F(SetlistStoreTest, UpdatingAnEntryWritesOnlyItsOwnSettings) {
    auto s = create("Gig");
    run([&](auto done) { repository->addScoresToSetlist(s.uuid, {addVersion("v")}, done); });
    auto item = items(s.uuid).front();
    run([&](auto done) {
        // Mixes fields that are saved with two that are not: transposition, notes and duration are
        // written, while the font size and the kind in the record are ignored without an error.
        repository->updateSetlistItem(item.copyWith({.transposition = -2, .notes = "slow", .fontSize = 30.0,
                                                     .kind = SetlistItemKind::note, .durationSec = 200}),
                                      done);
    });
    auto stored = items(s.uuid).front();
    EXPECT_EQ(stored.transposition, -2);
    EXPECT_EQ(stored.notes, std::optional<std::string>("slow"));
    EXPECT_EQ(stored.durationSec, 200);
    EXPECT_EQ(stored.kind, SetlistItemKind::song);
    EXPECT_EQ(stored.fontSize, std::nullopt);
    // A record naming another setlist does not reach this entry.
    auto other = create("Other");
    // The entry is looked up by its own uuid together with the setlist's. With the wrong setlist
    // nothing matches, so the call succeeds and capo stays unset.
    run([&](auto done) { repository->updateSetlistItem(stored.copyWith({.setlistUuid = other.uuid, .capo = 5}), done); });
    EXPECT_EQ(items(s.uuid).front().capo, std::nullopt);
}

TEST_F(SetlistStoreTest, RestoringPutsEntriesBackAtTheirPlaces) {
    auto s = create("Gig");
    std::vector<std::string> versions;
    for (const char* v : {"a", "b", "c", "d", "e"}) versions.push_back(addVersion(v));
    run([&](auto done) { repository->addScoresToSetlist(s.uuid, versions, done); });
    const auto before = items(s.uuid);
    run([&](auto done) { repository->removeSetlistItem(before[1].uuid, done); });
    run([&](auto done) { repository->removeSetlistItem(before[3].uuid, done); });
    // After b and d are removed, a, c, e sit at 0, 2, 4, and this closes the gaps to 0, 1, 2. The
    // slots b and d had are then taken or lie past the end, which is the hard case for restoring.
    run([&](auto done) { repository->reorderSetlistItems(s.uuid, items(s.uuid), done); });
    EXPECT_EQ(orders(s.uuid), (std::vector<int>{0, 1, 2}));
    // b wants 1, where c now is, so c and e move up to 2 and 3. d then wants 3, where e is, so e
    // moves to 4 and the old order is back. The sequence matters: with d restored first, the
    // result would be a, b, c, e, d.
    run([&](auto done) { repository->restoreSetlistItem(before[1], done); });
    run([&](auto done) { repository->restoreSetlistItem(before[3], done); });
    std::vector<std::string> uuids;
    for (const auto& i : items(s.uuid)) uuids.push_back(i.uuid);
    std::vector<std::string> expected;
    for (const auto& i : before) expected.push_back(i.uuid);
    EXPECT_EQ(uuids, expected);
    // Again, or with its version deleted meanwhile: nothing changes.
    const auto now = orders(s.uuid);
    run([&](auto done) { repository->restoreSetlistItem(before[1], done); });
    run([&](auto done) { repository->removeSetlistItem(before[2].uuid, done); });
    test::execute(*db, "UPDATE scores SET deleted_at = '2026-01-01T00:00:00.000Z' WHERE uuid = 'c'");
    run([&](auto done) { repository->restoreSetlistItem(before[2], done); });
    // Counts the rows directly, because items() leaves out entries of deleted versions and would
    // look right even if the entry had been put back.
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM setlist_items WHERE uuid = ?", {before[2].uuid}), 0);
}

TEST_F(SetlistStoreTest, RestoringIntoAFreeSlotMovesNothing) {
    auto s = create("Gig");
    run([&](auto done) { repository->addScoresToSetlist(s.uuid, {addVersion("a"), addVersion("b"), addVersion("c")}, done); });
    const auto before = items(s.uuid);
    run([&](auto done) { repository->removeSetlistItem(before[1].uuid, done); });
    // Slot 1 is still free between 0 and 2, so the entry goes straight in and c stays at 2 instead
    // of moving to 3.
    run([&](auto done) { repository->restoreSetlistItem(before[1], done); });
    EXPECT_EQ(orders(s.uuid), (std::vector<int>{0, 1, 2}));
    // Into 0, 1, 2 at 1: the old ones become 0, 2, 3.
    auto extra = before[1].copyWith({.uuid = "extra"});
    run([&](auto done) { repository->restoreSetlistItem(extra, done); });
    EXPECT_EQ(orders(s.uuid), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(items(s.uuid)[1].uuid, "extra");
    EXPECT_EQ(items(s.uuid)[2].uuid, before[1].uuid);
}

TEST_F(SetlistStoreTest, ReorderingInReverse) {
    auto s = create("Gig");
    run([&](auto done) { repository->addScoresToSetlist(s.uuid, {addVersion("a"), addVersion("b"), addVersion("c")}, done); });
    auto list = items(s.uuid);
    std::reverse(list.begin(), list.end());
    // The new order comes from the position in the given list, not from the sortOrder the records
    // still carry, which is the old one.
    run([&](auto done) { repository->reorderSetlistItems(s.uuid, list, done); });
    EXPECT_EQ(items(s.uuid).front().scoreUuid, std::optional<std::string>("c"));
}

TEST_F(SetlistStoreTest, StreamsEmitAgainAfterEachCommit) {
    auto s = create("Gig");
    int setlistEmissions = 0;
    int itemEmissions = 0;
    std::optional<SetlistSummaries> summaries;
    std::vector<SetlistItem> latest;
    auto w1 = repository->watchSetlists([&](Outcome<std::vector<Setlist>>) { ++setlistEmissions; });
    auto w2 = repository->watchSetlistItems(s.uuid, [&](Outcome<std::vector<SetlistItem>> o) {
        ++itemEmissions;
        latest = o.value();
    });
    auto w3 = repository->watchSetlistSummaries([&](Outcome<SetlistSummaries> o) { summaries = o.value(); });
    // Waits for the first emission of each stream, so that what follows is known to come from the
    // later commits.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return setlistEmissions == 1 && itemEmissions == 1 && summaries; }));
    run([&](auto done) { repository->addScoresToSetlist(s.uuid, {addVersion("a", 180), addVersion("b")}, done); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return latest.size() == 2; }));
    auto pause = await<SetlistItem>([&](auto done) {
        repository->addNonSongToSetlist(s.uuid, 900, SetlistItemKind::pause, std::nullopt, done);
    });
    run([&](auto done) { repository->addScoresToSetlist(s.uuid, {addVersion("c", 240)}, done); });
    // Earlier commits can emit summaries with fewer songs, so the wait is for the third song and
    // not just for any emission. contains comes first because at has nothing to return until the
    // setlist is in the map.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return summaries->contains(s.uuid) && summaries->at(s.uuid).totals.songCount == 3; }));
    // The total is 180 + 900 + 240 = 1320 seconds, so the pause counts towards the time. Song b
    // has no duration and adds 1 to unknownCount instead, and one pause splits the entries into
    // two sets.
    EXPECT_EQ(summaries->at(s.uuid).totals,
              (SetlistTotals{.songCount = 3, .totalSec = 1320, .unknownCount = 1, .setCount = 2}));
    EXPECT_EQ(summaries->at(s.uuid).coverScores.size(), 3u);
    // Cover versions follow the entry order and skip the pause, so c is third although its entry
    // is the fourth.
    EXPECT_EQ(summaries->at(s.uuid).coverScores[2].title(), "Song c");
    const int before = setlistEmissions;
    run([&](auto done) { repository->createTag("F", "folder", done); });
    run([&](auto done) { repository->updateSetlistsForTag("F", {s.uuid}, std::nullopt, done); });
    // Waits for at least one more emission, not an exact number, since two commits follow the
    // count taken above. Changing only folder links must reach watchers of the setlists too.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return setlistEmissions >= before + 1; }));
}

}  // namespace
}  // namespace bramet
