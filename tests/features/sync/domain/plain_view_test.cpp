// The plain view of a state: which rows show, with which fields, and the
// order of list fields.

#include "features/sync/domain/plain_view.hpp"

#include <gtest/gtest.h>

#include "features/sync/domain/sync_view_test_support.hpp"

namespace bramet {
namespace {

// Checks plainView, which reduces a SyncState of time-stamped registers to the rows and fields a
// reader sees under a schema. States builds such a state row by row, and library supplies a small
// linked one that several tests then alter in one place. A row drops out when it is deleted,
// hidden, or lacks something it requires, and rows that need it drop out with it, so the expected
// lists show both the first loss and what follows. The later tests cover the shape of a row, the
// choice of content and the order of setlist items.
Hlc plainAt(std::int64_t millis, std::string node = "n") { return Hlc(millis, 0, node); }

// A state built row by row; every register is stamped at 10 unless told.
class States {
public:
    // Appends without looking for an earlier row of the same id. Tests use this to override a row
    // of library(): the later entry counts and replaces the earlier one whole, including fields it
    // does not name.
    States& row(std::string kind, std::string uuid, std::vector<std::pair<std::string, JsonValue>> fields,
                std::vector<ContentHead> heads = {}, std::int64_t millis = 10) {
        std::vector<SyncRow::Field> regs;
        for (auto& [name, value] : fields) regs.emplace_back(name, Reg(value, plainAt(millis)));
        _rows.emplace_back(RowId(std::move(kind), std::move(uuid)),
                           std::make_shared<const SyncRow>(std::move(regs), std::move(heads)));
        return *this;
    }
    // Stamps a "deleted" register on a row that was added before; an id not yet added is left
    // without effect. The default of 20 is later than the usual 10 of the fields. A stamp earlier
    // than the fields, such as 5, leaves the row alive.
    States& deleted(std::string kind, std::string uuid, std::int64_t millis = 20) {
        const RowId id(std::move(kind), std::move(uuid));
        for (auto& [rid, row] : _rows) {
            // Rows are shared as const, so the entry gets a changed copy and the old row stays as
            // it was.
            if (rid == id) row = std::make_shared<const SyncRow>(row->withField("deleted", Reg(true, plainAt(millis))));
        }
        return *this;
    }
    // Hands over a copy of the rows, so the builder can be extended and built again.
    SyncState build() const { return SyncState(_rows); }

private:
    std::vector<SyncState::Entry> _rows;
};

ContentHead plainHead(std::string rev, std::string content, std::int64_t millis) {
    return ContentHead(std::move(rev), std::move(content), {}, plainAt(millis));
}

// Keeps the order of the view's rows, so comparing the result also checks that order.
std::vector<std::string> uuidsOf(const LibrarySnapshot& view, std::string_view kind) {
    std::vector<std::string> out;
    for (const auto& [id, row] : view.rows()) {
        if (id.kind() == kind) out.push_back(id.uuid());
    }
    return out;
}

// A small library: a song with a version, a tag, a media link and a setlist
// whose item plays the version.
States library() {
    States s;
    // The rows form chains: v1, st1 and m1 name the song, while i1 names the setlist and the
    // version. i1 therefore depends on s1 only by way of v1.
    s.row("song", "s1", {{"title", "Song"}})
        .row("score", "v1", {{"song", "s1"}, {"contentType", "text"}}, {plainHead("r1", "k1", 10)})
        .row("tag", "t1", {{"name", "Tag"}, {"colorIndex", 1}})
        .row("song_tag", "st1", {{"song", "s1"}, {"tag", "t1"}})
        .row("media_link", "m1", {{"song", "s1"}, {"kind", "youtube"}, {"url", "u"}})
        .row("setlist", "l1", {{"name", "Set"}})
        .row("setlist_item", "i1", {{"setlist", "l1"}, {"score", "v1"}});
    return s;
}

TEST(PlainView, ADeletedSongHidesEverythingHangingFromItInOneCall) {
    const LibrarySnapshot shown = plainView(library().build(), brametSyncSchema());
    // Confirms first that all seven rows show, so that the losses below come from the deletion
    // alone.
    EXPECT_EQ(shown.size(), 7u);
    const LibrarySnapshot view = plainView(library().deleted("song", "s1").build(), brametSyncSchema());
    std::vector<std::string> kinds;
    for (const auto& [id, row] : view.rows()) kinds.push_back(id.kind());
    // The version, its song's tag and media links and the item that plays
    // the version go; the tag and the setlist stay.
    EXPECT_EQ(kinds, (std::vector<std::string>{"tag", "setlist"}));
    // The setlist's item list is made from the rows that remain: l1 stays, with an empty list
    // instead of a reference to the lost i1.
    EXPECT_EQ(view.find(RowId("setlist", "l1"))->field("items")->size(), 0u);
}

TEST(PlainView, ARequiredValueThatIsNullHidesTheRowAndWhatRefersToIt) {
    struct Case {
        const char* what;
        States state;
        std::vector<std::string> shownKinds;
    };
    // Each case adds a second row under an existing id, which replaces the first; "tag without
    // colour" thus has a name and no colorIndex. The lists also show what goes along with the row:
    // song_tag with its tag, the item with its setlist. A song reference of 7 is not a text and
    // counts as no reference.
    const Case cases[] = {
        {"song title null", library().row("song", "s1", {{"title", JsonValue()}}),
         {"tag", "setlist"}},
        {"version without content type",
         library().row("score", "v1", {{"song", "s1"}, {"contentType", JsonValue()}}),
         {"song", "tag", "song_tag", "media_link", "setlist"}},
        {"tag without colour", library().row("tag", "t1", {{"name", "Tag"}}),
         {"song", "score", "media_link", "setlist", "setlist_item"}},
        {"setlist without name", library().row("setlist", "l1", {{"name", JsonValue()}, {"date", "d"}}),
         {"song", "score", "tag", "song_tag", "media_link"}},
        {"version naming no song", library().row("score", "v1", {{"song", 7}, {"contentType", "text"}}),
         {"song", "tag", "song_tag", "media_link", "setlist"}},
    };
    for (const Case& c : cases) {
        const LibrarySnapshot view = plainView(c.state.build(), brametSyncSchema());
        std::vector<std::string> kinds;
        for (const auto& [id, row] : view.rows()) kinds.push_back(id.kind());
        EXPECT_EQ(kinds, c.shownKinds) << c.what;
    }
}

TEST(PlainView, SetlistItemsNeedTheirVersionUnlessTheyArePausesOrNotes) {
    struct Case {
        const char* uuid;
        JsonValue kind;
        JsonValue score;
        bool shown;
    };
    // A pause or note may do without a version, but one it names must be visible: "pause" shows
    // with v1 and not with vMissing. A null kind is treated like a song and needs a version. A
    // score of 3 is not the same as no score, and hides even a pause.
    const Case cases[] = {
        {"pause", "pause", JsonValue(), true},
        {"note", "note", JsonValue(), true},
        {"pauseWithVersion", "pause", "v1", true},
        {"songWithoutVersion", "song", JsonValue(), false},
        {"nullKindWithoutVersion", JsonValue(), JsonValue(), false},
        {"nullKindWithVersion", JsonValue(), "v1", true},
        {"onDeletedVersion", JsonValue(), "vDead", false},
        {"onHiddenVersion", "song", "vHidden", false},
        {"pauseOnMissingVersion", "pause", "vMissing", false},
        {"scoreNotAText", "pause", 3, false},
    };
    States s = library();
    s.row("score", "vDead", {{"song", "s1"}, {"contentType", "text"}}).deleted("score", "vDead");
    // Alive and complete, so it can vanish only through the hidden set passed to plainView below.
    s.row("score", "vHidden", {{"song", "s1"}, {"contentType", "pdf"}});
    // The case's name serves as the item's uuid, which lets the loop below look up each item
    // directly.
    for (const Case& c : cases) s.row("setlist_item", c.uuid, {{"setlist", "l1"}, {"kind", c.kind}, {"score", c.score}});
    const LibrarySnapshot view = plainView(s.build(), brametSyncSchema(), {RowId("score", "vHidden")});
    for (const Case& c : cases) EXPECT_EQ(view.contains(RowId("setlist_item", c.uuid)), c.shown) << c.uuid;
    EXPECT_FALSE(view.contains(RowId("score", "vHidden")));
}

TEST(PlainView, APlainRowHasEverySchemaFieldAndNothingElse) {
    States s;
    s.row("song", "s1", {{"title", "T"}, {"conflictOf", "x"}, {"artist", "A"}});
    // The deletion is stamped 5 and the fields 10; the later write wins and the song shows.
    s.deleted("song", "s1", 5);  // deleted before the fields were written: alive
    s.row("score", "v1", {{"song", "s1"}, {"contentType", "pdf"}});
    s.row("collection", "c1", {{"name", "C"}});
    s.row("unknown_kind", "u1", {{"name", "X"}});
    const LibrarySnapshot view = plainView(s.build(), brametSyncSchema());
    const PlainRow& song = *view.find(RowId("song", "s1"));
    std::vector<std::string> names;
    for (const auto& [name, value] : song.fields()) names.push_back(name);
    // Compares order as well as names: the fields come in the schema's order, not in that of the
    // row above, and conflictOf is gone.
    EXPECT_EQ(names, brametSyncSchema().find("song")->fields());
    EXPECT_EQ(song.field("deleted"), nullptr);
    EXPECT_EQ(song.field("conflictOf"), nullptr);
    // ccli was never written, yet the field is there with JSON null. A null pointer, as for
    // "deleted" above, means that the plain row has no such field.
    EXPECT_TRUE(song.field("ccli")->isNull());
    EXPECT_EQ(song.field("artist")->asString(), "A");
    // A version with no heads shows no content, a kind without content never does.
    EXPECT_FALSE(view.find(RowId("score", "v1"))->content().has_value());
    EXPECT_FALSE(song.content().has_value());
    EXPECT_FALSE(view.contains(RowId("unknown_kind", "u1")));
    // Song, score and collection; the row of a kind the schema does not know is dropped without an
    // error.
    EXPECT_EQ(view.size(), 3u);
}

TEST(PlainView, ContentIsThePrimaryHeads) {
    States s;
    s.row("song", "s1", {{"title", "T"}});
    // ra is out with stamp 10 against 12. rb and r0 tie at 12, and the higher rev, rb, decides,
    // although r0 comes last in the list.
    s.row("score", "v1", {{"song", "s1"}, {"contentType", "text"}},
          {plainHead("ra", "older", 10), plainHead("rb", "newer", 12), plainHead("r0", "tie-lower-rev", 12)});
    const LibrarySnapshot view = plainView(s.build(), brametSyncSchema());
    EXPECT_EQ(view.find(RowId("score", "v1"))->content(), "newer");
}

TEST(PlainView, ItemsFollowTheStoredListThenTheStampsOfAttachment) {
    // Builds the same two setlists each time and varies only the stored list of L. The items are
    // added out of order so that neither insertion nor uuid order alone gives the expected result.
    auto setlistWith = [](JsonValue stored) {
        States s;
        s.row("song", "s1", {{"title", "T"}});
        s.row("score", "v1", {{"song", "s1"}, {"contentType", "text"}});
        s.row("setlist", "L", {{"name", "Set"}, {"items", std::move(stored)}});
        s.row("setlist", "M", {{"name", "Other"}});
        // Attached at: a 10, b 30, c 10, d 20, e 30 (ties go by uuid).
        s.row("setlist_item", "c", {{"setlist", "L"}, {"kind", "pause"}}, {}, 10);
        s.row("setlist_item", "b", {{"setlist", "L"}, {"kind", "pause"}}, {}, 30);
        s.row("setlist_item", "a", {{"setlist", "L"}, {"kind", "pause"}}, {}, 10);
        s.row("setlist_item", "d", {{"setlist", "L"}, {"kind", "pause"}}, {}, 20);
        s.row("setlist_item", "x", {{"setlist", "M"}, {"kind", "pause"}}, {}, 5);
        return plainView(s.build(), brametSyncSchema());
    };
    struct Case {
        const char* what;
        JsonValue stored;
        std::vector<std::string> items;
    };
    // In the first case c and a keep their stored places; the second c is a repeat, x belongs to
    // M, 4 is not a text and "nobody" does not exist. The items the list leaves out follow by
    // stamp, d at 20 before b at 30. Without a usable list the stamps decide alone, a before c by
    // uuid at 10, and the text "c,a" is not split into names.
    const Case cases[] = {
        {"stored order first, duplicates and strangers dropped",
         JsonValue::list({"c", "a", "c", "x", 4, "nobody"}), {"c", "a", "d", "b"}},
        {"no stored list", JsonValue(), {"a", "c", "d", "b"}},
        {"stored list that is no list", "c,a", {"a", "c", "d", "b"}},
        {"complete stored list", JsonValue::list({"b", "d", "c", "a"}), {"b", "d", "c", "a"}},
    };
    for (const Case& c : cases) {
        const LibrarySnapshot view = setlistWith(c.stored);
        std::vector<std::string> items;
        for (const JsonValue& v : view.find(RowId("setlist", "L"))->field("items")->asList()) items.emplace_back(v.asString());
        EXPECT_EQ(items, c.items) << c.what;
        // M keeps x in each case, even when the list of L names it: an item belongs to the setlist
        // it refers to, not to one that lists it.
        const JsonValue& other = *view.find(RowId("setlist", "M"))->field("items");
        ASSERT_EQ(other.size(), 1u) << c.what;
        EXPECT_EQ(other.asList()[0].asString(), "x");
    }
}

TEST(PlainView, AHiddenRowIsLeftOutWithWhatNeedsIt) {
    // Hiding works downwards: the item that plays v1 goes, while the song that v1 refers to stays.
    const LibrarySnapshot view = plainView(library().build(), brametSyncSchema(), {RowId("score", "v1")});
    EXPECT_EQ(uuidsOf(view, "score"), std::vector<std::string>{});
    EXPECT_EQ(uuidsOf(view, "setlist_item"), std::vector<std::string>{});
    EXPECT_EQ(uuidsOf(view, "song"), std::vector<std::string>{"s1"});
    EXPECT_TRUE(plainView(SyncState::empty(), brametSyncSchema()).isEmpty());
}

TEST(PlainView, RemovalCascadesDownAChainToTheFixpoint) {
    // Each leaf needs its parent leaf and the first one's is missing: every
    // pass removes one more link, until only what stands on its own is left.
    const SyncSchema chained({{"node", KindSchema({"name", "parent"}, {.requiredFields = {"name"}})},
                              {"leaf", KindSchema({"name", "parent"}, {.requiredRefs = {{"parent", "leaf"}}})}});
    // A chain this long tells a removal that runs to the end from one that stops after a fixed few
    // steps.
    const int n = 40;
    States c;
    c.row("node", "other", {{"name", "O"}});
    c.row("leaf", "keep", {{"name", "K"}, {"parent", "keep"}});  // names itself: stays
    for (int k = n; k >= 1; --k) {
        // n1 names "gone", which does not exist. Its loss leaves n2 without a parent, then n3, and
        // so on up to n40.
        c.row("leaf", "n" + std::to_string(k), {{"name", "N"}, {"parent", k == 1 ? "gone" : "n" + std::to_string(k - 1)}});
    }
    const LibrarySnapshot view = plainView(c.build(), chained);
    EXPECT_EQ(uuidsOf(view, "leaf"), std::vector<std::string>{"keep"});
    // The node names no parent at all and stays, since its kind requires only a name.
    EXPECT_EQ(uuidsOf(view, "node"), std::vector<std::string>{"other"});
}

}  // namespace
}  // namespace bramet
