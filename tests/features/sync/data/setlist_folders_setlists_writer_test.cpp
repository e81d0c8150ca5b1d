// Setlist folders and setlists as the snapshot write stores them: unique
// final names reached alike on every device, renames that never break the
// unique index, setlists that go taking their items and links along.

#include <gtest/gtest.h>

#include "features/sync/data/setlist_folders_setlists_writer.hpp"
#include "features/sync/data/snapshot_write.hpp"
#include "snapshot_writer_test_support.hpp"

namespace bramet::test {
namespace {

class SetlistFoldersSetlistsWriterTest : public SnapshotWriterFixture {
protected:
    // Lists the folders not marked deleted as "uuid=name;" in uuid order, so one string comparison
    // checks both which folders live and what they are called.
    std::string folderNames() {
        std::string out;
        for (const auto& row : rows(*db, "SELECT uuid, name FROM setlist_tags WHERE deleted_at IS NULL ORDER BY uuid")) {
            out += row.readText("uuid") + "=" + row.readText("name") + ";";
        }
        return out;
    }
};

// The folders stand in the order they are given to the target, while expected is in uuid order, as
// folderNames() prints it.
struct FolderNamesCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> folders;  // uuid, name
    std::string expected;
};

class FolderNamesTest : public SetlistFoldersSetlistsWriterTest,
                        public ::testing::WithParamInterface<FolderNamesCase> {};

TEST_P(FolderNamesTest, EveryFolderGetsAUniqueNameDecidedByTheTarget) {
    TargetBuilder t;
    for (const auto& [uuid, name] : GetParam().folders) t.folder(uuid, name);
    apply(t.build());
    EXPECT_EQ(folderNames(), GetParam().expected);
    // A second device given the same target in another order reaches the same names.
    LibraryFile other;
    auto otherDb = other.openMain();
    TargetBuilder reversed;
    for (auto it = GetParam().folders.rbegin(); it != GetParam().folders.rend(); ++it) reversed.folder(it->first, it->second);
    // Built by hand because apply() writes to the fixture's own database; the blob sources and the
    // clock are the same, so only the order of the folders differs.
    LibrarySnapshotWriter w(*otherDb, sources(), {.clock = [this] { return writeTime; }});
    otherDb->run([&](DatabaseSession& s) { return w.applyIn(s, reversed.build(), "h", std::nullopt, nullptr); }).get();
    std::string names;
    for (const auto& row : rows(*otherDb, "SELECT uuid, name FROM setlist_tags ORDER BY uuid")) {
        names += row.readText("uuid") + "=" + row.readText("name") + ";";
    }
    EXPECT_EQ(names, GetParam().expected);
}

// The lowest uuid keeps a shared name: f-a stays "Live" although f-b is listed first. A suffix
// skips names other folders bring themselves, so with f-3 holding "Rock 2" the second "Rock"
// becomes "Rock 3". The NUL strings need their explicit length, as a plain literal would end at
// the NUL. An empty name is allowed, and its duplicate becomes a space and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderNamesTest,
    ::testing::Values(FolderNamesCase{"TwoLive", {{"f-b", "Live"}, {"f-a", "Live"}}, "f-a=Live;f-b=Live 2;"},
                      FolderNamesCase{"RockRockRock2",
                                      {{"f-1", "Rock"}, {"f-2", "Rock"}, {"f-3", "Rock 2"}},
                                      "f-1=Rock;f-2=Rock 3;f-3=Rock 2;"},
                      FolderNamesCase{"NulRemoved",
                                      {{"f-1", std::string("Li\0ve", 5)}, {"f-2", std::string("\0f-1", 4)}},
                                      "f-1=Live;f-2=f-1;"},
                      FolderNamesCase{"EmptyNames", {{"f-1", ""}, {"f-2", ""}}, "f-1=;f-2= 2;"}),
    [](const auto& info) { return std::string(info.param.name); });

// While f-2 still holds "Studio", giving that name to f-1 would break the unique index, so the
// swap cannot be two plain renames in a row. Both renames are counted, and the unchanged f-3 is
// not.
TEST_F(SetlistFoldersSetlistsWriterTest, TwoFoldersSwapNamesWithoutBreakingTheIndex) {
    TargetBuilder t;
    t.folder("f-1", "Live").folder("f-2", "Studio").folder("f-3", "Rehearsal");
    apply(t.build());
    TargetBuilder next;
    next.folder("f-1", "Studio").folder("f-2", "Live").folder("f-3", "Rehearsal");
    auto report = apply(next.build());
    EXPECT_EQ(report.toString(), "ApplyReport(+0 ~2 -0)");
    EXPECT_EQ(folderNames(), "f-1=Studio;f-2=Live;f-3=Rehearsal;");
}

// f-2 gets "Live" without a suffix, which shows that a folder on its way out no longer claims its
// name. The link of the remaining setlist goes too, but the report counts only the folder as
// removed.
TEST_F(SetlistFoldersSetlistsWriterTest, AFolderThatGoesFreesItsNameAndTakesItsLinks) {
    TargetBuilder t;
    t.setlist("l-1", "Sunday").folder("f-1", "Live").folderLink("l-1", "f-1");
    apply(t.build());
    TargetBuilder next;
    // A null iconName is stored as "folder", as checked below.
    next.setlist("l-1", "Sunday").folder("f-2", "Live", {{"iconName", nullptr}});
    auto report = apply(next.build());
    EXPECT_EQ(report.toString(), "ApplyReport(+1 ~0 -1)");
    EXPECT_EQ(folderNames(), "f-2=Live;");
    EXPECT_EQ(text("SELECT icon_name FROM setlist_tags WHERE uuid = 'f-2'"), "folder");
    EXPECT_EQ(number("SELECT COUNT(*) FROM setlist_tag_links"), 0);
}

// The target still says "Live" for f-b while the library holds "Live 2", so the comparison finds a
// difference each time and counts one change. The result is stable all the same: f-b does not move
// on to "Live 3".
TEST_F(SetlistFoldersSetlistsWriterTest, ASuffixedFolderIsWrittenAgainOnEveryWriteOfTheSameTarget) {
    TargetBuilder t;
    t.folder("f-a", "Live").folder("f-b", "Live");
    apply(t.build());
    auto report = apply(t.build());
    EXPECT_EQ(report.toString(), "ApplyReport(+0 ~1 -0)");
    EXPECT_EQ(folderNames(), "f-a=Live;f-b=Live 2;");
}

// The setlist row stays and gets the write time as deleted_at and updated_at, while its items and
// links are really deleted. The report counts the setlist alone.
TEST_F(SetlistFoldersSetlistsWriterTest, ASetlistThatGoesTakesItsItemsAndLinks) {
    TargetBuilder t;
    t.song("s-1", "A").textVersion("v-1", "s-1", blobs.addText("x"));
    t.setlist("l-1", "Sunday", {"i-1"}).item("i-1", "l-1", "v-1").folder("f-1", "Live").folderLink("l-1", "f-1");
    apply(t.build());
    TargetBuilder next;
    // The hash of the same text stands in for adding the blob again, and the version counts as
    // unchanged.
    next.song("s-1", "A").textVersion("v-1", "s-1", hashOfText("x")).folder("f-1", "Live");
    auto report = apply(next.build());
    EXPECT_EQ(report.toString(), "ApplyReport(+0 ~0 -1)");
    EXPECT_EQ(number("SELECT COUNT(*) FROM setlist_items"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM setlist_tag_links"), 0);
    EXPECT_EQ(text("SELECT deleted_at FROM setlists"), writeTimeText);
    EXPECT_EQ(text("SELECT updated_at FROM setlists"), writeTimeText);
}

TEST_F(SetlistFoldersSetlistsWriterTest, ASetlistWithoutCollectionLandsInCollectionOneAndAnItemOrderIsNoSetlistChange) {
    TargetBuilder t;
    t.song("s-1", "A").textVersion("v-1", "s-1", blobs.addText("x"));
    t.setlist("l-1", "Sunday", {"i-1", "i-2"}, {{"collection", nullptr}, {"date", "2025-05-04T00:00:00.000Z"}});
    t.item("i-1", "l-1", "v-1").item("i-2", "l-1", "v-1");
    apply(t.build());
    EXPECT_EQ(text("SELECT collection_id FROM setlists"), "1");
    // An old time is set so that the last check can tell whether the write touched the setlist.
    execute(*db, "UPDATE setlists SET updated_at = '2020-01-01T00:00:00.000Z'");
    auto cur = read();
    TargetBuilder next;
    next.song("s-1", "A").textVersion("v-1", "s-1", hashOfText("x"));
    // Two differences from the first target: the items are swapped, and the collection is named
    // where it was null. Since null was stored as collection 1, naming the default collection is
    // no change either, and the report stays at zero.
    next.setlist("l-1", "Sunday", {"i-2", "i-1"}, {{"collection", kWriterDefaultCollection}, {"date", "2025-05-04T00:00:00.000Z"}});
    next.item("i-1", "l-1", "v-1").item("i-2", "l-1", "v-1");
    ApplyReport report;
    auto writes = writesOf(next.build(), cur, &report);
    EXPECT_EQ(report.toString(), "ApplyReport(+0 ~0 -0)");
    // The items step renumbers and touches the setlist; no setlist column is written.
    for (const auto& sql : writes) {
        // An UPDATE of the setlist is expected for its updated_at; finding "name" in it would mean
        // that the setlist's own values were written as well.
        if (sql.find("UPDATE \"setlists\"") != std::string::npos) {
            EXPECT_EQ(sql.find("name"), std::string::npos) << sql;
        }
    }
    EXPECT_EQ(text("SELECT updated_at FROM setlists"), writeTimeText);
}

}  // namespace
}  // namespace bramet::test
