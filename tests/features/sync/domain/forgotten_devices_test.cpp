// Forgotten-device entries, device infos, plain rows, snapshots and the
// storage records: their JSON forms, merge and equality.

#include "features/sync/domain/forgotten_devices.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/sync_device_info.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_storage.hpp"

namespace bramet {
namespace {

// Pins how small sync values are read, written and compared. Texts go through parseSyncJson into a
// fromJson function, and toJson results are encoded canonically or read back, so both directions
// are covered. Reading is tolerant: input that forms no valid value gives nullopt, or is left out
// of the map, without an exception. PlainRow is stricter, as its constructor throws when a field
// contains a number that is not finite. The helpers plain and entryOf only shorten the building of
// a row and the reading of an entry.
PlainRow plain(std::vector<JsonMember> fields, std::optional<std::string> content = std::nullopt) {
    return PlainRow(std::move(fields), std::move(content));
}

std::optional<ForgottenEntry> entryOf(const std::string& json) { return ForgottenEntry::fromJson(parseSyncJson(json)); }

TEST(ForgottenEntry, FromJsonReadsOnlyValidEntries) {
    struct Case {
        const char* name;
        std::string json;
        bool valid;
    };
    // The three members are required with their exact types: the text "true" is no boolean. The
    // stamp must have its padded form, so 1-0-a is refused although its parts are numbers.
    const std::vector<Case> cases = {
        {"valid", R"({"on":true,"hlc":"0000000000001-00000-a","by":"a"})", true},
        {"on as text", R"({"on":"true","hlc":"0000000000001-00000-a","by":"a"})", false},
        {"by a number", R"({"on":true,"hlc":"0000000000001-00000-a","by":1})", false},
        {"no hlc", R"({"on":true,"by":"a"})", false},
        {"hlc malformed", R"({"on":true,"hlc":"1-0-a","by":"a"})", false},
        {"not an object", R"([1])", false},
    };
    for (const Case& c : cases) EXPECT_EQ(entryOf(c.json).has_value(), c.valid) << c.name;
}

TEST(ForgottenEntry, NamesAndJsonForm) {
    // A name of blanks alone counts as no name, while blanks around a real name are kept and not
    // trimmed.
    EXPECT_FALSE(entryOf(R"({"on":true,"hlc":"0000000000001-00000-a","by":"a","name":"   "})")->name());
    EXPECT_EQ(entryOf(R"({"on":true,"hlc":"0000000000001-00000-a","by":"a","name":" Pad "})")->name(),
              std::string(" Pad "));
    const ForgottenEntry plain(true, Hlc(1, 0, "a"), "a");
    // The canonical encoding sorts the keys, so by comes first in it, whereas toJson itself puts
    // on first.
    EXPECT_EQ(canonicalJsonEncode(plain.toJson()), R"({"by":"a","hlc":"0000000000001-00000-a","on":true})");
    EXPECT_EQ(plain.toJson().asMap()[0].first, "on");
    const ForgottenEntry named(false, Hlc(1, 0, "a"), "a", "Pad");
    // The name is the fourth member, and it is written only when there is one.
    EXPECT_EQ(named.toJson().size(), 4u);
    EXPECT_EQ(ForgottenEntry::fromJson(named.toJson()), named);
    EXPECT_EQ(plain.toString(), "ForgottenEntry(on: true, 0000000000001-00000-a, by: a, name: null)");
}

TEST(ForgottenMap, FromJsonSkipsWhatDoesNotRead) {
    for (const char* json : {"[]", "\"x\"", "null"}) EXPECT_TRUE(forgottenFromJson(parseSyncJson(json)).empty()) << json;
    // One unreadable entry costs only itself: d2 has a number for on and is dropped, while d1 and
    // d3 stay in their order.
    const ForgottenMap map = forgottenFromJson(parseSyncJson(
        R"({"d1":{"on":true,"hlc":"0000000000001-00000-a","by":"a"},"d2":{"on":1},"d3":{"on":false,"hlc":"0000000000002-00000-a","by":"a"}})"));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].first, "d1");
    EXPECT_EQ(map[1].first, "d3");
    // d3 is switched off, so it is not listed as forgotten, yet it stays in the map, where its
    // stamp can still win a merge against an older on.
    EXPECT_EQ(forgottenIds(map), std::vector<std::string>{"d1"});
    EXPECT_EQ(forgottenFromJson(forgottenToJson(map)), map);
}

TEST(ForgottenMap, MergeByStampFirstMapKeepsTies) {
    const ForgottenEntry on(true, Hlc(5, 0, "a"), "a");
    const ForgottenEntry off(false, Hlc(6, 0, "b"), "b");
    const ForgottenMap a = {{"dev", on}};
    const ForgottenMap b = {{"dev", off}};
    // Stamp 6 beats 5 from either side, so a later off undoes an earlier on whichever map comes
    // first.
    EXPECT_EQ(mergeForgotten(a, b), b);
    EXPECT_EQ(mergeForgotten(b, a), b);
    // This stamp equals that of on, but the value and the name differ, so the result shows which
    // entry was kept.
    const ForgottenEntry tie(false, Hlc(5, 0, "a"), "a", "other");
    EXPECT_EQ(mergeForgotten(a, {{"dev", tie}}), a);
    // x is in both maps and must appear once, with the entry stamped 6 in place of the one stamped
    // 5. y is in one map only and is carried over.
    const ForgottenMap both = mergeForgotten({{"x", on}}, {{"y", off}, {"x", off}});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].first, "x");
    EXPECT_FALSE(both[0].second.on());
    EXPECT_EQ(both[1].first, "y");
    EXPECT_TRUE(forgottenIds({{"dev", off}}).empty());
}

TEST(SyncDeviceInfo, FromJson) {
    struct Case {
        const char* json;
        std::optional<SyncDeviceInfo> info;
    };
    // The name decides whether there is an info at all: missing or blank gives nullopt. The kind
    // never does, since an unknown, missing or non-text kind falls back to phone. Matching is
    // case-sensitive, so "Tablet" becomes phone as well.
    const std::vector<Case> cases = {
        {R"({"name":"Pad","kind":"tablet"})", SyncDeviceInfo("Pad", SyncDeviceKind::tablet)},
        {R"({"name":"PC","kind":"computer"})", SyncDeviceInfo("PC", SyncDeviceKind::computer)},
        {R"({"name":"X","kind":"watch"})", SyncDeviceInfo("X", SyncDeviceKind::phone)},
        {R"({"name":"X","kind":3})", SyncDeviceInfo("X", SyncDeviceKind::phone)},
        {R"({"name":"X"})", SyncDeviceInfo("X", SyncDeviceKind::phone)},
        {R"({"name":" X ","kind":"Tablet"})", SyncDeviceInfo(" X ", SyncDeviceKind::phone)},
        {R"({"name":"","kind":"tablet"})", std::nullopt},
        {R"({"name":" \t","kind":"tablet"})", std::nullopt},
        {R"({"kind":"tablet"})", std::nullopt},
        {R"("Pad")", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SyncDeviceInfo::fromJson(parseSyncJson(c.json)), c.info) << c.json;
    const SyncDeviceInfo pc("PC", SyncDeviceKind::computer);
    EXPECT_EQ(canonicalJsonEncode(pc.toJson()), R"({"kind":"computer","name":"PC"})");
    EXPECT_EQ(pc.toJson().asMap()[0].first, "name");
    EXPECT_EQ(pc.toString(), "SyncDeviceInfo(PC, computer)");
    EXPECT_EQ(toString(SyncDeviceKind::tablet), "SyncDeviceKind.tablet");
}

TEST(PlainRow, EqualityAndHash) {
    const PlainRow one({{"n", 1}, {"t", "x"}}, std::string("k"));
    const PlainRow oneDouble({{"t", "x"}, {"n", 1.0}}, std::string("k"));
    EXPECT_EQ(one, oneDouble);
    // Rows that compare equal must hash equal, or a hash container would miss them. The hash
    // therefore must not depend on field order or on 1 being stored as a double.
    EXPECT_EQ(one.hash(), oneDouble.hash());
    // A field holding null differs from an absent field.
    EXPECT_FALSE(plain({{"t", nullptr}}) == plain({}));
    EXPECT_FALSE(one == PlainRow({{"n", 1}, {"t", "x"}}, std::string("other")));
    EXPECT_FALSE(one == PlainRow({{"n", 1}, {"t", "x"}}));
    try {
        // The infinity sits inside a list, so the check has to go down into nested values and not
        // just look at each field.
        PlainRow({{"n", JsonValue::list({std::numeric_limits<double>::infinity()})}});
        FAIL();
    } catch (const SyncArgumentError& e) {
        EXPECT_EQ(e.message(), "numero non finito");
    }
    EXPECT_EQ(PlainRow({{"b", 1}, {"a", true}}).toString(), R"(PlainRow({"a":true,"b":1}, content: null))");
}

TEST(LibrarySnapshot, EqualInAnyOrder) {
    const RowId a("song", "a");
    const RowId b("tag", "b");
    const LibrarySnapshot x({{a, plain({{"t", 1}})}, {b, plain({{"n", "x"}})}});
    // The rows are swapped and t is 1.0 instead of 1, and neither may change equality or the hash.
    const LibrarySnapshot y({{b, plain({{"n", "x"}})}, {a, plain({{"t", 1.0}})}});
    EXPECT_EQ(x, y);
    EXPECT_EQ(x.hash(), y.hash());
    EXPECT_FALSE(x == LibrarySnapshot({{a, plain({{"t", 1}})}}));
    EXPECT_EQ(x.toString(), "LibrarySnapshot(2 righe)");
}

TEST(SyncStorageRecords, TextsAndRetry) {
    const RemoteFile f{"id1", "state", "dev.json.gz", 42};
    EXPECT_EQ(f.toString(), "RemoteFile(state/dev.json.gz, id: id1, 42 B)");
    EXPECT_EQ(f, (RemoteFile{"id1", "state", "dev.json.gz", 42}));
    // The id alone differs, so two files with the same folder, name and size are still different
    // files.
    EXPECT_FALSE(f == (RemoteFile{"id2", "state", "dev.json.gz", 42}));
    EXPECT_TRUE(SyncStorageException("list state: 503", true).retryable());
    // Retrying is off unless the thrower passes true as the second argument.
    const SyncStorageException plain("create blobs/x: 403");
    EXPECT_FALSE(plain.retryable());
    EXPECT_EQ(plain.toString(), "SyncStorageException: create blobs/x: 403");
}

}  // namespace
}  // namespace bramet
