// Setlist items as the snapshot write stores them: the final order of each
// setlist, renumbering only when needed, deletions, and the device's own
// overrides kept.

#include <gtest/gtest.h>

#include "snapshot_writer_test_support.hpp"

namespace bramet::test {
namespace {

class SetlistItemsWriterTest : public SnapshotWriterFixture {
protected:
    // The setlist's order list and the items themselves are separate arguments, so a test can list
    // an item that does not exist or leave an existing one out of the list.
    TargetBuilder library(std::vector<std::string> order, std::vector<std::string> items = {"i-1", "i-2", "i-3"}) {
        TargetBuilder t;
        t.song("s-1", "A").textVersion("v-1", "s-1", blobs.addText("x"));
        t.setlist("l-1", "Sunday", std::move(order));
        for (const auto& item : items) t.item(item, "l-1", "v-1");
        return t;
    }
    // Prints "uuid:sort_order " for each item, with equal sort orders settled by id, so gaps and
    // ties in the stored numbers stay visible.
    std::string order() {
        std::string out;
        for (const auto& row : rows(*db, "SELECT uuid, sort_order FROM setlist_items ORDER BY sort_order, id")) {
            out += row.readText("uuid") + ":" + std::to_string(row.readInt("sort_order")) + " ";
        }
        return out;
    }
};

// Moving i-3 to the front changes all three numbers, yet the report stays at zero because a new
// order is not counted as a change. The setlist's updated_at, set back beforehand, is what shows
// the move.
TEST_F(SetlistItemsWriterTest, AMoveRenumbersTheItemsAndTouchesTheSetlistWithoutCounting) {
    apply(library({"i-1", "i-2", "i-3"}).build());
    EXPECT_EQ(order(), "i-1:0 i-2:1 i-3:2 ");
    execute(*db, "UPDATE setlists SET updated_at = '2020-01-01T00:00:00.000Z'");
    auto report = apply(library({"i-3", "i-1", "i-2"}).build());
    EXPECT_EQ(report.toString(), "ApplyReport(+0 ~0 -0)");
    EXPECT_EQ(order(), "i-3:0 i-1:1 i-2:2 ");
    EXPECT_EQ(text("SELECT updated_at FROM setlists"), writeTimeText);
}

TEST_F(SetlistItemsWriterTest, AStoredOrderThatAlreadyFollowsTheTargetRunsNoStatement) {
    apply(library({"i-1", "i-2", "i-3", "i-4"}, {"i-1", "i-2", "i-3", "i-4"}).build());
    // The stored numbers 0, 1, 1, 5 have a tie and a gap but already read as i-1 to i-4, so
    // renumbering them to 0, 1, 2, 3 would be a needless write.
    execute(*db, "UPDATE setlist_items SET sort_order = CASE uuid WHEN 'i-1' THEN 0 WHEN 'i-2' THEN 1 WHEN 'i-3' THEN 1 "
                 "ELSE 5 END");
    auto target = library({"i-1", "i-2", "i-3", "i-4"}, {"i-1", "i-2", "i-3", "i-4"}).build();
    ApplyReport report;
    auto writes = writesOf(target, read(), &report);
    // The search for "setlist" matches setlists as well as setlist_items, so touching the
    // setlist's time would fail here too.
    for (const auto& sql : writes) EXPECT_EQ(sql.find("setlist"), std::string::npos) << sql;
    EXPECT_EQ(order(), "i-1:0 i-2:1 i-3:1 i-4:5 ");
}

struct ItemOrderCase {
    const char* name;
    std::vector<std::string> list;
    std::string expected;
};

class ItemOrderTest : public SetlistItemsWriterTest, public ::testing::WithParamInterface<ItemOrderCase> {};

TEST_P(ItemOrderTest, TheItemsListOrdersTheSetlistsItems) {
    TargetBuilder t = library(GetParam().list);
    // A second setlist gives j-1 a real home, so the case that lists it under l-1 shows that a
    // foreign item is ignored there and not moved.
    t.setlist("l-2", "Other", {"j-1"}).item("j-1", "l-2", "v-1");
    apply(t.build());
    std::string out;
    for (const auto& row : rows(*db, "SELECT i.uuid, i.sort_order FROM setlist_items i JOIN setlists l ON l.id = "
                                     "i.setlist_id WHERE l.uuid = 'l-1' ORDER BY i.sort_order")) {
        out += row.readText("uuid") + " ";
    }
    EXPECT_EQ(out, GetParam().expected);
}

// Items missing from the list follow the listed ones in uuid order, so {"i-3"} gives i-3, i-1,
// i-2. Listed uuids that are not items of l-1 are skipped, and a uuid listed twice counts at its
// first place.
INSTANTIATE_TEST_SUITE_P(Cases, ItemOrderTest,
                         ::testing::Values(ItemOrderCase{"AsListed", {"i-2", "i-3", "i-1"}, "i-2 i-3 i-1 "},
                                           ItemOrderCase{"OmittedGoLastByUuid", {"i-3"}, "i-3 i-1 i-2 "},
                                           ItemOrderCase{"OtherSetlistsAndAbsentIgnored",
                                                         {"j-1", "i-9", "i-2", "i-1", "i-3"},
                                                         "i-2 i-1 i-3 "},
                                           ItemOrderCase{"FirstPlaceCounts", {"i-3", "i-1", "i-3", "i-2"}, "i-3 i-1 i-2 "}),
                         [](const auto& info) { return std::string(info.param.name); });

// The font, chord, instrument, fit and scroll columns belong to the device: they are set by hand
// and must survive a write that changes other columns of the same row.
TEST_F(SetlistItemsWriterTest, ItemValuesAndTheDevicesOverrides) {
    TargetBuilder t = library({"i-1", "p-1"}, {"i-1"});
    t.item("p-1", "l-1", nullptr, {{"kind", "pause"}, {"durationSec", 90.0}, {"label", "Break"}});
    apply(t.build());
    EXPECT_EQ(text("SELECT kind FROM setlist_items WHERE uuid = 'i-1'"), "song");
    // In SQLite, joining NULL with || gives NULL, so coalesce is needed to show that the pause has
    // no score. The 90.0 from the target reads back as 90.
    EXPECT_EQ(text("SELECT coalesce(score_id, '-') || kind || duration_sec || label FROM setlist_items WHERE uuid = 'p-1'"),
              "-pause90Break");
    execute(*db, "UPDATE setlist_items SET font_size = 30, show_chords = 0, show_chord_diagrams = 1, "
                 "instrument_mode = 'ukulele', fit_to_screen = 1, autoscroll_speed = 1.5 WHERE uuid = 'i-1'");
    TargetBuilder next = library({"i-1", "p-1"}, {});
    next.item("i-1", "l-1", "v-1", {{"transposition", 2}, {"notes", "faster"}});
    // The duration is now the integer 90 where it was 90.0; the two must compare equal, or changed
    // would be 2 and not 1.
    next.item("p-1", "l-1", nullptr, {{"kind", "pause"}, {"durationSec", 90}, {"label", "Break"}});
    auto report = apply(next.build());
    EXPECT_EQ(report.changed, 1);
    // Read in order: transposition 2, notes "faster", font size 30.0, then 0 and 1 for the two
    // chord flags, "ukulele", 1 for fit to screen, and speed 1.5.
    EXPECT_EQ(text("SELECT transposition || notes || font_size || show_chords || show_chord_diagrams || instrument_mode || "
                   "fit_to_screen || autoscroll_speed FROM setlist_items WHERE uuid = 'i-1'"),
              "2faster30.001ukulele11.5");
}

TEST_F(SetlistItemsWriterTest, AnItemThatGoesIsDeletedUnlessItsVersionIsOutsideTheWrite) {
    TargetBuilder t = library({"i-1", "i-2"}, {"i-1", "i-2"});
    // k-1 is not in the order list, so it goes last with sort order 2, behind i-1 at 0 and i-2 at
    // 1.
    t.textVersion("v-2", "s-1", blobs.addText("y")).item("k-1", "l-1", "v-2");
    apply(t.build());
    // v-2 leaves the write (soft-deleted here); its item k-1 stays untouched.
    execute(*db, "UPDATE setlists SET updated_at = '2020-01-01T00:00:00.000Z'");
    auto report = apply(library({"i-1"}, {"i-1"}).build());
    EXPECT_EQ(report.removed, 2);  // the version v-2 and the item i-2
    // k-1 keeps its 2: the gap left by i-2 is not closed, as the remaining order is already right.
    // The setlist is still touched, because an item went.
    EXPECT_EQ(order(), "i-1:0 k-1:2 ");
    EXPECT_EQ(text("SELECT updated_at FROM setlists"), writeTimeText);
}

}  // namespace
}  // namespace bramet::test
