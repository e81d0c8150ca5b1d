// Restore points by file name: names, their parse in a zone with
// daylight-saving changes, order, expiry by calendar days, the view hash.

#include <gtest/gtest.h>

#include <algorithm>

#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/sync/domain/sync_version.hpp"
#include "sync_plans_test_support.hpp"
#include "zone_for_test.hpp"

namespace bramet {
namespace {

// Covers the life of a restore point, whose data is all in its file name: building the name,
// parsing it back, sorting, choosing which versions expire, and hashing the library view that a
// name refers to. Most tests build names as text or with fileName, turn them into SyncVersion
// values through version(), and compare the results. A ZoneForTest comes first wherever local time
// matters, since a name holds local date and time without an offset. This hash has the twelve
// lowercase hex digits a name requires.
const std::string kHash = "0123456789ab";

// Seconds are zero because names only go down to the minute, so a parsed time can be compared with
// this one directly.
DateTime local(int y, int mo, int d, int h = 0, int mi = 0) { return localDateTimeOf(CivilFields{y, mo, d, h, mi, 0}); }

SyncVersion version(const std::string& name) {
    auto v = SyncVersion::tryParse(name);
    EXPECT_TRUE(v.has_value()) << name;
    return *v;
}

TEST(SyncVersionTest, RefusesEveryNameThatIsNotAVersion) {
    const ZoneForTest zone;
    // Most entries spoil one part of a valid name. The hash must have exactly twelve lowercase
    // digits, so 11 and 13 are both refused, and a digit outside ASCII does not pass as part of
    // the year. Counts take no sign and must fit 64 bits: 9223372036854775808 is one too many. A
    // well-formed time that the local clock skips is refused as well.
    const std::vector<std::string> refused = {
        "2026-03-05-0907~dev~0123456789ab~3-1.JSON.gz",
        "2026-03-05-0907~dev~0123456789ab~3-1.json",
        "2026-03-05-0907~dev~0123456789ab~3-1~R.json.gz",
        "2026-03-05-0907~dev~0123456789ab~3-1~r~r.json.gz",
        "2026-03-05-0907~d~v~0123456789ab~3-1.json.gz",
        "2026-03-05-0907~~0123456789ab~3-1.json.gz",
        "2026-03-05-0907~dev~0123456789AB~3-1.json.gz",
        "2026-03-05-0907~dev~0123456789a~3-1.json.gz",
        "2026-03-05-0907~dev~0123456789abc~3-1.json.gz",
        "2026-02-30-0907~dev~0123456789ab~3-1.json.gz",
        "2026-13-05-0907~dev~0123456789ab~3-1.json.gz",
        "2026-00-05-0907~dev~0123456789ab~3-1.json.gz",
        "2026-03-05-2400~dev~0123456789ab~3-1.json.gz",
        "2026-03-05-0960~dev~0123456789ab~3-1.json.gz",
        "2026-03-29-0230~dev~0123456789ab~3-1.json.gz",  // skipped by the clock
        "2026-3-05-0907~dev~0123456789ab~3-1.json.gz",
        "2026-03-05-907~dev~0123456789ab~3-1.json.gz",
        "2026-03-05T0907~dev~0123456789ab~3-1.json.gz",
        "\xD9\xA2" "026-03-05-0907~dev~0123456789ab~3-1.json.gz",
        "2026-03-05-0907~dev~0123456789ab~3.json.gz",
        "2026-03-05-0907~dev~0123456789ab~-1-0.json.gz",
        "2026-03-05-0907~dev~0123456789ab~+3-1.json.gz",
        "2026-03-05-0907~dev~0123456789ab~3-1-2.json.gz",
        "2026-03-05-0907~dev~0123456789ab~9223372036854775808-0.json.gz",
        "2026-03-05-0907~dev~0123456789ab.json.gz",
        ".json.gz",
        "",
    };
    for (const std::string& name : refused) EXPECT_EQ(SyncVersion::tryParse(name), std::nullopt) << name;
}

TEST(SyncVersionTest, ParsesTheFieldsOfAName) {
    const ZoneForTest zone;
    // The count 007 is read as 7, but name() keeps the text as it was. Rebuilding the name from
    // the parsed fields would give a different file name.
    const SyncVersion v = version("2026-03-05-0907~phone 1~0123456789ab~007-0.json.gz");
    EXPECT_EQ(v.songs(), 7);
    EXPECT_EQ(v.setlists(), 0);
    EXPECT_EQ(v.hash(), kHash);
    EXPECT_EQ(v.name(), "2026-03-05-0907~phone 1~0123456789ab~007-0.json.gz");
    EXPECT_FALSE(v.beforeRestore());
    EXPECT_EQ(v.at(), local(2026, 3, 5, 9, 7));
    EXPECT_FALSE(v.at().isUtc());
    // In March before the change the zone is one hour ahead, so 09:07 local is 08:07 UTC.
    EXPECT_EQ(isoOf(v.at()), "2026-03-05T08:07:00.000Z");
    // The day is local midnight, not UTC midnight.
    EXPECT_EQ(v.day(), local(2026, 3, 5));

    // The ~r mark is part of the name, so a version made before a restore can stand beside an
    // ordinary one of the same minute, device and content.
    const SyncVersion r = version("2026-03-05-0907~phone 1~0123456789ab~007-0~r.json.gz");
    EXPECT_TRUE(r.beforeRestore());
    EXPECT_NE(r.name(), v.name());
    // This is the largest count that fits; the next number up is in the refused list.
    EXPECT_EQ(version("2026-03-05-0907~d~0123456789ab~9223372036854775807-1.json.gz").songs(), INT64_MAX);
    // 02:30 on 25 October happens twice: a real local time.
    EXPECT_EQ(version("2026-10-25-0230~d~0123456789ab~1-1.json.gz").at(), local(2026, 10, 25, 2, 30));
}

TEST(SyncVersionTest, NamesAreBuiltFromLocalFieldsAndParseBack) {
    const ZoneForTest zone;
    EXPECT_EQ(SyncVersion::stampKey(local(2026, 3, 5, 9, 7)), "2026-03-05-0907");
    // The year is padded to four digits, which keeps names of equal width and in time order when
    // sorted as text.
    EXPECT_EQ(SyncVersion::stampKey(local(999, 1, 2, 3, 4)), "0999-01-02-0304");
    // A UTC value gives its UTC fields.
    EXPECT_EQ(SyncVersion::stampKey(local(2026, 7, 1, 12, 0).toUtc()), "2026-07-01-1000");
    for (bool restore : {false, true}) {
        // The 41 seconds are lost in the name, so the parsed time below is 23:59 exactly and not
        // the time passed in.
        const DateTime at = localDateTimeOf(CivilFields{2026, 11, 30, 23, 59, 41});
        const std::string name = SyncVersion::fileName(at, "desk", kHash, 120, 4, restore);
        EXPECT_EQ(name, restore ? "2026-11-30-2359~desk~0123456789ab~120-4~r.json.gz"
                                : "2026-11-30-2359~desk~0123456789ab~120-4.json.gz");
        const SyncVersion v = version(name);
        EXPECT_EQ(v.at(), local(2026, 11, 30, 23, 59));
        EXPECT_EQ(v.hash(), kHash);
        EXPECT_EQ(v.songs(), 120);
        EXPECT_EQ(v.setlists(), 4);
        EXPECT_EQ(v.beforeRestore(), restore);
    }
}

TEST(SyncVersionTest, NewestFirstThenGreaterName) {
    const ZoneForTest zone;
    std::vector<SyncVersion> versions = {
        version("2026-03-05-0907~a~0123456789ab~1-0.json.gz"),
        version("2026-03-06-0100~a~0123456789ab~1-0.json.gz"),
        version("2026-03-05-0907~b~0123456789ab~1-0.json.gz"),
        version("2026-03-05-0906~z~0123456789ab~1-0.json.gz"),
    };
    // newestFirst is a three-way comparison, so it is turned into the strict "less than" that
    // std::sort needs by testing for a negative result.
    std::sort(versions.begin(), versions.end(), [](const auto& a, const auto& b) { return SyncVersion::newestFirst(a, b) < 0; });
    std::vector<std::string> names;
    for (const auto& v : versions) names.push_back(v.name());
    // Time decides before the name: device z has the greatest device name but comes last, being a
    // minute older. Only the two versions of 09:07 are settled by name, the greater one first.
    EXPECT_EQ(names, (std::vector<std::string>{"2026-03-06-0100~a~0123456789ab~1-0.json.gz",
                                               "2026-03-05-0907~b~0123456789ab~1-0.json.gz",
                                               "2026-03-05-0907~a~0123456789ab~1-0.json.gz",
                                               "2026-03-05-0906~z~0123456789ab~1-0.json.gz"}));
    // Equal versions must give 0, or the sort's ordering would contradict itself.
    EXPECT_EQ(SyncVersion::newestFirst(versions[0], versions[0]), 0);
}

// Hash and counts are fixed, so two names differ only in their minute and device.
std::string nameAt(int y, int mo, int d, int h, int mi, const std::string& device = "dev") {
    return SyncVersion::fileName(local(y, mo, d, h, mi), device, kHash, 1, 0);
}

// Ten recent versions (never expired) and the ones under test.
std::vector<SyncVersion> withTenNewer(const std::vector<std::string>& older) {
    std::vector<SyncVersion> versions;
    // One version a minute gives ten distinct names, all later than the ones under test. They fill
    // the ten places that are kept whatever their age, so only age decides about the others.
    for (int k = 0; k < 10; ++k) versions.push_back(version(nameAt(2027, 1, 1, 12, k)));
    for (const auto& n : older) versions.push_back(version(n));
    return versions;
}

TEST(SyncVersionTest, ExpiresByCalendarDaysAcrossADaylightSavingChange) {
    const ZoneForTest zone;
    const DateTime today = local(2026, 4, 10);  // 12 days after the change to summer time
    struct Case {
        const char* what;
        std::string name;
        bool expired;
    };
    // The limit lies between 29 and 30 calendar days, and the time of day must not shift it: both
    // ends of 12 March stay, while the last minute of 11 March goes. Versions from today or later
    // are not old at all.
    const std::vector<Case> cases = {
        {"29 days, just after midnight", nameAt(2026, 3, 12, 0, 30), false},
        {"29 days, just before midnight", nameAt(2026, 3, 12, 23, 59), false},
        // 30 calendar days back, though less than 29 × 24 hours before today's
        // midnight once the hour lost to summer time is counted.
        {"30 days, just before midnight", nameAt(2026, 3, 11, 23, 59), true},
        {"31 days", nameAt(2026, 3, 10, 0, 0), true},
        {"today", nameAt(2026, 4, 10, 0, 0, "x"), false},
        {"in the future", nameAt(2026, 6, 1, 0, 0), false},
    };
    for (const Case& c : cases) {
        const auto expired = SyncVersion::expired(withTenNewer({c.name}), today);
        EXPECT_EQ(expired, c.expired ? std::vector<std::string>{c.name} : std::vector<std::string>{}) << c.what;
    }
    // Across the change to winter time too.
    EXPECT_EQ(SyncVersion::expired(withTenNewer({nameAt(2026, 10, 1, 12, 0)}), local(2026, 10, 31)),
              std::vector<std::string>{nameAt(2026, 10, 1, 12, 0)});
    // From 2 October to 31 October is 29 calendar days but 697 hours, one more than 29 × 24,
    // because of the extra hour. It is still kept.
    EXPECT_TRUE(SyncVersion::expired(withTenNewer({nameAt(2026, 10, 2, 0, 0)}), local(2026, 10, 31)).empty());
}

TEST(SyncVersionTest, TheTenNewestDistinctNamesAreKeptAndRepeatsCountOnce) {
    const ZoneForTest zone;
    const DateTime today = local(2026, 12, 1);
    std::vector<SyncVersion> old;
    // These are nearly two years old by today, so only their place among the ten newest keeps
    // them.
    for (int k = 0; k < 10; ++k) old.push_back(version(nameAt(2025, 1, 1 + k, 8, 0)));
    EXPECT_TRUE(SyncVersion::expired(old, today).empty());
    // Eleven entries now hold ten names. Counting entries instead of names would push one version
    // out of the ten.
    old.push_back(old.front());  // the same version listed twice
    EXPECT_TRUE(SyncVersion::expired(old, today).empty());
    old.push_back(version(nameAt(2024, 12, 31, 8, 0)));
    // With this one there are twelve distinct names, two more than are kept. 1 January was listed
    // twice above, yet its name is returned only once.
    old.push_back(version(nameAt(2025, 1, 11, 8, 0)));
    old.push_back(old.back());
    // Newest first: 11 January is now among the ten kept, 1 January and 31 December go.
    EXPECT_EQ(SyncVersion::expired(old, today),
              (std::vector<std::string>{nameAt(2025, 1, 1, 8, 0), nameAt(2024, 12, 31, 8, 0)}));
}

// The title and text values hold a non-ASCII letter, a line break and quotes, so the hash also
// depends on how strings are escaped. With reversed set, the same rows are handed over in the
// opposite order.
LibrarySnapshot sampleView(bool reversed) {
    std::vector<LibrarySnapshot::Entry> rows = TestLibrary()
                                                   .song("s1", JsonValue("Bella ciao"), JsonValue(), JsonValue("é\n\"x\""))
                                                   .score("v1", "s1", "k1")
                                                   .tag("t1", JsonValue("Rock"))
                                                   .add("tag", "t0", {{"colorIndex", JsonValue(2.0)}, {"name", JsonValue("B")}})
                                                   .build()
                                                   .rows();
    if (reversed) std::reverse(rows.begin(), rows.end());
    return LibrarySnapshot(std::move(rows));
}

TEST(SyncVersionTest, TheViewHashIsTheDigestOfTheCanonicalRowsInIdOrder) {
    // The whole text, built here only to pin what is streamed.
    std::vector<JsonValue> objects;
    std::vector<RowId> ids;
    const LibrarySnapshot view = sampleView(false);
    for (const auto& [id, row] : view.rows()) ids.push_back(id);
    // The hash is defined over rows in id order, so the expected text has to be sorted the same
    // way, whatever order the view lists them in.
    std::sort(ids.begin(), ids.end());
    for (const RowId& id : ids) {
        const PlainRow& row = *view.find(id);
        // A row without content is written with an explicit null, so the key is present for every
        // row.
        objects.push_back(JsonValue::map({{"kind", JsonValue(id.kind())},
                                          {"uuid", JsonValue(id.uuid())},
                                          {"fields", JsonValue::map(row.fields())},
                                          {"content", row.content() ? JsonValue(*row.content()) : JsonValue()}}));
    }
    const std::string text = canonicalJsonEncode(JsonValue::list(objects));
    EXPECT_EQ(SyncVersion::hashOfView(view), ScoreContentHash::ofBytes(text).substr(0, 12));
    // An empty view still has a hash, that of an empty list, and not an empty string.
    EXPECT_EQ(SyncVersion::hashOfView(LibrarySnapshot()), ScoreContentHash::ofBytes(std::string_view("[]")).substr(0, 12));

    // A view larger than one piece of the stream.
    TestLibrary big;
    std::vector<JsonValue> bigObjects;
    // Starting at 100000 gives all ids six digits, from t100000 to t102999, so their text order is
    // also their number order. That is why the loop below can take the rows without sorting ids
    // first.
    for (int k = 0; k < 3000; ++k) big.tag("t" + std::to_string(100000 + k), JsonValue("Tag number " + std::to_string(k)));
    const LibrarySnapshot bigView = big;
    for (const auto& [id, row] : bigView.rows()) {
        bigObjects.push_back(JsonValue::map({{"kind", JsonValue(id.kind())}, {"uuid", JsonValue(id.uuid())},
                                             {"fields", JsonValue::map(row.fields())}, {"content", JsonValue()}}));
    }
    // The streamed digest must equal the one over the whole text, wherever the stream is cut into
    // pieces.
    EXPECT_EQ(SyncVersion::hashOfView(bigView),
              ScoreContentHash::ofBytes(canonicalJsonEncode(JsonValue::list(bigObjects))).substr(0, 12));
}

TEST(SyncVersionTest, TheViewHashFollowsValuesNotOrder) {
    const std::string hash = SyncVersion::hashOfView(sampleView(false));
    // Twelve characters is the length tryParse demands of the hash part, so the result fits into a
    // file name.
    EXPECT_EQ(hash.size(), 12u);
    EXPECT_EQ(hash, SyncVersion::hashOfView(sampleView(true)));
    // Each view removes one row of the sample and puts back a variant, leaving the others alone,
    // so a changed hash can only come from that row. The t0 variant leaves out colorIndex, which
    // the sample sets to 2.0.
    const std::vector<std::pair<const char*, LibrarySnapshot>> changed = {
        {"a field value", TestLibrary(sampleView(false).rows()).remove("tag", "t1").tag("t1", JsonValue("rock"))},
        {"a content key", TestLibrary(sampleView(false).rows()).remove("score", "v1").score("v1", "s1", "k2")},
        {"no content", TestLibrary(sampleView(false).rows()).remove("score", "v1").score("v1", "s1", std::nullopt)},
        {"an absent field instead of null",
         TestLibrary(sampleView(false).rows()).remove("tag", "t0").add("tag", "t0", {{"name", JsonValue("B")}})},
        {"another uuid", TestLibrary(sampleView(false).rows()).remove("tag", "t1").tag("t2", JsonValue("Rock"))},
    };
    // The label is printed on failure, as the hashes alone would not tell which change went
    // unnoticed.
    for (const auto& [what, view] : changed) EXPECT_NE(SyncVersion::hashOfView(view), hash) << what;
    // 2.0 and 2 are one canonical value.
    EXPECT_EQ(SyncVersion::hashOfView(
                  TestLibrary(sampleView(false).rows()).remove("tag", "t0").add("tag", "t0", {{"name", JsonValue("B")}, {"colorIndex", JsonValue(2)}})),
              hash);
}

}  // namespace
}  // namespace bramet
