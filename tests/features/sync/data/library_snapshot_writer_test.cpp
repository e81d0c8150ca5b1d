// The frame of the snapshot write: validation, the mute row, blob
// resolution, an unchanged target costing no statement, failures leaving
// nothing behind, tombstones revived and an empty target.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "features/sync/data/snapshot_write.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "snapshot_writer_test_support.hpp"

namespace bramet::test {
namespace {

// A small library of every kind.
TargetBuilder frameLibrary(FakeWriterBlobs& blobs) {
    // Returns the builder and not the snapshot, so a test can write the base, add or replace rows
    // and build again. The texts go into blobs on the way, which lets the first write resolve
    // them.
    TargetBuilder t;
    t.collection(kWriterDefaultCollection, {{"createdAt", "1970-01-01T00:00:00.000Z"}})
        .collection("c-1", {{"name", "Church"}, {"createdAt", "2025-01-02T00:00:00.000Z"}})
        .song("s-1", "Amazing Grace", {{"collection", "c-1"}, {"artist", "Newton"}})
        .song("s-2", "Blowin'")
        .textVersion("v-1", "s-1", blobs.addText("{title: Amazing Grace}\n[G]Amazing"), {{"transposeOffset", 2}})
        .textVersion("v-2", "s-2", blobs.addText("[C]How many roads"))
        .tag("t-1", "Hymn", 3)
        .songTag("s-1", "t-1")
        .media("s-1", "youtube", "https://youtu.be/x")
        .setlist("l-1", "Sunday", {"i-1", "i-2"})
        .item("i-1", "l-1", "v-1")
        .item("i-2", "l-1", nullptr, {{"kind", "pause"}, {"durationSec", 60}})
        .folder("f-1", "Live")
        .folderLink("l-1", "f-1");
    return t;
}

class LibrarySnapshotWriterTest : public SnapshotWriterFixture {};

TEST_F(LibrarySnapshotWriterTest, WritesEveryKindIntoAnEmptyLibraryWithTheTriggersMuted) {
    auto target = frameLibrary(blobs).build();
    // The empty second argument claims that the library holds nothing, although the default
    // collection is already in it. That is why that row counts as changed and not as added in the
    // report below.
    auto report = apply(target, LibrarySnapshot());
    EXPECT_TRUE(report.applied());
    // Collections c-1, songs 2, versions 2, settings 1, tag 1, pair 1,
    // media 1, setlist 1, items 2, folder 1, folder link 1; the default
    // collection is rewritten (cur lacks it).
    EXPECT_EQ(report.toString(), "ApplyReport(+14 ~1 -0)");
    EXPECT_EQ(number("SELECT COUNT(*) FROM sync_dirty"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM sync_trigger_mute"), 0);
    EXPECT_EQ(text("SELECT text_raw_chord_pro FROM scores WHERE uuid = 'v-2'"), "[C]How many roads");
    EXPECT_EQ(text("SELECT collection_id FROM songs WHERE uuid = 's-1'"),
              text("SELECT id FROM collections WHERE uuid = 'c-1'"));
    // The target gives s-2 no time of its own, so the stored one is the fixture's write time.
    EXPECT_EQ(text("SELECT updated_at FROM songs WHERE uuid = 's-2'"), writeTimeText);
    // No WHERE is needed: v-1 is the only version with a setting, and v-2 gets no row in
    // score_settings.
    EXPECT_EQ(text("SELECT transpose_offset FROM score_settings"), "2");
    // saved grows by one with each write that goes through. Later tests use its size to show that
    // a refused or failed write did not store the local state.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].lastHlc, "hlc");
    // The triggers are live again: a local edit writes a mark.
    execute(*db, "UPDATE songs SET title = 'Edited' WHERE uuid = 's-2'");
    EXPECT_EQ(number("SELECT COUNT(*) FROM sync_dirty WHERE entity = 'song' AND uuid = 's-2'"), 1);
}

TEST_F(LibrarySnapshotWriterTest, ATargetEqualToCurRunsNoStatementOnTheLibrary) {
    auto target = frameLibrary(blobs).build();
    apply(target, LibrarySnapshot());
    const auto before = libraryDump();
    ApplyReport report;
    // Passing the same snapshot as target and as current state leaves no difference to write, so
    // what is collected here is the frame around the steps.
    auto writes = writesOf(target, target, &report);
    EXPECT_EQ(report.toString(), "ApplyReport(+0 ~0 -0)");
    for (const auto& sql : writes) {
        // rfind with position 0 matches only at the start of the statement, while the mute table
        // may be named anywhere in it. Whatever is neither a mute statement nor transaction
        // control counts as a write to the library and fails.
        const bool frame = sql.find("sync_trigger_mute") != std::string::npos || sql.rfind("SAVEPOINT", 0) == 0 ||
                           sql.rfind("RELEASE", 0) == 0 || sql.rfind("BEGIN", 0) == 0 || sql.rfind("COMMIT", 0) == 0;
        EXPECT_TRUE(frame) << sql;
    }
    EXPECT_EQ(libraryDump(), before);
}

TEST_F(LibrarySnapshotWriterTest, ANotificationGoesOutOncePerWriteNotPerRow) {
    std::vector<TableSet> notices;
    auto listener = db->updates()->listen([&](const TableSet& tables) { notices.push_back(tables); });
    TargetBuilder t;
    for (int i = 0; i < 200; ++i) t.song("s-" + std::to_string(i), "Song " + std::to_string(i));
    apply(t.build(), LibrarySnapshot());
    // The notices arrive through the event loop, so it has to be pumped before they can be
    // counted.
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return !notices.empty(); }));
    // Lets any further notice come in; without this, a second one still waiting would escape the
    // count of 1.
    pumpPending(nullptr);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].contains("songs"));
    EXPECT_FALSE(notices[0].contains("sync_trigger_mute"));
}

// One fault added to the sound base library. unsupported selects the exception: false expects
// SyncArgumentError naming "target", true expects UnsupportedSyncValueException. The message is
// compared in full, so rewording it in the writer means changing it here too.
struct ValidationCase {
    const char* name;
    std::function<void(TargetBuilder&)> edit;
    bool unsupported;
    std::string message;
};

class LibrarySnapshotWriterValidationTest : public SnapshotWriterFixture,
                                            public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(LibrarySnapshotWriterValidationTest, RefusesTheTargetBeforeWritingAnything) {
    auto base = frameLibrary(blobs);
    apply(base.build(), LibrarySnapshot());
    // Taken after the base write, so the comparison at the end covers a library with rows in it
    // and not an empty one.
    const auto before = libraryDump();
    GetParam().edit(base);
    auto target = base.build();
    try {
        apply(target, LibrarySnapshot());
        // FAIL returns from the test, so the comparisons after the try block run only when one of
        // the two expected exceptions was caught.
        FAIL() << "no error";
    } catch (const SyncArgumentError& e) {
        EXPECT_FALSE(GetParam().unsupported) << e.message();
        EXPECT_EQ(e.name(), "target");
        EXPECT_EQ(e.message(), GetParam().message);
    } catch (const UnsupportedSyncValueException& e) {
        EXPECT_TRUE(GetParam().unsupported) << e.message();
        EXPECT_EQ(e.message(), GetParam().message);
        EXPECT_EQ(e.toString(), "UnsupportedSyncValueException: " + GetParam().message);
    }
    EXPECT_EQ(libraryDump(), before);
    // The one entry comes from the base write; the refused target added none.
    EXPECT_EQ(saved.size(), 1u);
}

// Broken references and malformed fields give the argument error, while unknown content types and
// media kinds count as unsupported. A reference must reach a row of the right kind: t-1 exists,
// but as a tag, so a version can't name it as its song. A pause may go without a version, as i-2
// does in the base, yet one it names must exist. An absent contentType is printed as 'null' in the
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibrarySnapshotWriterValidationTest,
    ::testing::Values(
        ValidationCase{"UnknownKind", [](TargetBuilder& t) { t.add("annotation", "a-1", {}); }, false,
                       "il tipo 'annotation' non è nello schema"},
        ValidationCase{"VersionOfNoSong", [](TargetBuilder& t) { t.version("v-9", "s-9", "unloaded", std::nullopt); },
                       false, "'song' non punta a una riga 'song' dell'istantanea"},
        ValidationCase{"VersionNamingATag",
                       [](TargetBuilder& t) { t.version("v-9", "t-1", "unloaded", std::nullopt); }, false,
                       "'song' non punta a una riga 'song' dell'istantanea"},
        ValidationCase{"SongTagOfNoTag",
                       [](TargetBuilder& t) { t.add("song_tag", "x", {{"song", "s-1"}, {"tag", "t-9"}}); }, false,
                       "'tag' non punta a una riga 'tag' dell'istantanea"},
        ValidationCase{"SongItemWithoutVersion", [](TargetBuilder& t) { t.item("i-9", "l-1", nullptr); }, false,
                       "'score' non punta a una riga 'score' dell'istantanea"},
        ValidationCase{"PauseNamingNoVersion",
                       [](TargetBuilder& t) { t.item("i-9", "l-1", "v-9", {{"kind", "pause"}}); }, false,
                       "'score' non punta a una riga 'score' dell'istantanea"},
        ValidationCase{"ItemVersionAsNumber", [](TargetBuilder& t) { t.item("i-9", "l-1", 7); }, false,
                       "'score' non punta a una riga 'score' dell'istantanea"},
        ValidationCase{"ContentTypeUnknown", [](TargetBuilder& t) { t.version("v-9", "s-1", "midi", std::nullopt); },
                       true, "contentType 'midi' della versione v-9"},
        ValidationCase{"ContentTypeAbsent",
                       [](TargetBuilder& t) { t.add("score", "v-9", {{"song", "s-1"}}); }, true,
                       "contentType 'null' della versione v-9"},
        ValidationCase{"LocalAudioLink", [](TargetBuilder& t) { t.media("s-1", "localAudio", "file:///a.mp3"); },
                       true,
                       "tipo di ascolto 'localAudio' dell'ascolto " +
                           BrametSyncIds::mediaLink("s-1", "localAudio", "file:///a.mp3")},
        ValidationCase{"UnknownMediaKind", [](TargetBuilder& t) { t.media("s-1", "tidal", "https://t/x"); }, true,
                       "tipo di ascolto 'tidal' dell'ascolto " + BrametSyncIds::mediaLink("s-1", "tidal", "https://t/x")},
        ValidationCase{"LinkWithoutUrl",
                       [](TargetBuilder& t) { t.add("media_link", "m-9", {{"song", "s-1"}, {"kind", "spotify"}}); },
                       false, "'url' non è un testo"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibrarySnapshotWriterTest, AMissingCoverWritesNothingAndIsListedOnce) {
    auto base = frameLibrary(blobs);
    apply(base.build(), LibrarySnapshot());
    // Built before base is edited below, because the builder is changed in place and would
    // otherwise give the current state the cover as well.
    auto cur = base.build();
    const auto before = libraryDump();
    // No blob was stored under this key, so the cover of s-2 can't be resolved.
    const std::string cover(64, 'a');
    base.song("s-2", "Blowin'", {{"cover", cover}});
    auto target = base.build();
    auto report = apply(target, cur);
    // A missing blob is reported through the result and not thrown: applied() is false and the
    // keys are in missing.
    EXPECT_FALSE(report.applied());
    EXPECT_EQ(report.toString(), "ApplyReport(mancano 1 file)");
    EXPECT_EQ(report.missing, std::set<std::string>{cover});
    EXPECT_EQ(libraryDump(), before);
    EXPECT_EQ(saved.size(), 1u) << "the local state is not saved";
    // The listing takes the same pair of snapshots and tells which row and slot need the key,
    // which the report's plain set of keys does not.
    auto listed = missing(target, cur);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].toString(), "MissingBlob(" + RowId("song", "s-2").toString() + ", cover, " + cover + ")");
}

TEST_F(LibrarySnapshotWriterTest, AnUnchangedRowWhoseBlobIsAbsentDoesNotBlockTheWrite) {
    auto base = frameLibrary(blobs);
    apply(base.build(), LibrarySnapshot());
    auto cur = base.build();
    blobs.texts.clear();  // this device no longer holds the texts
    base.song("s-2", "Blowin' in the Wind");
    // Only s-2 differs from cur, and its new title needs no blob. The versions are the same on
    // both sides, so their absent texts are not asked for.
    auto report = apply(base.build(), cur);
    EXPECT_TRUE(report.applied());
    EXPECT_EQ(report.changed, 1);
}

TEST_F(LibrarySnapshotWriterTest, AMissingTextIsListedForEachVersionThatNamesIt) {
    TargetBuilder t;
    // Computes the key without storing the text, so both versions name a blob that can't be found.
    const auto key = hashOfText("[C]lost");
    t.song("s-1", "A").version("v-1", "s-1", "text", key).version("v-2", "s-1", "text", key);
    auto report = apply(t.build(), LibrarySnapshot());
    // The report holds a set of keys, so the text shared by v-1 and v-2 counts once here, while
    // the listing below has one entry for each row.
    EXPECT_EQ(report.missing.size(), 1u);
    auto listed = missing(t.build(), LibrarySnapshot());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].slot, "content");
    EXPECT_EQ(listed[1].row, RowId("score", "v-2"));
    // s-1 needs no blob itself but is held back too: the write goes in whole or not at all.
    EXPECT_EQ(number("SELECT COUNT(*) FROM songs"), 0);
}

TEST_F(LibrarySnapshotWriterTest, ATombstoneTheTargetHoldsAgainIsRevivedAndRewritten) {
    auto base = frameLibrary(blobs);
    apply(base.build(), LibrarySnapshot());
    // The local artist differs from the target's on purpose. If the write only cleared deleted_at,
    // 'Local' would remain and the check on 'Newton' would fail.
    execute(*db, "UPDATE songs SET deleted_at = '2025-03-01T00:00:00.000Z', artist = 'Local' WHERE uuid = 's-1'");
    execute(*db, "UPDATE tags SET deleted_at = '2025-03-01T00:00:00.000Z' WHERE uuid = 't-1'");
    // Both updates above ran with live triggers. Their marks must go before the last check can
    // show that the write itself made none.
    execute(*db, "DELETE FROM sync_dirty");
    // Leaves out the two deleted rows, so the writer finds them absent from cur though their uuids
    // are still in the tables. A plain insert would leave the old rows out of account; the test
    // expects them to be reused.
    auto cur = base.without(RowId("song", "s-1")).without(RowId("tag", "t-1")).build();
    // Built from a new builder, because base has lost the song and the tag.
    auto again = frameLibrary(blobs).build();
    auto report = apply(again, cur);
    EXPECT_EQ(text("SELECT deleted_at FROM songs WHERE uuid = 's-1'"), "<null>");
    EXPECT_EQ(text("SELECT artist FROM songs WHERE uuid = 's-1'"), "Newton");
    EXPECT_EQ(text("SELECT deleted_at FROM tags WHERE uuid = 't-1'"), "<null>");
    EXPECT_EQ(text("SELECT name FROM tags WHERE uuid = 't-1'"), "Hymn");
    // At least the song and the tag count as changed; the exact number of other rows counted is
    // left open.
    EXPECT_GE(report.changed, 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM sync_dirty"), 0);
}

TEST_F(LibrarySnapshotWriterTest, AnEmptyTargetSoftDeletesEverythingButTheDefaultCollection) {
    auto base = frameLibrary(blobs);
    apply(base.build(), LibrarySnapshot());
    auto cur = base.build();
    auto report = apply(LibrarySnapshot(), cur);
    EXPECT_EQ(number("SELECT COUNT(*) FROM collections WHERE deleted_at IS NULL"), 1);
    EXPECT_EQ(text("SELECT uuid FROM collections WHERE deleted_at IS NULL"), kWriterDefaultCollection);
    // The rows of these tables are kept with deleted_at set, unlike the links and items below,
    // which are counted without a condition and must be gone.
    for (const char* table : {"songs", "scores", "tags", "setlists", "setlist_tags"}) {
        EXPECT_EQ(number(std::string("SELECT COUNT(*) FROM ") + table + " WHERE deleted_at IS NULL"), 0) << table;
    }
    EXPECT_EQ(text("SELECT deleted_at FROM songs WHERE uuid = 's-1'"), writeTimeText);
    // The tag, the folder and the setlist take their links and items along;
    // the media link of a song outside the write stays.
    EXPECT_EQ(number("SELECT COUNT(*) FROM song_tags"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM setlist_tag_links"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM setlist_items"), 0);
    // The song tag, the folder link and the two items disappear without being counted, so the
    // total below covers just the eight soft-deleted rows.
    EXPECT_EQ(number("SELECT COUNT(*) FROM song_media_links"), 1);
    // c-1, two songs, two versions, a tag, a folder, a setlist.
    EXPECT_EQ(report.toString(), "ApplyReport(+0 ~0 -8)");
}

// Every step stopped by a fault leaves the library, the mute table and the
// local state as they were, and the triggers live.
class LibrarySnapshotWriterFaultTest : public SnapshotWriterFixture,
                                       public ::testing::WithParamInterface<const char*> {};

TEST_P(LibrarySnapshotWriterFaultTest, AFailedStepLeavesNothingBehind) {
    auto base = frameLibrary(blobs);
    apply(base.build(), LibrarySnapshot());
    auto cur = base.build();
    const auto before = libraryDump();
    // A target that changes something in every step.
    TargetBuilder t;
    // Each step needs work of its own here, so that a stop at a late step comes after real changes
    // by earlier ones. Rows of the base that are not repeated, such as s-2 and t-1, are to be
    // removed.
    t.collection(kWriterDefaultCollection, {{"createdAt", "1970-01-01T00:00:00.000Z"}})
        .collection("c-2", {{"name", "Gigs"}})
        .song("s-1", "Amazing Grace", {{"collection", "c-2"}})
        .song("s-3", "New")
        .textVersion("v-1", "s-1", blobs.addText("[D]Changed"))
        .tag("t-2", "Folk")
        .songTag("s-1", "t-2")
        .media("s-1", "spotify", "https://open.spotify.com/x")
        .setlist("l-1", "Sunday", {"i-3"})
        .item("i-3", "l-1", "v-1")
        .folder("f-2", "Studio")
        .folderLink("l-1", "f-2");
    const std::string step = GetParam();
    // The writer reports each step by name, and the hook throws at the one under test. A name that
    // the writer doesn't report would throw nothing, and the EXPECT_THROW below would then fail
    // instead of passing unnoticed.
    onStep = [&](std::string_view at) {
        if (at == step) throw std::runtime_error("stopped at " + step);
    };
    EXPECT_THROW(apply(t.build(), cur), std::runtime_error);
    EXPECT_EQ(libraryDump(), before);
    EXPECT_EQ(saved.size(), 1u);
    // Clears the hook, which captures locals of this test by reference.
    onStep = nullptr;
    // A leftover mute row would silence this edit, so the single mark shows that the rollback also
    // restored the triggers.
    execute(*db, "UPDATE tags SET name = 'Hymns' WHERE uuid = 't-1'");
    EXPECT_EQ(number("SELECT COUNT(*) FROM sync_dirty WHERE entity = 'tag'"), 1);
}

// These are the step names that the hook receives, not table names: "versions" and
// "setlist_folders" are steps, while the tables of the test below are called scores and
// setlist_tags.
INSTANTIATE_TEST_SUITE_P(Steps, LibrarySnapshotWriterFaultTest,
                         ::testing::Values("collections", "songs", "tags", "versions", "song_tags", "media_links",
                                           "setlist_folders", "setlists", "setlist_folder_links", "setlist_items",
                                           "local_state"));

// A database error in the middle of a step: a trigger refuses one row of
// each table after others of the same step were written.
class LibrarySnapshotWriterMidStepTest : public SnapshotWriterFixture,
                                         public ::testing::WithParamInterface<const char*> {};

TEST_P(LibrarySnapshotWriterMidStepTest, ADatabaseErrorInsideAStepRollsTheWholeWriteBack) {
    auto base = frameLibrary(blobs);
    apply(base.build(), LibrarySnapshot());
    auto cur = base.build();
    const std::string table = GetParam();
    // Two rows of the step go in, the third is refused.
    const auto stored = number("SELECT COUNT(*) FROM " + table);
    // The count is taken before each insert. With 2 songs stored, inserts pass at counts 2 and 3
    // and the one at count 4 is refused. ABORT undoes only the failing statement, so the removal
    // of the two earlier rows has to come from the writer's own rollback.
    execute(*db, "CREATE TRIGGER refuse_third BEFORE INSERT ON " + table + " WHEN (SELECT COUNT(*) FROM " + table +
                     ") >= " + std::to_string(stored + 2) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const auto before = libraryDump();
    // Starts from the base library so that no row has to be removed. A step that deleted rows
    // could lower the count and keep the trigger from firing.
    TargetBuilder t = frameLibrary(blobs);
    // Three rows of every kind give each table a third insert to refuse. The capo is there for
    // score_settings, which gets a row only for a version with a setting.
    for (int i = 0; i < 3; ++i) {
        const auto n = std::to_string(i);
        t.collection("cx-" + n)
            .song("sx-" + n, "Extra " + n)
            .textVersion("vx-" + n, "sx-" + n, blobs.addText("x" + n), {{"capo", 1}})
            .tag("tx-" + n, "Tag " + n)
            .songTag("sx-" + n, "tx-" + n)
            .media("sx-" + n, "youtube", "https://y/" + n)
            .setlist("lx-" + n, "Set " + n, {"ix-" + n})
            .item("ix-" + n, "lx-" + n, "vx-" + n)
            .folder("fx-" + n, JsonValue("Folder " + n))
            .folderLink("lx-" + n, "fx-" + n);
    }
    try {
        apply(t.build(), cur);
        // ADD_FAILURE does not return, so the library is still compared when no error came.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // Looks for the trigger's own message, so that an unrelated error does not pass for the
        // refusal.
        EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
    EXPECT_EQ(libraryDump(), before);
}

// Table names, since the parameter is put straight into the SQL of the trigger and of the count.
INSTANTIATE_TEST_SUITE_P(Tables, LibrarySnapshotWriterMidStepTest,
                         ::testing::Values("collections", "songs", "scores", "score_settings", "tags", "song_tags",
                                           "song_media_links", "setlist_tags", "setlists", "setlist_tag_links",
                                           "setlist_items"));

TEST_F(LibrarySnapshotWriterTest, NestedInACallersTransactionTheWriteJoinsIt) {
    auto target = frameLibrary(blobs).build();
    auto w = writer();
    // The exception thrown inside the session reaches the test through get(), which is why the
    // whole call stands within EXPECT_THROW.
    EXPECT_THROW(db->run([&](DatabaseSession& s) {
                       s.transaction([&] {
                           w.applyIn(s, target, "hlc", std::nullopt, nullptr);
                           // The mute row never outlives the write, even inside
                           // a transaction that goes on.
                           EXPECT_EQ(std::get<std::int64_t>(
                                         s.select("SELECT COUNT(*) FROM sync_trigger_mute").front().at(std::size_t{0})),
                                     0);
                           // Thrown after the write has succeeded. The checks below find no song,
                           // so finishing the write did not commit it ahead of the caller's
                           // transaction.
                           throw std::runtime_error("the caller fails later");
                       });
                   }).get(),
                 std::runtime_error);
    EXPECT_EQ(number("SELECT COUNT(*) FROM songs"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM sync_trigger_mute"), 0);
}

// Every statement one session runs while `body` does, as SQLite traces it.
std::vector<std::string> writerJoinStatementsOf(DatabaseSession& s, const std::function<void()>& body) {
    std::vector<std::string> seen;
    // SQLite keeps one trace callback per connection, so this replaces one set earlier. The lambda
    // captures nothing, as a C function pointer requires, and reaches the list through the context
    // pointer.
    sqlite3_trace_v2(
        s.raw(), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void*, void* x) -> int {
            std::string sql = static_cast<const char*>(x);
            // SQLite reports the start of a trigger as an SQL comment beginning with "--". Leaving
            // those out keeps the list to real statements.
            if (sql.rfind("--", 0) != 0) static_cast<std::vector<std::string>*>(ctx)->push_back(sql);
            return 0;
        },
        &seen);
    try {
        body();
    } catch (...) {
        // The callback holds a pointer to seen, which is destroyed as the exception leaves; it
        // must be taken off first, or the next statement on this connection would write into freed
        // memory.
        sqlite3_trace_v2(s.raw(), 0, nullptr, nullptr);
        throw;
    }
    sqlite3_trace_v2(s.raw(), 0, nullptr, nullptr);
    return seen;
}

// Compares the start exactly and with case, so "BEGIN" also counts "BEGIN IMMEDIATE", while
// "SAVEPOINT" does not count a RELEASE that names a savepoint.
std::size_t writerJoinCountStarting(const std::vector<std::string>& statements, std::string_view head) {
    return static_cast<std::size_t>(
        std::count_if(statements.begin(), statements.end(), [&](const std::string& sql) { return sql.starts_with(head); }));
}

// What the writer is told and where it is called, with the number of statements expected. begins
// covers the whole traced body, so a transaction opened by the caller is part of it.
struct TransactionJoinCase {
    const char* name;
    bool join;
    bool callerTransaction;
    std::size_t savepoints;  // opened by the write
    std::size_t begins;      // by the caller or the write
};

class LibrarySnapshotWriterJoinTest : public SnapshotWriterFixture,
                                      public ::testing::WithParamInterface<TransactionJoinCase> {};

TEST_P(LibrarySnapshotWriterJoinTest, OpensASavepointOnlyWhereItMustHaveOne) {
    const auto& c = GetParam();
    joinOpenTransaction = c.join;
    auto target = frameLibrary(blobs).build();
    auto w = writer();
    std::vector<std::string> seen;
    ApplyReport report;
    db->run([&](DatabaseSession& s) {
          // The trace surrounds the caller's transaction too, so that its BEGIN is seen; the
          // counts of 1 for the nested cases depend on that.
          seen = writerJoinStatementsOf(s, [&] {
              if (c.callerTransaction) {
                  s.transaction([&] { report = w.applyIn(s, target, "hlc"); });
              } else {
                  report = w.applyIn(s, target, "hlc");
              }
          });
      }).get();
    EXPECT_TRUE(report.applied());
    EXPECT_EQ(writerJoinCountStarting(seen, "SAVEPOINT"), c.savepoints);
    EXPECT_EQ(writerJoinCountStarting(seen, "BEGIN"), c.begins);
    EXPECT_EQ(number("SELECT COUNT(*) FROM songs"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM sync_trigger_mute"), 0);
}

// Only the first case opens a savepoint: a transaction is already open and joining is off. With
// joining on, the same nesting gives none. With no transaction open, the flag makes no difference,
// and the single BEGIN is the write's own.
INSTANTIATE_TEST_SUITE_P(Nesting, LibrarySnapshotWriterJoinTest,
                         ::testing::Values(TransactionJoinCase{"SavepointInACallersTransaction", false, true, 1, 1},
                                           TransactionJoinCase{"JoinsACallersTransaction", true, true, 0, 1},
                                           TransactionJoinCase{"JoiningWithNoneOpenOpensItsOwn", true, false, 0, 1},
                                           TransactionJoinCase{"OwnTransaction", false, false, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A joined write that fails hands the throw to the caller with the
// triggers live again for the rest of its transaction; the caller's
// rollback takes the write away, and a write with no transaction open
// rolls its own back.
class LibrarySnapshotWriterJoinFaultTest : public SnapshotWriterFixture,
                                           public ::testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(LibrarySnapshotWriterJoinFaultTest, AFailedJoinedWriteLeavesTheLibraryAsItWas) {
    const auto [step, callerTransaction] = GetParam();
    auto base = frameLibrary(blobs);
    apply(base.build(), LibrarySnapshot());
    auto cur = base.build();
    const auto before = libraryDump();
    joinOpenTransaction = true;
    TargetBuilder t = frameLibrary(blobs);
    // Gives the steps under test something to write: t-2 for tags and l-2 for setlists. The song
    // comes along so that a failure has more than one table to undo.
    t.song("s-1", "Renamed").song("s-3", "New").tag("t-2", "Folk").setlist("l-2", "Evening", {});
    const auto target = t.build();
    const std::string at = step;
    onStep = [&](std::string_view now) {
        if (now == at) throw std::runtime_error("stopped at " + at);
    };
    auto w = writer();
    // Starting at -1 tells a catch block that was never reached from one that counted 0.
    std::int64_t muteInside = -1;
    std::int64_t marksInside = -1;
    EXPECT_THROW(db->run([&](DatabaseSession& s) {
                       // With no transaction of the caller's, the write has to roll back its own;
                       // the exception then goes straight to the EXPECT_THROW.
                       if (!callerTransaction) {
                           w.applyIn(s, target, "hlc", std::nullopt, &cur);
                           return;
                       }
                       s.transaction([&] {
                           try {
                               w.applyIn(s, target, "hlc", std::nullopt, &cur);
                           } catch (...) {
                               const auto single = [&](const char* sql) {
                                   return std::get<std::int64_t>(s.select(sql).front().at(std::size_t{0}));
                               };
                               // Read while the caller's transaction is still open, so a 0 means
                               // the failing write removed its mute row itself and did not leave
                               // that to the rollback.
                               muteInside = single("SELECT COUNT(*) FROM sync_trigger_mute");
                               s.execute("UPDATE tags SET name = 'Hymns' WHERE uuid = 't-1'");
                               // Exactly 1 is expected: the local rename is marked, while a tag
                               // that the failed write had already stored was written under the
                               // mute and left no mark.
                               marksInside = single("SELECT COUNT(*) FROM sync_dirty WHERE entity = 'tag'");
                               // A joined write has no savepoint of its own, so its partial rows
                               // are still in the transaction here. Swallowing the exception would
                               // let the caller commit them.
                               throw;
                           }
                       });
                   }).get(),
                 std::runtime_error);
    if (callerTransaction) {
        EXPECT_EQ(muteInside, 0);
        EXPECT_EQ(marksInside, 1);
    }
    // Covers the rename of t-1 as well, which was made after the failure and has to go with the
    // caller's rollback.
    EXPECT_EQ(libraryDump(), before);
    EXPECT_EQ(number("SELECT COUNT(*) FROM sync_trigger_mute"), 0);
    EXPECT_EQ(saved.size(), 1u);
    onStep = nullptr;
    execute(*db, "UPDATE songs SET title = 'Edited' WHERE uuid = 's-2'");
    EXPECT_EQ(number("SELECT COUNT(*) FROM sync_dirty WHERE entity = 'song' AND uuid = 's-2'"), 1);
}

// Three steps, each with and without a caller's transaction, make six tests, with names such as
// tags_OnItsOwn and tags_InACallersTransaction.
INSTANTIATE_TEST_SUITE_P(Steps, LibrarySnapshotWriterJoinFaultTest,
                         ::testing::Combine(::testing::Values("tags", "setlists", "local_state"), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_InACallersTransaction" : "_OnItsOwn");
                         });

TEST(SnapshotWriteTexts, ModesAndReports) {
    EXPECT_EQ(snapshotWriteModeText(SnapshotWriteMode::insert), "_Mode.insert");
    EXPECT_EQ(snapshotWriteModeText(SnapshotWriteMode::rewrite), "_Mode.rewrite");
    EXPECT_EQ(snapshotWriteModeText(SnapshotWriteMode::diff), "_Mode.diff");
    ApplyReport report{.added = 3, .changed = 2, .removed = 1};
    EXPECT_EQ(report.toString(), "ApplyReport(+3 ~2 -1)");
    // A report with no missing blobs counts as applied, whatever its three counts are.
    EXPECT_TRUE(report.applied());
}

}  // namespace
}  // namespace bramet::test

namespace bramet::test {
namespace {

// The app's sources: the snapshot reader, the blob store and the local
// state store, through the task form from the main loop.
TEST_F(LibrarySnapshotWriterTest, TheTaskFormSavesTheStampAndTheWaitsInTheWritesTransaction) {
    // The store keeps the text and returns its key. The version below carries only that key, so
    // the text read back from scores must have been resolved through the store.
    const auto chordsKey = fileBlobs.rememberText("[C]remembered");
    TargetBuilder t;
    t.song("s-1", "A").textVersion("v-1", "s-1", chordsKey);
    LibrarySnapshotWriter writer(*db, fileBlobs, {.clock = [this] { return writeTime; }});
    std::optional<ApplyReport> report;
    // Returns a task, not a report. The main loop has to be pumped until it is done before the
    // tables are read.
    auto task = writer.apply(t.build(), "0001750000000-00003-dev", std::optional<std::string>("[]"));
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return task.done(); }));
    EXPECT_EQ(text("SELECT text_raw_chord_pro FROM scores"), "[C]remembered");
    EXPECT_EQ(text("SELECT last_hlc FROM sync_local_state"), "0001750000000-00003-dev");
    // The pending list was passed as "[]", but the column holds NULL.
    EXPECT_EQ(text("SELECT pending FROM sync_local_state"), "<null>");
    // A write that lacks a blob saves nothing.
    TargetBuilder lacking;
    // The key of a text that was never handed to the store, so this target can't be written.
    lacking.song("s-1", "A").version("v-1", "s-1", "text", hashOfText("[C]elsewhere"));
    auto blocked = db->run([&](DatabaseSession& s) {
                         return writer.applyIn(s, lacking.build(), "0001760000000-00000-dev");
                     }).get();
    EXPECT_FALSE(blocked.applied());
    // The blocked write carried a later stamp. Storing it without the rows would claim a state
    // that the library does not have, so the earlier stamp must still be there.
    EXPECT_EQ(text("SELECT last_hlc FROM sync_local_state"), "0001750000000-00003-dev");
    // The task form of the listing, waited for in the same way; only its completion is checked
    // here, not what it lists.
    auto listed = writer.missingBlobs(lacking.build());
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return listed.done(); }));
}

}  // namespace
}  // namespace bramet::test
