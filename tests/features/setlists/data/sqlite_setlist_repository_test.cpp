#include <gtest/gtest.h>

#include <stdexcept>

#include "core/data/database_test_support.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"

namespace bramet {
namespace {

class SetlistRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = library.openMain();
        repository = std::make_unique<SqliteSetlistRepository>(*db, [] { return dateTimeFromSql("2026-03-01T09:00:00.000Z"); });
    }
    template <typename T>
    T await(std::function<void(RepositoryDone<T>)> call) {
        std::optional<Outcome<T>> result;
        call([&](Outcome<T> o) { result.emplace(std::move(o)); });
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return result.has_value(); }));
        return result->value();
    }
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

    test::LibraryFile library;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SqliteSetlistRepository> repository;
};

TEST_F(SetlistRepositoryTest, CreatedSetlistsAndTheirEntriesAreWatched) {
    auto gig = await<Setlist>([&](auto done) { repository->createSetlist(" Gig ", {}, done); });
    EXPECT_EQ(gig.name, " Gig ");
    EXPECT_EQ(gig.collectionUuid, std::string(AppDatabase::kDefaultCollectionUuid));

    const auto a = addVersion("v-a");
    auto first = await<SetlistItem>([&](auto done) { repository->addScoreToSetlist(gig.uuid, a, done); });
    auto second = await<SetlistItem>([&](auto done) { repository->addScoreToSetlist(gig.uuid, a, done); });
    EXPECT_EQ(first.sortOrder, 0);
    EXPECT_EQ(second.sortOrder, 1);
    EXPECT_NE(first.uuid, second.uuid);

    std::optional<std::vector<Setlist>> setlists;
    auto s1 = repository->watchSetlists([&](Outcome<std::vector<Setlist>> o) { setlists = o.value(); });
    std::optional<std::vector<SetlistItem>> items;
    auto s2 = repository->watchSetlistItems(gig.uuid, [&](Outcome<std::vector<SetlistItem>> o) { items = o.value(); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return setlists && items; }));
    ASSERT_EQ(setlists->size(), 1u);
    EXPECT_EQ(setlists->front().uuid, gig.uuid);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ(items->at(1).scoreUuid, a);

    // A deleted version's entries drop out of the list.
    test::execute(*db, "UPDATE scores SET deleted_at = '2026-01-01T00:00:00.000Z' WHERE uuid = ?", {a});
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return items->empty(); }));
}

TEST_F(SetlistRepositoryTest, AddingAMissingVersionStoresNothing) {
    auto gig = await<Setlist>([&](auto done) { repository->createSetlist("Gig", {}, done); });
    EXPECT_THROW(await<SetlistItem>([&](auto done) { repository->addScoreToSetlist(gig.uuid, "nope", done); }),
                 std::logic_error);
    EXPECT_THROW(await<SetlistItem>([&](auto done) { repository->addScoreToSetlist("nope", addVersion("v"), done); }),
                 std::logic_error);
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM setlist_items"), 0);
}

}  // namespace
}  // namespace bramet
