/*
 * Checks how the values behind the collection screens are derived from the library and the current
 * collection's uuid. The first tests pass hand-made AsyncValues to currentCollectionScoresOf and
 * currentCollectionResumeOf, so they need no database. The last one builds the holders over a
 * SQLite library and pumps the main loop until the repository's changes arrive, since those values
 * come in asynchronously.
 */
#include "features/collections/presentation/collection_holders.hpp"

#include <gtest/gtest.h>

#include "features/collections/data/sqlite_collection_repository.hpp"
#include "features/songs/data/score_library_fixture.hpp"

namespace bramet {
namespace {

Score song(const std::string& uuid, std::optional<std::string> collection) {
    return Score({.uuid = uuid, .title = uuid, .collectionUuid = std::move(collection)});
}

// Each call makes a distinct shared list, which matters where a test compares lists by pointer.
LibraryList listOf(std::vector<Score> scores) { return std::make_shared<const std::vector<Score>>(std::move(scores)); }

std::vector<std::string> uuids(const AsyncValue<LibraryList>& v) {
    std::vector<std::string> out;
    // The outer dereference opens the optional value and the inner one the shared list, so v must
    // hold data.
    for (const auto& s : **v.value()) out.push_back(s.uuid());
    return out;
}

const std::string kDefault(defaultCollectionUuid);

TEST(CurrentCollectionScores, ANullCollectionCountsAsTheDefaultOne) {
    const auto library = AsyncValue<LibraryList>::data(
        listOf({song("a", std::nullopt), song("b", "other"), song("c", kDefault), song("d", "other")}));
    EXPECT_EQ(uuids(currentCollectionScoresOf(library, AsyncValue<std::string>::data(kDefault))),
              (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(uuids(currentCollectionScoresOf(library, AsyncValue<std::string>::data("other"))),
              (std::vector<std::string>{"b", "d"}));
}

// A library wholly in the current collection is handed on as the very list
// (the list view recomputes on a new list object only); a collection of part
// of it is a list of its own.
TEST(CurrentCollectionScores, AWholeLibraryIsItsOwnListAndAPartIsANewOne) {
    const LibraryList all = listOf({song("a", std::nullopt), song("b", kDefault)});
    const auto whole = currentCollectionScoresOf(AsyncValue<LibraryList>::data(all),
                                                 AsyncValue<std::string>::data(kDefault));
    // Both sides are shared pointers, so this tests identity: a copy with equal songs would fail.
    EXPECT_EQ(*whole.value(), all);
    const auto none = currentCollectionScoresOf(AsyncValue<LibraryList>::data(all),
                                                AsyncValue<std::string>::data("other"));
    EXPECT_NE(*none.value(), all);
    EXPECT_TRUE((*none.value())->empty());
}

TEST(CurrentCollectionScores, LoadsAndFailsWithEitherInput) {
    // One input holds plain data while the other is loading or failed, so the state of the result
    // can come only from the other.
    const auto library = AsyncValue<LibraryList>::data(listOf({}));
    const auto uuid = AsyncValue<std::string>::data(kDefault);
    EXPECT_TRUE(currentCollectionScoresOf(library, AsyncValue<std::string>::loading()).isLoading());
    EXPECT_EQ(currentCollectionScoresOf(library, AsyncValue<std::string>::error("no uuid")).errorMessage(), "no uuid");
    EXPECT_TRUE(currentCollectionScoresOf(AsyncValue<LibraryList>::loading(), uuid).isLoading());
    EXPECT_EQ(currentCollectionScoresOf(AsyncValue<LibraryList>::error("boom"), uuid).errorMessage(), "boom");
}

TEST(CurrentCollectionResume, TheFirstRecentSongOfTheCollectionOrNone) {
    // "x" comes first but belongs to "other", so it is passed over for the default collection; "y"
    // has no collection and counts as the default's.
    const auto recent = AsyncValue<std::vector<Score>>::data({song("x", "other"), song("y", std::nullopt)});
    auto inDefault = currentCollectionResumeOf(recent, AsyncValue<std::string>::data(kDefault));
    ASSERT_TRUE(inDefault.hasData());
    EXPECT_EQ((*inDefault.value())->uuid(), "y");
    auto none = currentCollectionResumeOf(recent, AsyncValue<std::string>::data("third"));
    ASSERT_TRUE(none.hasData());  // a value of none, not loading
    // The outer value is present, so the answer is known; the inner one is empty, so there is no
    // song to resume.
    EXPECT_FALSE(*none.value());
    EXPECT_TRUE(currentCollectionResumeOf(recent, AsyncValue<std::string>::loading()).isLoading());
}

TEST(CollectionHolders, FollowTheDatabase) {
    test::ScoreLibrary lib;
    SqliteCollectionRepository collections(*lib.db);
    // The library lists versions, so the uuid expected below is the version's "a1" and not the
    // song's "a".
    auto a = lib.addSong({.uuid = "a", .title = "A"});
    lib.addVersion(a, {.uuid = "a1"});

    SyncHolds holds;
    LibraryRefreshing refreshing;
    ScoreListController library(*lib.repo, holds, refreshing);
    auto list = makeCollectionsHolder(collections);
    auto current = makeCurrentCollectionUuidHolder(collections);
    // It is built on the library and the uuid holder, so it is declared after both and destroyed
    // before them.
    CurrentCollectionScores scores(library, *current);
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return scores.value().hasData() && list->value().hasData(); }));
    EXPECT_EQ(uuids(scores.value()), std::vector<std::string>{"a1"});
    EXPECT_EQ((*list->value().value()).size(), 1u);

    const Collection other = lib.await<Collection>([&](auto d) { collections.createCollection("Other", false, d); });
    lib.await<std::monostate>([&](auto d) { collections.setCurrentCollection(other.uuid(), d); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return current->value().value() == other.uuid(); }));
    // The one song stays in the default collection, so switching to the new one leaves nothing to
    // list.
    EXPECT_TRUE((*scores.value().value())->empty());
    // The list holder follows the database on its own, so its second entry gets a wait of its own.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return (*list->value().value()).size() == 2; }));
}

}  // namespace
}  // namespace bramet
