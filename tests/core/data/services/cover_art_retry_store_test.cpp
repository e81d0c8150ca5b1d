/*
 * Pins down how KeyValueCoverArtRetryStore keeps its retry list as one JSON text under a single
 * preferences key. The tests put and remove entries through the store, then look at the store's
 * answer or at the raw text behind it, so both the stored form and the round trip are held fixed.
 * A map-backed PreferencesStore sits underneath and can be seeded with broken text or told to fail
 * a write. The last tests cover parseTime and formatTime, the pair that turns the time in
 * nextAttemptAt into text and back.
 */
#include "core/data/services/cover_art_retry_store.hpp"

#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/logging/app_logger.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

// In-memory preferences that can be told to fail writes.
class MemoryPreferences final : public PreferencesStore {
public:
    // Public so that a test can plant a stored text before the store reads it, and compare the
    // exact text after the store wrote it.
    std::map<std::string, std::string> strings;
    // Counts attempts, not successes: a write that throws has already been counted.
    int writes = 0;
    int failNextWrites = 0;

    std::optional<std::string> getString(std::string_view key) override {
        auto it = strings.find(std::string(key));
        if (it == strings.end()) return std::nullopt;
        return it->second;
    }
    std::optional<bool> getBool(std::string_view) override { return std::nullopt; }
    std::optional<std::int64_t> getInt(std::string_view) override { return std::nullopt; }
    std::optional<double> getDouble(std::string_view) override { return std::nullopt; }
    std::optional<std::vector<std::string>> getStringList(std::string_view) override { return std::nullopt; }
    bool containsKey(std::string_view key) override { return strings.contains(std::string(key)); }
    void setString(std::string_view key, std::string_view value) override {
        // Runs before the map is touched, so a failing write leaves the old value in place.
        countWrite();
        strings[std::string(key)] = std::string(value);
    }
    void setBool(std::string_view, bool) override {}
    void setInt(std::string_view, std::int64_t) override {}
    void setDouble(std::string_view, double) override {}
    void setStringList(std::string_view, const std::vector<std::string>&) override {}
    void remove(std::string_view key) override {
        // Removing a key that is absent counts as a write too, so a needless removal by the store
        // would show in the counter.
        countWrite();
        strings.erase(std::string(key));
    }

private:
    void countWrite() {
        ++writes;
        if (failNextWrites > 0) {
            --failNextWrites;
            throw std::runtime_error("disk full");
        }
    }
};

const std::string kKey(KeyValueCoverArtRetryStore::preferenceKey);

// Both parts are added as microseconds, so a negative second with a positive fraction works: (-1,
// 999999) is one microsecond before the epoch.
DateTime storeTimeAt(std::int64_t seconds, std::int64_t micros = 0) {
    return DateTime::utc(DateTime::Microseconds(std::chrono::microseconds(seconds * 1'000'000 + micros)));
}

TEST(CoverArtRetryStore, StoredFormIsCompactAndOrdered) {
    auto prefs = std::make_shared<MemoryPreferences>();
    KeyValueCoverArtRetryStore store(prefs);
    store.put({"a", 1, storeTimeAt(1748779260)});           // 2025-06-01T12:01:00Z
    store.put({"b", 2, storeTimeAt(1748779260, 123456)});
    // Comparing the whole text fixes the member order, the lack of spaces and the fraction's
    // width: three digits when the microseconds are zero, six for 123456.
    EXPECT_EQ(prefs->strings[kKey],
              R"([{"scoreUuid":"a","attemptCount":1,"nextAttemptAt":"2025-06-01T12:01:00.000Z"},)"
              R"({"scoreUuid":"b","attemptCount":2,"nextAttemptAt":"2025-06-01T12:01:00.123456Z"}])");
    EXPECT_EQ(store.getAll(), (std::vector<CoverArtRetryEntry>{{"a", 1, storeTimeAt(1748779260)},
                                                               {"b", 2, storeTimeAt(1748779260, 123456)}}));
}

TEST(CoverArtRetryStore, PutReplacesAndMovesToTheEnd) {
    auto prefs = std::make_shared<MemoryPreferences>();
    KeyValueCoverArtRetryStore store(prefs);
    store.put({"a", 1, storeTimeAt(10)});
    store.put({"b", 1, storeTimeAt(20)});
    // The second put for "a" drops the old entry and appends the new one, so the order becomes b,
    // a and the size stays 2.
    store.put({"a", 2, storeTimeAt(30)});
    auto all = store.getAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].scoreUuid, "b");
    EXPECT_EQ(all[1], (CoverArtRetryEntry{"a", 2, storeTimeAt(30)}));
}

TEST(CoverArtRetryStore, RemovingTheLastEntryRemovesTheKeyAndEmptyListsWriteNothing) {
    auto prefs = std::make_shared<MemoryPreferences>();
    KeyValueCoverArtRetryStore store(prefs);
    store.put({"a", 1, storeTimeAt(10)});
    store.put({"b", 1, storeTimeAt(10)});
    // Taken after the two puts, so any write caused by the two removals that change nothing would
    // raise the counter above it.
    int writes = prefs->writes;
    store.removeAll({});
    store.remove("unknown");
    EXPECT_EQ(prefs->writes, writes);
    // With both entries gone the key itself is removed; an empty "[]" left behind would fail the
    // next check.
    store.removeAll({"a", "b"});
    EXPECT_FALSE(prefs->containsKey(kKey));
    EXPECT_TRUE(store.getAll().empty());
}

TEST(CoverArtRetryStore, BrokenStoredTextsReadAsEmpty) {
    struct Case {
        const char* name;
        const char* text;
        const char* warning;  // nullptr: none expected
        std::size_t entries;
    };
    // Two levels of damage are told apart. A text that is no JSON, is no list, or has a member of
    // the wrong type empties the whole result with one warning. An entry that has the right types
    // but unusable values, or is no object at all, is dropped without a log line and its
    // neighbours stay.
    const Case cases[] = {
        {"not json", "[{", "[CoverArt] cover_retry_queue_invalid_json", 0},
        {"object", R"({"scoreUuid":"a"})", "[CoverArt] cover_retry_queue_invalid_shape", 0},
        {"member of wrong type", R"([{"scoreUuid":5,"attemptCount":1,"nextAttemptAt":"2025-06-01T00:00:00Z"}])",
         "[CoverArt] cover_retry_queue_invalid_shape", 0},
        {"count zero dropped", R"([{"scoreUuid":"a","attemptCount":0,"nextAttemptAt":"2025-06-01T00:00:00Z"},)"
                               R"({"scoreUuid":"b","attemptCount":3,"nextAttemptAt":"2025-06-01T00:00:00Z"}])",
         nullptr, 1},
        {"empty uuid, bad time, non-object", R"([{"scoreUuid":"","attemptCount":1,"nextAttemptAt":"2025-06-01"},)"
                                             R"({"scoreUuid":"c","attemptCount":1,"nextAttemptAt":"soon"},7])",
         nullptr, 0},
    };
    for (const auto& c : cases) {
        auto prefs = std::make_shared<MemoryPreferences>();
        // Written straight into the map, so the broken text gets there without passing through the
        // store.
        prefs->strings[kKey] = c.text;
        KeyValueCoverArtRetryStore store(prefs);
        test::LogCapture log;
        EXPECT_EQ(store.getAll().size(), c.entries) << c.name;
        if (c.warning) {
            // Equality on the whole list also proves that the warning is logged once and that
            // nothing else is.
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.warning}) << c.name;
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.name;
        }
        EXPECT_EQ(prefs->strings[kKey], c.text) << c.name;  // reading never rewrites
    }
}

TEST(CoverArtRetryStore, DroppedEntryDisappearsAtTheNextWrite) {
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->strings[kKey] = R"([{"scoreUuid":"a","attemptCount":0,"nextAttemptAt":"2025-06-01T00:00:00Z"}])";
    KeyValueCoverArtRetryStore store(prefs);
    // The put rebuilds the list from the entries that could be read. "a" has a count of zero and
    // is not among them, so it is missing from the new text.
    store.put({"b", 1, storeTimeAt(5)});
    EXPECT_EQ(prefs->strings[kKey].find("\"a\""), std::string::npos);
}

TEST(CoverArtRetryStore, FailedWriteDoesNotStopLaterWrites) {
    auto prefs = std::make_shared<MemoryPreferences>();
    KeyValueCoverArtRetryStore store(prefs);
    // One failure is armed: the first put uses it up and throws, and the counter is back at zero
    // for the second.
    prefs->failNextWrites = 1;
    EXPECT_THROW(store.put({"a", 1, storeTimeAt(1)}), std::runtime_error);
    store.put({"b", 1, storeTimeAt(2)});
    auto all = store.getAll();
    // "a" must not turn up here. Its write failed, so the store may not keep it in memory and
    // write it along with "b".
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].scoreUuid, "b");
}

TEST(CoverArtRetryStore, TimesParseWithZonesAndFractions) {
    using S = KeyValueCoverArtRetryStore;
    EXPECT_EQ(S::parseTime("2025-06-01T12:01:00.000Z"), storeTimeAt(1748779260));
    // 14:01 at two hours ahead of UTC is 12:01 UTC, the same instant as the line before.
    EXPECT_EQ(S::parseTime("2025-06-01T14:01:00+02:00"), storeTimeAt(1748779260));
    // The fraction is read as a decimal part, not as a count: ".5" is 500000 microseconds.
    EXPECT_EQ(S::parseTime("2025-06-01T12:01:00.5Z"), storeTimeAt(1748779260, 500000));
    // A space is accepted in place of the "T".
    EXPECT_EQ(S::parseTime("2025-06-01 12:01:00.000001Z"), storeTimeAt(1748779260, 1));
    // A month outside 1 to 12 is refused, unlike a day past the month's end, which the next test
    // shows running on.
    EXPECT_EQ(S::parseTime("2025-13-01T00:00:00Z"), std::nullopt);
    EXPECT_EQ(S::parseTime("yesterday"), std::nullopt);
    EXPECT_EQ(S::formatTime(storeTimeAt(-1)), "1969-12-31T23:59:59.000Z");
}

TEST(CoverArtRetryStore, TimesFormatAsUtcWithMillisecondsAndMicrosecondsWhenSet) {
    using S = KeyValueCoverArtRetryStore;
    // Holds the same instant as a UTC time but in local form, so the expected text is the same in
    // whatever zone the test runs.
    const DateTime local = DateTime::local(storeTimeAt(1748779260, 250000).instant());
    struct Case { DateTime time; const char* expected; };
    const Case cases[] = {
        {storeTimeAt(1748779260), "2025-06-01T12:01:00.000Z"},
        {storeTimeAt(1748779260, 500000), "2025-06-01T12:01:00.500Z"},
        {storeTimeAt(1748779260, 1), "2025-06-01T12:01:00.000001Z"},
        {storeTimeAt(-1, 999999), "1969-12-31T23:59:59.999999Z"},
        {local, "2025-06-01T12:01:00.250Z"},  // a local time is written as its UTC instant
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::formatTime(c.time), c.expected) << c.expected;
        // Compared through toUtc because the text ends in "Z" and so comes back as a UTC time,
        // even for the local case.
        EXPECT_EQ(S::parseTime(S::formatTime(c.time)), c.time.toUtc()) << c.expected;
    }
    // A day past the month's end runs on into the next month.
    EXPECT_EQ(S::parseTime("2025-02-29T00:00:00Z"), S::parseTime("2025-03-01T00:00:00Z"));
}

}  // namespace
}  // namespace bramet
