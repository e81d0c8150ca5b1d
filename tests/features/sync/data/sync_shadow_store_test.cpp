// The shadow in its two tables: each write a transaction under a new
// sequence number, the blob keys and references stored beside each row as
// the schema gives them, reads by id in slices, and the state file joined
// from the stored texts exactly as the codec writes it.

#include "features/sync/data/sync_shadow_store.hpp"

#include <gtest/gtest.h>

#include "core/data/database/database_connection.hpp"
#include "core/data/network/main_loop_wait.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "features/sync/data/sync_shadow_store_test_support.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_state_codec.hpp"

namespace bramet {
namespace {

using namespace shadowtest;

// Drives the shadow store against a library database that is new for each test, through helpers
// that run a call on the database and block for its outcome. Tests write with save or replace,
// then compare what the store reads back with what plain SQL finds in the row, reference and state
// tables. Damaged rows, orphaned references and legacy shadows are planted with direct SQL,
// because they have to be there before the store meets them. Sequence numbers matter throughout:
// they show which write last touched a row.
class SyncShadowStoreTest : public ::testing::Test {
protected:
    template <typename F>
    auto on(F&& fn) {
        // Waiting with get() means the work has finished before the next statement, so the SQL
        // checks can follow at once. An exception thrown inside fn comes out here too, which is
        // what the EXPECT_THROW tests and the catch blocks rely on.
        return _db->run(std::forward<F>(fn)).get();
    }
    void save(const SyncRowMap& rows) {
        on([&](DatabaseSession& s) { _store.saveRows(s, rows); });
    }
    void replace(const SyncState& state) {
        on([&](DatabaseSession& s) { _store.replaceAll(s, state); });
    }
    std::int64_t seq() {
        return on([&](DatabaseSession& s) { return _store.seq(s); });
    }
    std::int64_t count(const std::string& sql) { return test::count(*_db, sql); }
    std::vector<ResultRow> rows(const std::string& sql, std::vector<SqlValue> args = {}) {
        return test::rows(*_db, sql, std::move(args));
    }
    // Gives the stored text, or nullopt when the column is NULL. A missing row also gives nullopt,
    // but only after the size check has recorded a failure, so an expected NULL can't be satisfied
    // by a row that was never written.
    std::optional<std::string> blobsColumn(const RowId& id) {
        auto r = rows("SELECT blobs FROM sync_shadow_rows WHERE kind = ? AND uuid = ?", {id.kind(), id.uuid()});
        EXPECT_EQ(r.size(), 1u);
        if (r.empty() || isNull(r.front().at("blobs"))) return std::nullopt;
        return r.front().readText("blobs");
    }
    // Renders each reference as field->kind/uuid, for example song->song/s1. The rows come ordered
    // by field, so expected lists must be alphabetical by field: score before setlist, setlist
    // before tag. A row without references gives an empty list.
    std::vector<std::string> refsColumns(const RowId& id) {
        std::vector<std::string> out;
        for (const auto& r : rows("SELECT field, target_kind, target_uuid FROM sync_shadow_refs WHERE kind = ? AND "
                                  "uuid = ? ORDER BY field",
                                  {id.kind(), id.uuid()})) {
            out.push_back(r.readText("field") + "->" + r.readText("target_kind") + "/" + r.readText("target_uuid"));
        }
        return out;
    }

    // Members are built in declaration order and destroyed in reverse: the database is opened from
    // the library file and the store is constructed on the database. Reordering these three would
    // use a member before it exists.
    test::LibraryFile _lib;
    std::unique_ptr<AppDatabase> _db = _lib.openMain();
    SyncShadowStore _store{*_db};
};

const RowId kSong("song", "s1");
const RowId kCollection("collection", "c1");

// Traces the number through 0, 0, 1, 2, 3. With no state row it reads as 0, and an empty save must
// not even create that row. A replacement differs: with an empty state it still has rows to
// delete, so it counts as a write.
TEST_F(SyncShadowStoreTest, EachWriteTakesTheNextSequenceNumberAndAnEmptySaveTakesNone) {
    EXPECT_EQ(seq(), 0) << "no state row yet";
    save({});
    EXPECT_EQ(seq(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_local_state"), 0) << "an empty save touches nothing";

    save(rowMapOf({{kSong, rowOf({{"title", "A"}})}}));
    EXPECT_EQ(seq(), 1);
    save(rowMapOf({{kCollection, rowOf({{"name", "C"}})}}));
    EXPECT_EQ(seq(), 2);
    // Each row keeps the number of the write that stored it, so the second save must not renumber
    // the song.
    auto stored = rows("SELECT kind, seq FROM sync_shadow_rows ORDER BY kind");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].readInt("seq"), 2) << "collection, written second";
    EXPECT_EQ(stored[1].readInt("seq"), 1) << "song, written first";
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_local_state"), 1) << "the number lives in row 1";

    replace(SyncState());
    EXPECT_EQ(seq(), 3) << "an empty replacement still takes a number";
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_shadow_rows"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_shadow_refs"), 0);
}

// Compares a replacement with what is stored, row by row. The unchanged row keeps number 1, the
// edited and the added row get 2, and the dropped row goes together with its reference. If every
// row were rewritten, "same" would show 2 and the number would no longer tell what changed.
TEST_F(SyncShadowStoreTest, AReplacementRewritesOnlyTheRowsThatChanged) {
    replace(SyncState(std::vector<SyncState::Entry>{{{"score", "same"}, rowOf({{"song", "s1"}})},
                                                   {{"score", "edited"}, rowOf({{"song", "s1"}})},
                                                   {{"score", "dropped"}, rowOf({{"song", "s1"}})}}));
    replace(SyncState(std::vector<SyncState::Entry>{{{"score", "same"}, rowOf({{"song", "s1"}})},
                                                   {{"score", "edited"}, rowOf({{"song", "s2"}}, {}, 4)},
                                                   {{"score", "added"}, rowOf({{"song", "s3"}})}}));
    EXPECT_EQ(seq(), 2);
    std::map<std::string, std::int64_t> seqs;
    for (const auto& r : rows("SELECT uuid, seq FROM sync_shadow_rows")) seqs[r.readText("uuid")] = r.readInt("seq");
    EXPECT_EQ(seqs, (std::map<std::string, std::int64_t>{{"same", 1}, {"edited", 2}, {"added", 2}}));
    // The edited row must have lost its reference to s1, not gained s2 beside it. With one
    // reference for each of the three remaining rows, the total below is 3.
    EXPECT_EQ(refsColumns({"score", "edited"}), std::vector<std::string>{"song->song/s2"});
    EXPECT_EQ(refsColumns({"score", "dropped"}), std::vector<std::string>{});
    EXPECT_EQ(refsColumns({"score", "same"}), std::vector<std::string>{"song->song/s1"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_shadow_refs"), 3);
}

TEST_F(SyncShadowStoreTest, StoredRowsAreMatchedByKindAndWholeUuid) {
    // One uuid under two kinds, and uuids that are prefixes of each other:
    // a stored row met by its texts must be matched to its own new row only.
    const auto state = [](const std::string& songTitle, const std::string& tagName) {
        return SyncState(std::vector<SyncState::Entry>{{{"song", "x"}, rowOf({{"title", songTitle}})},
                                                       {{"tag", "x"}, rowOf({{"name", tagName}})},
                                                       {{"song", "x1"}, rowOf({{"title", "Kept"}})},
                                                       {{"song", "x12"}, rowOf({{"title", "Kept too"}})}});
    };
    // Only the title of song/x differs between the two replacements, so it alone moves to number
    // 2. Matching by uuid without the kind would confuse it with tag/x, and matching by prefix
    // would confuse x with x1 or x12.
    replace(state("A", "T"));
    replace(state("B", "T"));
    std::map<std::string, std::int64_t> seqs;
    for (const auto& r : rows("SELECT kind, uuid, seq FROM sync_shadow_rows")) {
        seqs[r.readText("kind") + "/" + r.readText("uuid")] = r.readInt("seq");
    }
    EXPECT_EQ(seqs, (std::map<std::string, std::int64_t>{{"song/x", 2}, {"tag/x", 1}, {"song/x1", 1}, {"song/x12", 1}}));
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.loadAll(s); }), state("B", "T"));

    // A save of a single row has to respect the kind as well: tag/x changes to U while song/x,
    // with the same uuid, keeps title B.
    save(rowMapOf({{RowId("tag", "x"), rowOf({{"name", "U"}})}}));
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.loadAll(s); }), state("B", "U"));
}

// The sequence number shares its table row with the enabled flag and the last stamp. Taking a
// number must update its own column in place, since replacing the whole row would lose both of
// these values.
TEST_F(SyncShadowStoreTest, TheSequenceNumberKeepsTheOtherColumnsOfTheRow) {
    on([](DatabaseSession& s) {
        SyncLocalStateStore::setEnabled(s, true);
        SyncLocalStateStore::save(s, "h");
    });
    save(rowMapOf({{kSong, rowOf({{"title", "A"}})}}));
    const auto state = on([](DatabaseSession& s) { return SyncLocalStateStore::load(s); });
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.lastHlc, "h");
    EXPECT_EQ(seq(), 1);
}

// The column holds JSON with one text key and a list of file keys, or NULL when the row needs no
// blob. A text version fills "text", a PDF version or a cover fills "files". Deleted rows,
// unloaded versions and kinds outside the schema store NULL even when their fields or heads carry
// a key.
TEST_F(SyncShadowStoreTest, TheBlobsColumnNamesTheKeysOfAnAliveRow) {
    const std::string text = keyOf("[C]la"), pdf = keyOf("%PDF"), cover = keyOf("png");
    struct Case {
        const char* name;
        RowId id;
        SyncRowPtr row;
        std::optional<std::string> blobs;
    };
    // In the case with two heads, the one stamped 5 is chosen over the one stamped 2. The stored
    // value therefore names the text key alone, and the PDF key of the other head appears nowhere
    // in that row.
    const std::vector<Case> cases = {
        {"text version", {"score", "v1"}, rowOf({{"contentType", "text"}, {"song", "s1"}}, {headOf(text)}),
         R"({"text":")" + text + R"(","files":[]})"},
        {"unloaded version", {"score", "v2"}, rowOf({{"contentType", "unloaded"}}, {headOf(pdf)}), std::nullopt},
        {"PDF version", {"score", "v3"}, rowOf({{"contentType", "pdf"}}, {headOf(pdf)}),
         R"({"text":null,"files":[")" + pdf + R"("]})"},
        {"the primary head names it", {"score", "v4"},
         rowOf({{"contentType", "text"}}, {headOf(pdf, 2, "r1"), headOf(text, 5, "r2")}),
         R"({"text":")" + text + R"(","files":[]})"},
        {"version without content", {"score", "v5"}, rowOf({{"contentType", "text"}}), std::nullopt},
        {"song with a cover", {"song", "s2"}, rowOf({{"title", "T"}, {"cover", cover}}),
         R"({"text":null,"files":[")" + cover + R"("]})"},
        {"song without a cover", {"song", "s3"}, rowOf({{"title", "T"}, {"cover", nullptr}}), std::nullopt},
        {"setlist with a cover", {"setlist", "l1"}, rowOf({{"name", "L"}, {"cover", cover}}),
         R"({"text":null,"files":[")" + cover + R"("]})"},
        {"deleted text version", {"score", "v6"}, deletedRowOf({{"contentType", "text"}}, {headOf(text)}), std::nullopt},
        {"deleted song with a cover", {"song", "s4"}, deletedRowOf({{"cover", cover}}), std::nullopt},
        {"kind the schema lacks", {"gadget", "g1"}, rowOf({{"cover", cover}, {"song", "s1"}}), std::nullopt},
    };
    SyncRowMap all;
    for (const auto& c : cases) all.insertOrAssign(c.id, c.row);
    save(all);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The column as written and the value computed straight from the row must agree, so both
        // are held against the same expectation.
        EXPECT_EQ(blobsColumn(c.id), c.blobs);
        EXPECT_EQ(_store.blobsOf(c.id, *c.row), c.blobs);
    }
    // alive = 0 marks the two deleted rows. They stay in the table as rows, although their blob
    // keys are left out.
    const auto alive = rows("SELECT uuid FROM sync_shadow_rows WHERE alive = 0 ORDER BY uuid");
    ASSERT_EQ(alive.size(), 2u);
    EXPECT_EQ(alive[0].readText("uuid"), "s4");
    EXPECT_EQ(alive[1].readText("uuid"), "v6");

    // Each key is listed once however many rows name it: text comes from v1 and v4, cover from s2
    // and l1. The PDF key is present only because of v3, as the unloaded v2 and the losing head of
    // v4 don't count.
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.aliveBlobHashes(s); }),
              (std::set<std::string>{text, pdf, cover}));
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.aliveRowsNaming(s, {cover}); }),
              (std::set<RowId>{{"song", "s2"}, {"setlist", "l1"}}));
    // A key that no row names adds nothing and isn't an error. The deleted v6 has a head with the
    // text key too, but stays out of the answer.
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.aliveRowsNaming(s, {text, keyOf("other")}); }),
              (std::set<RowId>{{"score", "v1"}, {"score", "v4"}}));
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.aliveRowsNaming(s, {}); }), std::set<RowId>{});
}

// References are derived from the fields the schema declares as such, and the target kind comes
// from the schema as well. So the tag of a setlist_tag_link points to setlist_tag, while the tag
// of a song_tag points to tag. A second write of the same row must drop its old references before
// adding the new ones.
TEST_F(SyncShadowStoreTest, ReferencesFollowTheSchemaAndAreReplacedOnEachWrite) {
    struct Case {
        const char* name;
        RowId id;
        SyncRowPtr row;
        std::vector<std::string> refs;
    };
    // A null or a number in a reference field yields no reference, and a song's collection isn't
    // one at all. Deleted rows keep theirs, unlike blob keys, so the rows around a deletion can
    // still be found. An item of kind pause is treated like the others.
    const std::vector<Case> cases = {
        {"version", {"score", "v1"}, rowOf({{"song", "s1"}, {"contentType", "text"}}), {"song->song/s1"}},
        {"song tag", {"song_tag", "st1"}, rowOf({{"song", "s1"}, {"tag", "t1"}}), {"song->song/s1", "tag->tag/t1"}},
        {"media link", {"media_link", "m1"}, rowOf({{"song", "s1"}, {"kind", "youtube"}}), {"song->song/s1"}},
        {"setlist folder link", {"setlist_tag_link", "k1"}, rowOf({{"setlist", "l1"}, {"tag", "f1"}}),
         {"setlist->setlist/l1", "tag->setlist_tag/f1"}},
        {"song item: setlist once, version", {"setlist_item", "i1"}, rowOf({{"setlist", "l1"}, {"score", "v1"}}),
         {"score->score/v1", "setlist->setlist/l1"}},
        {"pause item still names its version", {"setlist_item", "i2"},
         rowOf({{"setlist", "l1"}, {"score", "v1"}, {"kind", "pause"}}), {"score->score/v1", "setlist->setlist/l1"}},
        {"note item without a version", {"setlist_item", "i3"}, rowOf({{"setlist", "l1"}, {"score", nullptr}}),
         {"setlist->setlist/l1"}},
        {"a collection is no reference", {"song", "s1"}, rowOf({{"title", "T"}, {"collection", "c1"}}), {}},
        {"a number is no reference", {"score", "v9"}, rowOf({{"song", 7}}), {}},
        {"deleted rows keep theirs", {"score", "v2"}, deletedRowOf({{"song", "s1"}}), {"song->song/s1"}},
        {"kind the schema lacks", {"gadget", "g1"}, rowOf({{"song", "s1"}}), {}},
    };
    SyncRowMap all;
    for (const auto& c : cases) all.insertOrAssign(c.id, c.row);
    save(all);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refsColumns(c.id), c.refs);
    }

    // The version moves to another song, the item loses its version.
    save(rowMapOf({{{"score", "v1"}, rowOf({{"song", "s2"}}, {}, 3)},
                   {{"setlist_item", "i1"}, rowOf({{"setlist", "l1"}, {"score", nullptr}}, {}, 3)}}));
    // Before this save v1 pointed to s1. Exactly one reference must be left, and the item whose
    // score is now null keeps only its setlist.
    EXPECT_EQ(refsColumns({"score", "v1"}), std::vector<std::string>{"song->song/s2"});
    EXPECT_EQ(refsColumns({"setlist_item", "i1"}), std::vector<std::string>{"setlist->setlist/l1"});
}

// By default refsTo answers with referrers whose shadow row is alive. With anyRow it also returns
// those that are deleted and those that have no shadow row at all, so a caller can choose between
// live use and a complete account.
TEST_F(SyncShadowStoreTest, RefsToFindsAliveReferrersOrAllOfThem) {
    save(rowMapOf({
        {{"score", "v1"}, rowOf({{"song", "s1"}})},
        {{"score", "v2"}, deletedRowOf({{"song", "s1"}})},
        {{"song_tag", "st1"}, rowOf({{"song", "s1"}, {"tag", "t1"}})},
        {{"score", "v3"}, rowOf({{"song", "s2"}})},
        {{"setlist_item", "i1"}, rowOf({{"setlist", "l1"}, {"score", "v1"}})},
    }));
    // A reference whose referring row has no shadow row (a damaged shadow).
    test::execute(*_db, "INSERT INTO sync_shadow_refs VALUES ('score', 'gone', 'song', 'song', 's1')");
    // Collecting into a set makes the comparison independent of the order in which the store
    // returns references.
    auto names = [](std::vector<ShadowRef> refs) {
        std::set<std::string> out;
        for (const auto& r : refs) out.insert(r.from.kind() + "/" + r.from.uuid() + "." + r.field + "->" + r.to.kind() + "/" + r.to.uuid());
        return out;
    };
    // The targets mix two kinds with an id nobody refers to, which must simply contribute nothing.
    const std::vector<RowId> targets = {{"song", "s1"}, {"score", "v1"}, {"song", "none"}};
    EXPECT_EQ(names(on([&](DatabaseSession& s) { return _store.refsTo(s, targets); })),
              (std::set<std::string>{"score/v1.song->song/s1", "song_tag/st1.song->song/s1",
                                     "setlist_item/i1.score->score/v1"}));
    // Five references instead of three: the deleted score/v2 and the orphaned score/gone join the
    // alive ones.
    EXPECT_EQ(names(on([&](DatabaseSession& s) { return _store.refsTo(s, targets, ShadowRefsFrom::anyRow); })),
              (std::set<std::string>{"score/v1.song->song/s1", "score/v2.song->song/s1", "score/gone.song->song/s1",
                                     "song_tag/st1.song->song/s1", "setlist_item/i1.score->score/v1"}));
    // refsOf goes the other way, from the referring rows to their targets. It returns both
    // references of the song tag, includes the deleted v2 without being asked, and skips an id
    // that isn't stored.
    EXPECT_EQ(names(on([&](DatabaseSession& s) {
                  return _store.refsOf(s, {{"song_tag", "st1"}, {"score", "v2"}, {"score", "none"}});
              })),
              (std::set<std::string>{"song_tag/st1.song->song/s1", "song_tag/st1.tag->tag/t1", "score/v2.song->song/s1"}));
    EXPECT_TRUE(on([&](DatabaseSession& s) { return _store.refsTo(s, {}); }).empty());
}

// Asks for 2850 ids, 950 each of song, score and tag, interleaved so that neighbours never share a
// kind. The store has to group them by kind and cut each group into slices. An error at a slice
// boundary would lose or repeat rows, which the counts and the comparison of each row would show.
TEST_F(SyncShadowStoreTest, ReadsByIdGoKindByKindInSlices) {
    // More ids than one IN list takes, of two kinds, mixed with missing ones.
    SyncRowMap all;
    std::vector<RowId> wanted;
    for (int k = 0; k < 950; ++k) {
        const RowId song("song", "s" + std::to_string(k));
        const RowId version("score", "v" + std::to_string(k));
        all.insertOrAssign(song, rowOf({{"title", "T" + std::to_string(k)}}));
        all.insertOrAssign(version, rowOf({{"song", song.uuid()}}));
        wanted.push_back(song);
        wanted.push_back(version);
        wanted.push_back(RowId("tag", "missing" + std::to_string(k)));
    }
    save(all);
    const SyncRowMap loaded = on([&](DatabaseSession& s) { return _store.loadRows(s, wanted); });
    // 950 songs and 950 versions are stored, and the 950 missing tags are left out without an
    // error.
    EXPECT_EQ(loaded.size(), 1900u);
    for (const auto& [id, row] : all) {
        const SyncRowPtr* found = loaded.find(id);
        ASSERT_NE(found, nullptr) << id.toString();
        EXPECT_EQ(**found, *row);
    }
    // Each version refers to its own song, and nothing refers to a version or a tag, so 2850
    // targets give 950 references.
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.refsTo(s, wanted); }).size(), 950u);
    EXPECT_TRUE(on([&](DatabaseSession& s) { return _store.loadRows(s, {{"song", "x"}, {"tag", "y"}}); }).empty());
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.loadAll(s); }), SyncState(all));
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.count(s); }), 1900);
}

// A shadow counts as existing when there is a last stamp or at least one shadow row. A stamp with
// empty tables is a valid empty shadow, while a state row whose stamp is NULL says nothing, since
// it may be there for other settings.
TEST_F(SyncShadowStoreTest, ExistsOnceAStampOrARowIsThere) {
    struct Case {
        const char* name;
        bool row;
        std::optional<std::string> lastHlc;
        bool shadowRow;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"nothing", false, std::nullopt, false, false},
        {"a state row without a stamp", true, std::nullopt, false, false},
        {"a stamp, empty tables", true, "0000000000001-00000-a", false, true},
        {"rows without a stamp", true, std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied so that each case starts from nothing and the third case's stamp
        // can't make the fourth one pass.
        test::execute(*_db, "DELETE FROM sync_local_state");
        test::execute(*_db, "DELETE FROM sync_shadow_rows");
        if (c.row) {
            test::execute(*_db, "INSERT INTO sync_local_state (id, last_hlc) VALUES (1, ?)",
                          {c.lastHlc ? SqlValue(*c.lastHlc) : SqlValue(SqlNull{})});
        }
        // The values are given by position, with the row's JSON text last, so a change in the
        // column order of the table has to be followed here.
        if (c.shadowRow) test::execute(*_db, "INSERT INTO sync_shadow_rows VALUES ('song', 'x', 1, 1, NULL, '{}')");
        EXPECT_EQ(on([&](DatabaseSession& s) { return _store.exists(s); }), c.exists);
    }
}

// The file is joined from stored row texts without decoding them, so it must match the codec's own
// encoding byte for byte. Should the two drift apart, the same state would produce two different
// files.
TEST_F(SyncShadowStoreTest, AssembledTextIsTheCodecsFile) {
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.assembleText(s, std::nullopt); }), R"({"format":1,"rows":[]})");

    const SyncState state(std::vector<SyncState::Entry>{
        {{"song", "b"}, rowOf({{"title", "B"}})},
        {{"song", "a"}, rowOf({{"title", "A"}})},
        {{"collection", "z"}, rowOf({{"name", "Z"}})},
        {{"score", "v"}, deletedRowOf({{"song", "a"}}, {headOf(keyOf("t"))})},
    });
    replace(state);
    const std::string text = on([&](DatabaseSession& s) { return _store.assembleText(s, std::nullopt); });
    EXPECT_EQ(text, SyncStateCodec::encode(state));
    // The entries go in as b, a, z. They must come out with the collection first, then song a
    // before song b, whatever order they were written in.
    EXPECT_LT(text.find(R"("kind":"collection")"), text.find(R"("uuid":"a")"));
    EXPECT_LT(text.find(R"("uuid":"a")"), text.find(R"("uuid":"b")"));

    // The device and the forgotten entries aren't part of the replaced state. They are handed over
    // when the text is assembled, and must land in the file just as the codec places them.
    const SyncDeviceInfo device("Mac di Ada", SyncDeviceKind::computer);
    const ForgottenMap forgotten = {{"dev-x", ForgottenEntry(true, stampAt(4), "dev-a", "Vecchio")}};
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.assembleText(s, device, forgotten); }),
              SyncStateCodec::encode(state, device, forgotten));
}

// The order of the file is that of UTF-16 code units, which an ORDER BY on the stored bytes
// doesn't give for characters beyond U+FFFF. The two uuids are chosen so that the orders disagree.
TEST_F(SyncShadowStoreTest, AssembledTextSortsUuidsInUtf16OrderWhereBytesDisagree) {
    // U+FF01 sorts before U+1F3B8 by code point (and so by SQLite's bytes),
    // after it in UTF-16, where U+1F3B8 is a surrogate pair.
    const SyncState state(std::vector<SyncState::Entry>{
        {{"song", "\xEF\xBC\x81"}, rowOf({{"title", "full-width"}})},
        {{"song", "\xF0\x9F\x8E\xB8"}, rowOf({{"title", "guitar"}})},
        {{"song", std::string("a\0b", 3)}, rowOf({{"title", "nul"}})},
    });
    // The third uuid is built with an explicit length of 3, because a C string would end at its
    // NUL. Binding or reading it as a C string would cut it down to "a".
    replace(state);
    const std::string text = on([&](DatabaseSession& s) { return _store.assembleText(s, std::nullopt); });
    EXPECT_EQ(text, SyncStateCodec::encode(state));
    // In UTF-16 the guitar starts with D83C, below FF01, so it comes first. In UTF-8 its first
    // byte F0 is above EF, so byte order would put it last.
    EXPECT_LT(text.find("guitar"), text.find("full-width"));
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.loadAll(s); }), state) << "a uuid holding U+0000 stays whole";
}

// One row that can't be decoded fails the whole load instead of being left out, since a silently
// missing row would look like one that was never there. The error's source is the id of the bad
// row, and the damaged text stays in place unaltered.
TEST_F(SyncShadowStoreTest, ARowThatDoesNotDecodeFailsTheLoadNamingItAndChangesNothing) {
    save(rowMapOf({{kSong, rowOf({{"title", "A"}})}}));
    test::execute(*_db, "INSERT INTO sync_shadow_rows VALUES ('song', 'bad', 1, 1, NULL, '[1]')");
    // Form 0 loads everything, form 1 loads by id with a good row beside the bad one. Both must
    // name the same row.
    for (int form = 0; form < 2; ++form) {
        try {
            if (form == 0) {
                on([&](DatabaseSession& s) { return _store.loadAll(s); });
            } else {
                on([&](DatabaseSession& s) { return _store.loadRows(s, {kSong, {"song", "bad"}}); });
            }
            // Reached only if the load returned. An exception of another type passes the catch
            // below and fails the test as well.
            ADD_FAILURE() << "a damaged row loaded";
        } catch (const SyncFormatError& e) {
            EXPECT_EQ(e.source(), RowId("song", "bad").toString());
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_shadow_rows"), 2);
    EXPECT_EQ(rows("SELECT row FROM sync_shadow_rows WHERE uuid = 'bad'").front().readText("row"), "[1]");
}

// The store's writes join a transaction the caller has already opened, so a later failure in that
// transaction undoes them. If either write committed by itself, its rows and its number would
// survive the throw.
TEST_F(SyncShadowStoreTest, AWriteThatFailsLeavesRowsReferencesAndNumberAsTheyWere) {
    const SyncState before(std::vector<SyncState::Entry>{{{"score", "v1"}, rowOf({{"song", "s1"}})}});
    replace(before);
    EXPECT_THROW(on([&](DatabaseSession& s) {
                     s.transaction([&] {
                         _store.replaceAll(s, SyncState(std::vector<SyncState::Entry>{
                                                  {{"score", "v2"}, rowOf({{"song", "s2"}})}}));
                         // The replacement above has just dropped v1, and this save brings it back
                         // pointing to s3. The rollback must therefore undo a deletion, two
                         // insertions and two numbers, and return to number 1 with v1 pointing to
                         // s1.
                         _store.saveRows(s, rowMapOf({{{"score", "v1"}, rowOf({{"song", "s3"}}, {}, 5)}}));
                         throw std::runtime_error("the pass fails later");
                     });
                 }),
                 std::runtime_error);
    EXPECT_EQ(seq(), 1);
    EXPECT_EQ(on([&](DatabaseSession& s) { return _store.loadAll(s); }), before);
    EXPECT_EQ(refsColumns({"score", "v1"}), std::vector<std::string>{"song->song/s1"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_shadow_refs"), 1);
}

// The legacy shadow is one state file stored in a column. The move writes its rows and references
// into the tables, clears the column, asks for a full pass through needsFull, and leaves the
// enabled flag alone. The last stamp becomes the later of the stored one and the greatest in the
// shadow, so it never goes back.
TEST_F(SyncShadowStoreTest, TheLegacyShadowMovesIntoTheTablesOnce) {
    // The greatest stamp, 40 from dev-b, sits in a content head, while the fields reach only 5 and
    // 30. Looking at fields alone would give 30 and fail the first two cases.
    const SyncState legacy(std::vector<SyncState::Entry>{
        {{"score", "v1"}, std::make_shared<const SyncRow>(
                              std::vector<SyncRow::Field>{{"song", Reg("s1", stampAt(5))}},
                              std::vector<ContentHead>{ContentHead("r", keyOf("t"), {}, stampAt(40, "dev-b"))})},
        {{"song", "s1"}, rowOf({{"title", "A"}}, {}, 30)},
    });
    struct Case {
        const char* name;
        std::optional<std::string> lastHlc;
        std::string lastAfter;
    };
    const std::vector<Case> cases = {
        {"no stamp: the greatest of the shadow", std::nullopt, stampAt(40, "dev-b").toString()},
        {"an older stamp is raised", stampAt(10).toString(), stampAt(40, "dev-b").toString()},
        {"a later stamp stays", stampAt(50).toString(), stampAt(50).toString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::execute(*_db, "DELETE FROM sync_local_state");
        test::execute(*_db, "DELETE FROM sync_shadow_rows");
        // The state row starts at number 4, so the move, being a single write, ends at 5.
        // Restarting the count from 1 would show in the check of seq below.
        test::execute(*_db, "INSERT INTO sync_local_state (id, shadow, last_hlc, enabled, shadow_seq) VALUES (1, ?, ?, 1, 4)",
                      {SqlValue(SyncStateCodec::encode(legacy)), c.lastHlc ? SqlValue(*c.lastHlc) : SqlValue(SqlNull{})});
        on([&](DatabaseSession& s) { _store.migrateLegacyIfNeeded(s); });
        const auto state = on([](DatabaseSession& s) { return SyncLocalStateStore::load(s); });
        EXPECT_FALSE(state.hasLegacyShadow);
        EXPECT_TRUE(state.needsFull);
        EXPECT_TRUE(state.enabled);
        EXPECT_EQ(state.lastHlc, c.lastAfter);
        EXPECT_EQ(seq(), 5);
        EXPECT_EQ(on([&](DatabaseSession& s) { return _store.loadAll(s); }), legacy);
        EXPECT_EQ(refsColumns({"score", "v1"}), std::vector<std::string>{"song->song/s1"});

        // Once moved, nothing is left to move.
        on([&](DatabaseSession& s) { _store.migrateLegacyIfNeeded(s); });
        EXPECT_EQ(seq(), 5);
    }
}

// Whatever stops the move, the legacy text, the stamp, the flag, the number and the existing rows
// must all stay as they were, so that nothing is lost and the move can be tried again.
TEST_F(SyncShadowStoreTest, ALegacyShadowThatCannotMoveStaysWithEverythingElse) {
    save(rowMapOf({{kSong, rowOf({{"title", "kept"}})}}));
    struct Case {
        const char* name;
        std::string shadow;
        std::string lastHlc;
    };
    // The first two cases fail on the shadow text, the third on the stored stamp although its
    // shadow is valid. That shadow is empty, so carrying it out would delete the kept song and
    // take number 2.
    const std::vector<Case> cases = {
        {"not a state file", "{\"rows\":5}", stampAt(1).toString()},
        {"a newer format", "{\"format\":2,\"rows\":[]}", stampAt(1).toString()},
        {"a stamp that does not parse", SyncStateCodec::encode(SyncState()), "not a stamp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No WHERE is needed, because the save at the start has created the one state row, with
        // number 1.
        test::execute(*_db, "UPDATE sync_local_state SET shadow = ?, last_hlc = ?", {c.shadow, c.lastHlc});
        EXPECT_ANY_THROW(on([&](DatabaseSession& s) { _store.migrateLegacyIfNeeded(s); }));
        const auto r = rows("SELECT shadow, last_hlc, needs_full, shadow_seq FROM sync_local_state");
        EXPECT_EQ(r.front().readText("shadow"), c.shadow);
        EXPECT_EQ(r.front().readText("last_hlc"), c.lastHlc);
        EXPECT_EQ(r.front().readInt("needs_full"), 0);
        EXPECT_EQ(r.front().readInt("shadow_seq"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM sync_shadow_rows"), 1);
    }
    test::execute(*_db, "UPDATE sync_local_state SET shadow = NULL");
    on([&](DatabaseSession& s) { _store.migrateLegacyIfNeeded(s); });
    EXPECT_EQ(seq(), 1) << "no legacy shadow: nothing happens";
}

// The forms without a session return tasks that finish while the main loop runs. Each task is kept
// in a variable, driven to its end and only then asked for its result, so every step sees the
// write before it.
TEST_F(SyncShadowStoreTest, TheTaskFormsAnswerOnTheMainLoop) {
    auto saving = _store.saveRows(rowMapOf({{kSong, rowOf({{"title", "A"}})}}));
    runUntilDone(saving);
    auto loaded = _store.loadRows({kSong});
    runUntilDone(loaded);
    ASSERT_EQ(loaded.result().size(), 1u);
    auto numbered = _store.seq();
    runUntilDone(numbered);
    EXPECT_EQ(numbered.result(), 1);
    auto text = _store.assembleText(std::nullopt);
    runUntilDone(text);
    EXPECT_EQ(text.result(), SyncStateCodec::encode(SyncState(std::vector<SyncState::Entry>{{kSong, rowOf({{"title", "A"}})}})));

    // The text x isn't valid JSON. The failure must not escape while the loop runs: it is kept in
    // the task and thrown when the result is asked for.
    test::execute(*_db, "UPDATE sync_shadow_rows SET row = 'x'");
    auto failing = _store.loadAll();
    runUntilDone(failing);
    EXPECT_THROW(failing.result(), SyncFormatError);
}

}  // namespace
}  // namespace bramet
