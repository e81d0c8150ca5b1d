#include "features/songs/presentation/providers/score_memory_cache.hpp"

#include <gtest/gtest.h>

#include "features/songs/presentation/providers/score_by_id.hpp"

namespace bramet {
namespace {

std::shared_ptr<const Score> score(const std::string& uuid, const std::string& title = "Song") {
    Score::Fields fields;
    fields.uuid = uuid;
    fields.title = title;
    return std::make_shared<const Score>(std::move(fields));
}

TEST(ScoreMemoryCache, EveryChangeIsANewMapAndReplacesByUuid) {
    ScoreMemoryCache cache;
    std::vector<const ScoreMemoryCache::Map*> seen;
    cache.state().signalChanged().connect([&](const ScoreMemoryCache::Value& v) { seen.push_back(v.get()); });
    auto first = score("a", "One");
    cache.putAll({{"a", first}, {"b", score("b")}});
    ScoreMemoryCache::Value before = cache.state().get();
    cache.putAll({{"a", score("a", "Two")}});
    EXPECT_EQ(cache.find("a")->title(), "Two");
    EXPECT_EQ(cache.map().size(), 2u);
    EXPECT_NE(cache.state().get(), before);
    // The old map is untouched: holders of it keep what they saw.
    EXPECT_EQ(before->at("a"), first);
    cache.removeAll({"b", "missing"});
    EXPECT_EQ(cache.find("b"), nullptr);
    cache.removeAll({"missing"});  // nothing to take out: no change
    cache.clear();
    EXPECT_TRUE(cache.map().empty());
    EXPECT_EQ(seen.size(), 4u);
    // The entries are shared, not copied.
    cache.put(first);
    EXPECT_EQ(cache.find("a").get(), first.get());
}

TEST(ScoreMemoryCache, AChangeNobodyWatchesKeepsEveryEntryAndAPutOfHeldEntriesChangesNothing) {
    ScoreMemoryCache cache;
    int changes = 0;
    cache.state().signalChanged().connect([&](const ScoreMemoryCache::Value&) { ++changes; });
    ScoreMemoryCache::Map library;
    for (int i = 0; i < 100; ++i) library.emplace("v" + std::to_string(i), score("v" + std::to_string(i)));
    cache.putAll(library);
    // No watcher keeps a value here: each change goes on from the last map's entries.
    auto saved = score("v7", "Saved");
    cache.put(saved);
    cache.put(score("new"));
    cache.removeAll({"v3"});
    EXPECT_EQ(cache.map().size(), 100u);
    EXPECT_EQ(cache.find("v7"), saved);
    EXPECT_EQ(cache.find("v8"), library.at("v8"));
    EXPECT_NE(cache.find("new"), nullptr);
    EXPECT_EQ(cache.find("v3"), nullptr);
    EXPECT_EQ(changes, 4);
    // The same records again (a stream repeating what it said): no new map, no watcher woken.
    ScoreMemoryCache::Value before = cache.state().get();
    cache.put(saved);
    cache.putAll({{"v8", library.at("v8")}, {"v9", library.at("v9")}});
    EXPECT_EQ(cache.state().get(), before);
    EXPECT_EQ(changes, 4);
    // A map handed in whole is the cache's value, and a later change leaves it as it was.
    auto given = std::make_shared<const ScoreMemoryCache::Map>(ScoreMemoryCache::Map{{"g", score("g")}});
    cache.set(given);
    cache.put(score("h"));
    EXPECT_EQ(given->size(), 1u);
    EXPECT_EQ(cache.map().size(), 2u);
}

TEST(PrefetchScoreForViewer, AScopeWithoutADatabaseReadsNothingAndDoesNotFail) {
    ProviderScope scope;
    prefetchScoreForViewer(scope, "a");
    EXPECT_FALSE(scope.exists(scoreMemoryCacheProvider));
}

TEST(PrefetchScoreForViewer, ACachedUuidReadsNothing) {
    ProviderScope scope;
    scope.get(scoreMemoryCacheProvider).put(score("a"));
    // Without a database a read would fail to build the repository: it never gets that far.
    prefetchScoreForViewer(scope, "a");
    EXPECT_EQ(scope.get(scoreMemoryCacheProvider).map().size(), 1u);
}

}  // namespace
}  // namespace bramet
