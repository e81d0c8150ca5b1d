// The sync bookkeeping row: every operation writes only its own columns of
// row 1 (creating it with defaults), `save` writes nothing when nothing
// changed (waits compared in their canonical order), the transport write
// keeps the statistics memo, and a damaged remote-seen text reads as empty
// while damaged waits fail the load.

#include "features/sync/data/sync_local_state_store.hpp"

#include <gtest/gtest.h>

#include "core/data/database/database_connection.hpp"
#include "core/data/database_test_support.hpp"
#include "core/data/network/main_loop_wait.hpp"
#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/sync_errors.hpp"

namespace bramet {
namespace {

using test::LibraryFile;

// Gives each test its own library file and runs the store's static operations as jobs of that
// database. Every helper waits for its job, so a test reads the row only after the write before it
// has finished.
class SyncLocalStateStoreTest : public ::testing::Test {
protected:
    // Hands the job to the database and blocks on the answer. An exception thrown in the job comes
    // out of get(), which is what lets the tests put EXPECT_THROW around a call of this helper.
    template <typename F>
    auto on(F&& fn) {
        return _db->run(std::forward<F>(fn)).get();
    }
    // Insists on exactly one bookkeeping row. With an empty table the expectation fails and at(0)
    // then throws instead of reading past the end.
    SyncLocalStateRow row() {
        auto r = on([](DatabaseSession& s) { return s.selectAll(SyncLocalStateTableTable()); });
        EXPECT_EQ(r.size(), 1u);
        return r.at(0);
    }
    std::int64_t rowCount() { return test::count(*_db, "SELECT COUNT(*) FROM sync_local_state"); }
    void seed(const std::string& sql, std::vector<SqlValue> args = {}) { test::execute(*_db, sql, std::move(args)); }
    // Rows changed by a piece of work on the worker.
    template <typename F>
    int changesOf(F&& fn) {
        // SQLite's running total counts a row that an UPDATE matches even when the new values
        // equal the old ones. A difference of 0 therefore shows that no write touched a row, not
        // merely that the contents look the same.
        return on([&](DatabaseSession& s) {
            const int before = sqlite3_total_changes(s.raw());
            fn(s);
            return sqlite3_total_changes(s.raw()) - before;
        });
    }

    // The file is declared before the connection because the connection's initializer uses it;
    // members are destroyed in reverse, so the connection goes first.
    LibraryFile _lib;
    std::unique_ptr<AppDatabase> _db = _lib.openMain();
};

// Only the uuid and the wanted value vary. All other fields are fixed, so two waits built from the
// same arguments compare equal.
PendingWait waitOf(const std::string& uuid, const std::string& wanted) {
    return PendingWait("score", uuid, "content", wanted, "2024-01-02T03:04:05.000Z",
                       PendingWait::Held{.held = "old", .heldType = "text", .heldRev = "r1", .heldAncestors = {"r0"}});
}

// Encodes the waits in the order given, or backwards when reversed is set, without going through
// PendingWaitCodec. That makes it possible to hand the store a valid text whose order differs from
// the stored one.
std::string waitsText(const std::vector<PendingWait>& waits, bool reversed = false) {
    std::vector<JsonValue> items;
    for (const auto& w : waits) items.push_back(w.toJson());
    if (reversed) std::reverse(items.begin(), items.end());
    return canonicalJsonEncode(JsonValue::list(std::move(items)));
}

TEST_F(SyncLocalStateStoreTest, WithoutARowLoadGivesTheDefaultAndEnablingCreatesRowOne) {
    EXPECT_EQ(on([](DatabaseSession& s) { return SyncLocalStateStore::load(s); }), SyncLocalState{});
    EXPECT_FALSE(on([](DatabaseSession& s) { return SyncLocalStateStore::isEnabled(s); }));
    EXPECT_EQ(rowCount(), 0) << "reads never create the row";

    on([](DatabaseSession& s) { SyncLocalStateStore::setEnabled(s, true); });
    const auto r = row();
    EXPECT_EQ(r.id, 1);
    EXPECT_TRUE(r.enabled);
    // Comparing the whole row also catches a column that enabling should have left at its default.
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(r, (SyncLocalStateRow{.id = 1, .enabled = true, .shadowSeq = 0, .needsFull = false}));
    EXPECT_TRUE(on([](DatabaseSession& s) { return SyncLocalStateStore::isEnabled(s); }));
}

TEST_F(SyncLocalStateStoreTest, EachWriteCreatesTheRowAndTouchesOnlyItsColumns) {
    // These milliseconds are 2023-11-14T22:13:20.123Z, the text expected in lastFullAt below.
    const DateTime at = test::utcTime(1'700'000'000'123);
    struct Step {
        const char* name;
        std::function<void(DatabaseSession&)> write;
    };
    // The order matters for the second half of the test: markFullDone has to follow markNeedsFull
    // to show that it clears the flag, and saveStatsMemo has to follow saveTransport to show that
    // the uploaded name survives it.
    const std::vector<Step> steps = {
        {"markNeedsFull", [](DatabaseSession& s) { SyncLocalStateStore::markNeedsFull(s); }},
        {"saveTransport", [](DatabaseSession& s) { SyncLocalStateStore::saveTransport(s, {.uploadedName = textColumn("n")}); }},
        {"save", [](DatabaseSession& s) { SyncLocalStateStore::save(s, "0000000000001-00000-a"); }},
        {"markFullDone", [at](DatabaseSession& s) { SyncLocalStateStore::markFullDone(s, at); }},
        {"saveStatsMemo", [](DatabaseSession& s) { SyncLocalStateStore::saveStatsMemo(s, JsonValue::map({{"seen", 1}})); }},
        {"setEnabled", [](DatabaseSession& s) { SyncLocalStateStore::setEnabled(s, true); }},
    };
    // Each operation starts from an empty table, so each one has to create row 1 by itself rather
    // than rely on an earlier step.
    for (const auto& first : steps) {
        SCOPED_TRACE(first.name);
        seed("DELETE FROM sync_local_state");
        on(first.write);
        EXPECT_EQ(rowCount(), 1);
        EXPECT_EQ(row().id, 1);
    }
    // All of them in turn add up on the one row.
    seed("DELETE FROM sync_local_state");
    // No delete happens between these steps, so an operation that reset a column of another one
    // would show up in the checks below.
    for (const auto& step : steps) on(step.write);
    const auto r = row();
    EXPECT_TRUE(r.enabled);
    EXPECT_FALSE(r.needsFull) << "markFullDone came after markNeedsFull";
    EXPECT_EQ(r.uploadedName, "n");
    EXPECT_EQ(r.lastHlc, "0000000000001-00000-a");
    EXPECT_EQ(r.lastFullAt, "2023-11-14T22:13:20.123Z");
    // The transport step wrote only the name, so the memo is the sole entry of the remote-seen
    // text.
    EXPECT_EQ(r.remoteSeen, R"({"~stats":{"seen":1}})");
}

TEST_F(SyncLocalStateStoreTest, SaveWritesOnlyWhatChanged) {
    const std::vector<PendingWait> waits = {waitOf("a", "k1"), waitOf("b", "k2")};
    // The encoded list a, b is the canonical text; the reversed input b, a has to compare equal to
    // it and, when written, come out as this text.
    const std::string stored = PendingWaitCodec::encode(waits);
    const std::string hlc = "0000000000005-00000-dev";
    // The pending argument has three states: nullopt leaves the column alone, textColumnNull()
    // clears it, and textColumn(...) offers a new text. pendingAfter is what the column holds
    // afterwards, whether or not a write took place.
    struct Case {
        const char* name;
        std::optional<std::string> storedPending;
        std::string lastHlc;
        TextColumnWrite pending;
        bool writes;
        std::optional<std::string> pendingAfter;
    };
    // Null, an empty list and an empty text all mean no waits. Against a NULL column they write
    // nothing, while null and the empty list against stored waits set the column to NULL. The
    // stamp alone is enough to cause a write: 5 becoming 6 with no waits given changes the row and
    // keeps its waits.
    const std::vector<Case> cases = {
        {"same stamp, no waits given", stored, hlc, std::nullopt, false, stored},
        {"same stamp, the same waits reordered", stored, hlc, textColumn(waitsText(waits, true)), false, stored},
        {"same stamp, no waits as null", std::nullopt, hlc, textColumnNull(), false, std::nullopt},
        {"same stamp, no waits as an empty list", std::nullopt, hlc, textColumn("[]"), false, std::nullopt},
        {"same stamp, no waits as an empty text", std::nullopt, hlc, textColumn(""), false, std::nullopt},
        {"a new stamp keeps the waits", stored, "0000000000006-00000-dev", std::nullopt, true, stored},
        {"one wait less", stored, hlc, textColumn(PendingWaitCodec::encode({waits[1]})), true,
         PendingWaitCodec::encode({waits[1]})},
        {"waits given unsorted are stored in order", std::nullopt, hlc, textColumn(waitsText(waits, true)), true, stored},
        {"no waits any more clears the column", stored, hlc, textColumnNull(), true, std::nullopt},
        {"an empty list clears the column", stored, hlc, textColumn("[]"), true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed("DELETE FROM sync_local_state");
        // The uploaded name 'u' belongs to the transport write, so it serves as a witness that
        // save leaves other columns alone.
        seed("INSERT INTO sync_local_state (id, last_hlc, pending, uploaded_name) VALUES (1, ?, ?, 'u')",
             {SqlValue(hlc), c.storedPending ? SqlValue(*c.storedPending) : SqlValue(SqlNull{})});
        bool wrote = false;
        // The flag is set by reference from inside the job; the helper waits for the job, so it is
        // final when read below.
        const int changes = changesOf([&](DatabaseSession& s) { wrote = SyncLocalStateStore::save(s, c.lastHlc, c.pending); });
        EXPECT_EQ(wrote, c.writes);
        EXPECT_EQ(changes, c.writes ? 1 : 0);
        const auto r = row();
        EXPECT_EQ(r.lastHlc, c.lastHlc);
        EXPECT_EQ(r.pending, c.pendingAfter);
        EXPECT_EQ(r.uploadedName, "u");
    }
}

TEST_F(SyncLocalStateStoreTest, SaveOfWaitsThatDoNotDecodeFailsAndWritesNothing) {
    seed("INSERT INTO sync_local_state (id, last_hlc) VALUES (1, 'h')");
    // The new stamp h2 is acceptable in itself, yet it must not be stored when the waits beside it
    // fail to decode. The two columns change together or not at all.
    EXPECT_THROW(on([](DatabaseSession& s) { SyncLocalStateStore::save(s, "h2", textColumn("{}")); }), SyncFormatError);
    EXPECT_EQ(row().lastHlc, "h");
}

TEST_F(SyncLocalStateStoreTest, TransportWritesKeepTheStatisticsMemo) {
    // A device entry and a memo share one text, with the memo under the key ~stats. The cases
    // below follow what happens to each part.
    const std::string withMemo = R"({"dev-a":"a.json.gz","~stats":{"reset":null,"seen":{"x":1}}})";
    struct Case {
        const char* name;
        std::optional<std::string> storedSeen;
        SyncTransportWrite write;
        std::optional<std::string> seenAfter;
        std::optional<std::string> nameAfter;
    };
    // In the first case dev-a disappears because the given entries replace the stored ones, while
    // the memo is carried over into the new text. The odd spacing in other cases shows that a text
    // is stored byte for byte when it brings its own memo or when there is none to add. Explicit
    // null clears the whole column, memo included, whereas an absent field leaves it as it was.
    const std::vector<Case> cases = {
        {"device entries only: the stored memo is added", withMemo,
         {.remoteSeen = textColumn(R"({"dev-b":"b.json.gz"})")},
         R"({"dev-b":"b.json.gz","~stats":{"reset":null,"seen":{"x":1}}})", "old"},
        {"a text with its own memo is stored as given", withMemo,
         {.remoteSeen = textColumn(R"({ "~stats" : {"seen":2} })")}, R"({ "~stats" : {"seen":2} })", "old"},
        {"null drops the memo too", withMemo, {.remoteSeen = textColumnNull()}, std::nullopt, "old"},
        {"no memo stored: the text is kept as given", R"({"dev-a":"a"})",
         {.remoteSeen = textColumn(R"({ "dev-b" : "b" })")}, R"({ "dev-b" : "b" })", "old"},
        {"a broken stored text has no memo", "{broken", {.remoteSeen = textColumn(R"({"dev-b":"b"})")},
         R"({"dev-b":"b"})", "old"},
        {"a null memo is no memo", R"({"~stats":null})", {.remoteSeen = textColumn(R"({"dev-b":"b"})")},
         R"({"dev-b":"b"})", "old"},
        {"absent remote-seen stays; the name is written", withMemo,
         {.uploadedName = textColumn("new"), .uploadedHash = textColumnNull()}, withMemo, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed("DELETE FROM sync_local_state");
        seed("INSERT INTO sync_local_state (id, remote_seen, uploaded_name, uploaded_hash, uploaded_key) "
             "VALUES (1, ?, 'old', 'h', 'k')",
             {c.storedSeen ? SqlValue(*c.storedSeen) : SqlValue(SqlNull{})});
        on([&](DatabaseSession& s) { SyncLocalStateStore::saveTransport(s, c.write); });
        const auto r = row();
        EXPECT_EQ(r.remoteSeen, c.seenAfter);
        EXPECT_EQ(r.uploadedName, c.nameAfter);
        // The only case that passes a hash passes null, so a present field means an empty column
        // here; otherwise the seeded h must remain.
        EXPECT_EQ(r.uploadedHash, c.write.uploadedHash ? std::nullopt : std::optional<std::string>("h"));
        // No case passes a key, so the seeded one has to survive every write.
        EXPECT_EQ(r.uploadedKey, "k");
    }
}

TEST_F(SyncLocalStateStoreTest, TheStatisticsMemoReadsAndWritesTolerantly) {
    struct Case {
        const char* name;
        std::optional<std::string> storedSeen;
        std::string seenAfter;
        std::string memoBefore;
    };
    // A stored text that cannot be read as an object, or a memo that is not one, reads as {}.
    // Saving then starts from a fresh object in the first three cases and keeps the device entry
    // in the last two. The new memo replaces the old one whole: {"reset":"r"} does not survive the
    // write of {"seen":3}.
    const std::vector<Case> cases = {
        {"no text", std::nullopt, R"({"~stats":{"seen":3}})", "{}"},
        {"not JSON", "not json", R"({"~stats":{"seen":3}})", "{}"},
        {"not an object", "[1,2]", R"({"~stats":{"seen":3}})", "{}"},
        {"a memo that is no object", R"({"dev":"f","~stats":5})", R"({"dev":"f","~stats":{"seen":3}})", "{}"},
        {"device entries stay", R"({"dev":"f","~stats":{"reset":"r"}})", R"({"dev":"f","~stats":{"seen":3}})",
         R"({"reset":"r"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed("DELETE FROM sync_local_state");
        seed("INSERT INTO sync_local_state (id, remote_seen, uploaded_name) VALUES (1, ?, 'u')",
             {c.storedSeen ? SqlValue(*c.storedSeen) : SqlValue(SqlNull{})});
        // Encoding both sides canonically compares the memo by content, independent of how the
        // stored text was spaced.
        EXPECT_EQ(canonicalJsonEncode(on([](DatabaseSession& s) { return SyncLocalStateStore::loadStatsMemo(s); })),
                  c.memoBefore);
        on([](DatabaseSession& s) { SyncLocalStateStore::saveStatsMemo(s, JsonValue::map({{"seen", 3}})); });
        EXPECT_EQ(row().remoteSeen, c.seenAfter);
        EXPECT_EQ(row().uploadedName, "u");
        EXPECT_EQ(canonicalJsonEncode(on([](DatabaseSession& s) { return SyncLocalStateStore::loadStatsMemo(s); })),
                  R"({"seen":3})");
    }
}

TEST_F(SyncLocalStateStoreTest, MarkFullDoneStoresTheUtcTimeAndLeavesTheRest) {
    // A zone away from UTC makes a missing conversion visible; on a machine set to UTC the local
    // and the stored time would look alike.
    test::ScopedTimeZone zone("Europe/Rome");
    // Every column checked below gets a value different from its default, so one that the
    // operation resets cannot go unnoticed.
    seed("INSERT INTO sync_local_state (id, enabled, last_hlc, remote_seen, uploaded_name, uploaded_hash, "
         "uploaded_key, needs_full) VALUES (1, 1, 'h', '{}', 'n', 'x', 'k', 1)");
    // 12:30 in Rome on a summer day is 10:30 UTC.
    const DateTime local = DateTime::fromMillisecondsSinceEpoch(1'719'829'800'000, false);
    on([&](DatabaseSession& s) { SyncLocalStateStore::markFullDone(s, local); });
    const auto r = row();
    EXPECT_EQ(r.lastFullAt, "2024-07-01T10:30:00.000Z");
    EXPECT_FALSE(r.needsFull);
    EXPECT_TRUE(r.enabled);
    EXPECT_EQ(r.lastHlc, "h");
    EXPECT_EQ(r.remoteSeen, "{}");
    EXPECT_EQ(r.uploadedName, "n");
    EXPECT_EQ(r.uploadedHash, "x");
    EXPECT_EQ(r.uploadedKey, "k");
}

TEST_F(SyncLocalStateStoreTest, LoadReadsEveryColumnAndTheLegacyShadowByPresence) {
    const std::string waits = PendingWaitCodec::encode({waitOf("a", "k1")});
    // The insert names no columns, so it depends on the table's order and needs a value for each
    // of its columns; a schema change has to be followed here. The first placeholder is the legacy
    // shadow, the second the waits.
    seed("INSERT INTO sync_local_state VALUES (1, ?, 'h', 1, '{\"d\":\"f\"}', 'n', 'x', ?, 7, 't', 1, 'k')",
         {SqlValue(std::string("")), SqlValue(waits)});
    const auto state = on([](DatabaseSession& s) { return SyncLocalStateStore::load(s); });
    EXPECT_EQ(state, (SyncLocalState{.lastHlc = "h",
                                     .enabled = true,
                                     .remoteSeen = R"({"d":"f"})",
                                     .uploadedName = "n",
                                     .uploadedHash = "x",
                                     .uploadedKey = "k",
                                     .pending = {waitOf("a", "k1")},
                                     .lastFullAt = "t",
                                     .needsFull = true,
                                     .hasLegacyShadow = true}))
        << "an empty legacy text is still a legacy shadow";
    EXPECT_TRUE(on([](DatabaseSession& s) { return SyncLocalStateStore::hasLegacyShadow(s); }));
    // Only NULL means that there is no legacy shadow; the empty text stored above counted as one.
    seed("UPDATE sync_local_state SET shadow = NULL");
    EXPECT_FALSE(on([](DatabaseSession& s) { return SyncLocalStateStore::load(s); }).hasLegacyShadow);
    EXPECT_FALSE(on([](DatabaseSession& s) { return SyncLocalStateStore::hasLegacyShadow(s); }));
}

TEST_F(SyncLocalStateStoreTest, WaitsThatDoNotDecodeFailTheLoadAndStayAsTheyAre) {
    // Three ways to fail: valid JSON that is not a list, text that is not JSON, and a list whose
    // entry lacks most fields of a wait.
    for (const char* text : {"{}", "not json", R"([{"kind":"score"}])"}) {
        SCOPED_TRACE(text);
        seed("DELETE FROM sync_local_state");
        seed("INSERT INTO sync_local_state (id, pending) VALUES (1, ?)", {SqlValue(std::string(text))});
        EXPECT_THROW(on([](DatabaseSession& s) { return SyncLocalStateStore::load(s); }), SyncFormatError);
        // The failed load leaves the text in place instead of clearing or repairing it.
        EXPECT_EQ(row().pending, text);
    }
    try {
        seed("UPDATE sync_local_state SET pending = '{}'");
        on([](DatabaseSession& s) { return SyncLocalStateStore::load(s); });
    } catch (const SyncFormatError& e) {
        EXPECT_EQ(e.message(), "attese: non è una lista");
    }
}

// The member forms return tasks, so each has to be driven to its end by runUntilDone before its
// result is read. The steps build on one another: the row created by enabling is the one that save
// and load then use.
TEST_F(SyncLocalStateStoreTest, TheTaskFormsAnswerOnTheMainLoop) {
    SyncLocalStateStore store(*_db);
    auto enable = store.setEnabled(true);
    runUntilDone(enable);
    auto enabled = store.isEnabled();
    runUntilDone(enabled);
    EXPECT_TRUE(enabled.result());
    auto saved = store.save("h", textColumn(PendingWaitCodec::encode({waitOf("a", "k")})));
    runUntilDone(saved);
    // True reports that a write happened, since the row had neither this stamp nor these waits.
    EXPECT_TRUE(saved.result());
    auto loaded = store.load();
    runUntilDone(loaded);
    EXPECT_EQ(loaded.result().lastHlc, "h");
    EXPECT_EQ(loaded.result().pending, std::vector<PendingWait>{waitOf("a", "k")});

    seed("UPDATE sync_local_state SET pending = 'x'");
    auto failing = store.load();
    runUntilDone(failing);
    EXPECT_THROW(failing.result(), SyncFormatError) << "the error reaches the awaiting caller";
}

}  // namespace
}  // namespace bramet
