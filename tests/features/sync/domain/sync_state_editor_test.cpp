// The editor stamps local changes so that they win, and the content keys.

#include "features/sync/domain/sync_state_editor.hpp"

#include <gtest/gtest.h>

#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sync_merge.hpp"

namespace bramet {
namespace {

// Runs local edits through SyncStateEditor and reads the built state back to see which stamps,
// heads and fields they leave. The fixture tests share one clock whose wall time stands still at
// 1000, so expected stamps can be written out, and stamps already in the base state can be set
// ahead of it. The editor takes a stamp from that clock only when an edit changes something, and
// build() hands out the result. The last test needs no clock and pins how revs and text hashes are
// derived.
const RowId kEditorScore("score", "v1");

// The lambda reads wall through this at the time of the call. wall is declared before clock, so it
// is already set when the clock is constructed.
struct EditorFixture : ::testing::Test {
    std::int64_t wall = 1000;
    HlcClock clock{"me", std::nullopt, [this] { return wall; }};
};

TEST_F(EditorFixture, SetContentWithTheSingleHeadsContentChangesNothing) {
    SyncStateEditor editor(SyncState::empty(), clock);
    editor.setContent(kEditorScore, "k1");
    // The stamp is noted after the first edit: if the repeated key took a new one, clock.last()
    // would move on.
    const Hlc before = clock.last();
    editor.setContent(kEditorScore, "k1");
    EXPECT_EQ(clock.last(), before);
    const SyncState state = editor.build();
    const auto& heads = (*state.find(kEditorScore))->heads();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_TRUE(heads[0].ancestors().empty());
    EXPECT_EQ(heads[0].rev(), newRev("k1", heads[0].hlc(), "v1"));
    EXPECT_EQ(heads[0].rev().size(), 16u);
}

TEST_F(EditorFixture, SetContentOnAConflictSupersedesEveryHead) {
    // One head already holds k1, but with two heads the same key is still an edit, because it
    // settles the conflict. The new head must name both old revs and their own ancestors, or a
    // replaced head could count as unseen.
    const SyncRow row({}, {ContentHead("a", "k1", {"p"}, Hlc(50, 0, "x")), ContentHead("b", "k2", {"q"}, Hlc(60, 0, "y"))});
    SyncStateEditor editor(SyncState({{kEditorScore, std::make_shared<const SyncRow>(row)}}), clock);
    editor.setContent(kEditorScore, "k1");
    const auto& heads = (*editor.build().find(kEditorScore))->heads();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].ancestors(), (std::vector<std::string>{"a", "b", "p", "q"}));
    EXPECT_EQ(heads[0].content(), "k1");
}

TEST_F(EditorFixture, SetFieldAfterAFutureStampTakesItsSuccessor) {
    // Two days ahead is 172,801,000 ms against a wall time of 1000. The edit cannot use the wall
    // time and still win, so it keeps those millis and raises the counter from 3 to 4 under its
    // own device name.
    const Hlc future(wall + 2 * 86'400'000, 3, "far");
    const SyncRow row({{"title", Reg("old", future)}});
    SyncStateEditor editor(SyncState({{kEditorScore, std::make_shared<const SyncRow>(row)}}), clock);
    editor.setField(kEditorScore, "title", "new");
    const Reg& reg = *(*editor.build().find(kEditorScore))->field("title");
    EXPECT_EQ(reg.hlc(), Hlc(future.millis(), 4, "me"));
    EXPECT_EQ(reg.value().asString(), "new");
}

TEST_F(EditorFixture, DeleteAndUndelete) {
    SyncStateEditor editor(SyncState::empty(), clock);
    // Deleting an unknown row creates it with the deleted field alone.
    editor.deleteRow(RowId("song", "new"));
    const SyncRow& deleted = **editor.build().find(RowId("song", "new"));
    ASSERT_EQ(deleted.fields().size(), 1u);
    EXPECT_EQ(deleted.field("deleted")->hlc(), Hlc(1000, 0, "me"));
    EXPECT_FALSE(isAlive(deleted));

    // This head lies 5 seconds ahead of the wall clock, so a delete stamped 1000 would be older
    // than the content it removes.
    const Hlc future(wall + 5000, 0, "x");
    SyncStateEditor later(SyncState({{kEditorScore, std::make_shared<const SyncRow>(SyncRow({}, {ContentHead("r", "k", {}, future)}))}}), clock);
    later.setField(kEditorScore, "title", "t");
    later.deleteRow(kEditorScore);
    const SyncRow& row = **later.build().find(kEditorScore);
    EXPECT_GT(row.field("deleted")->hlc(), row.field("title")->hlc());
    EXPECT_GT(row.field("deleted")->hlc(), future);
    EXPECT_FALSE(isAlive(row));
    later.undelete(kEditorScore);
    EXPECT_TRUE(isAlive(**later.build().find(kEditorScore)));
}

TEST_F(EditorFixture, BuildIsAStableValue) {
    const SyncState base({{RowId("song", "a"), SyncRow::empty()}});
    SyncStateEditor editor(base, clock);
    EXPECT_TRUE(editor.build().sameObject(base));
    editor.setField(RowId("song", "b"), "title", "x");
    const SyncState first = editor.build();
    EXPECT_EQ(first, editor.build());
    // Editing after a build must not reach into rows already handed out: first still sees song a
    // without fields.
    editor.setField(RowId("song", "a"), "title", "y");
    EXPECT_EQ((*first.find(RowId("song", "a")))->fields().size(), 0u);
    const SyncState second = editor.build();
    EXPECT_EQ(second.rows()[0].first, RowId("song", "a"));
    EXPECT_EQ(second.rows()[1].first, RowId("song", "b"));
}

TEST(ContentKeys, RevsAndHashes) {
    const Hlc s(1700000000000, 1, "dev");
    EXPECT_EQ(newRev("k", s, "u"), newRev("k", Hlc(1700000000000, 1, "dev"), "u"));
    EXPECT_NE(newRev("k", s, "u"), newRev("k", s.successor("dev"), "u"));
    // The rev is the first 16 characters of the hash over key, stamp and uuid joined by bars, with
    // the stamp's counter padded to five digits.
    EXPECT_EQ(newRev("k", s, "u"), ScoreContentHash::ofBytes("k|1700000000000-00001-dev|u").substr(0, 16));
    EXPECT_EQ(hashOfText("é\n"), contentHash(std::string_view("\xC3\xA9\n")));
    EXPECT_EQ(hashOfText(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A kept lone surrogate hashes as the replacement character.
    EXPECT_EQ(hashOfText("\xED\xA0\x80"), hashOfText("\xEF\xBF\xBD"));
}

}  // namespace
}  // namespace bramet
