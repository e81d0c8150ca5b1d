/*
 * Checks how setlists are grouped into folders: the model of the filter bar, the order after a
 * move, the test for a taken name and the counts per folder. Setlists refer to folders by name,
 * while a folder also has an id of its own. The builders derive both from one string, so each
 * expected value can be read off the test's input.
 */
#include <gtest/gtest.h>

#include "features/setlists/domain/setlist_folders.hpp"

namespace bramet {
namespace {

// The tags hold folder names, not folder ids, which is what ties a setlist to folder() below.
Setlist setlist(const std::string& uuid, std::vector<std::string> tags, bool archived = false) {
    return Setlist{.uuid = uuid, .name = uuid, .isArchived = archived, .tags = std::move(tags)};
}

// The id is predictable, "t-Jazz" for "Jazz", so a test can exclude a folder by id without looking
// it up.
SetlistTag folder(const std::string& name, int order) {
    return SetlistTag{.uuid = "t-" + name, .name = name, .sortOrder = order};
}

std::vector<std::pair<std::string, int>> chips(const FolderBarModel& m) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& c : m.folders) out.emplace_back(c.folder.name, c.count);
    return out;
}

TEST(SetlistFoldersTest, TheFolderBarCountsAndShowsWhatTheCurrentCollectionHolds) {
    const std::vector<SetlistTag> folders = {folder("Weddings", 0), folder("Old", 1), folder("Elsewhere", 2),
                                             folder("Jazz", 3)};
    const std::vector<Setlist> current = {setlist("a", {"Weddings", "Jazz"}), setlist("b", {"Weddings"}),
                                          setlist("c", {"Old"}, true), setlist("d", {}, true)};
    struct Case {
        const char* what;
        SetlistFilter filter;
        bool loaded;
        FolderBarModel expected;
    };
    // Setlists a and b are active, c and d archived, hence 2 and 2. Weddings is on a and b, Jazz
    // on a alone, and Old on the archived c alone. Elsewhere, folders[2], is on none of them and
    // gets no chip.
    const FolderBarModel base{.allCount = 2,
                              .archivedCount = 2,
                              .allSelected = true,
                              .showArchived = true,
                              .folders = {{folders[0], 2}, {folders[1], 0}, {folders[3], 1}}};
    // Each case edits its own copy of base, so it states just what differs from the unfiltered
    // bar.
    auto with = [&](auto change) {
        FolderBarModel m = base;
        change(m);
        return m;
    };
    const std::vector<Case> cases = {
        // "Old" holds only an archived setlist: its chip shows 0. "Elsewhere"
        // holds setlists of another collection only: no chip.
        {"all", SetlistFilter::all(), true, base},
        {"the archived filter", SetlistFilter::archived(), true, with([](FolderBarModel& m) {
             m.allSelected = false;
             m.archivedSelected = true;
         })},
        {"filtered by a folder of another collection", SetlistFilter::inFolder("Elsewhere"), true,
         with([&](FolderBarModel& m) {
             m.allSelected = false;
             // The active filter must stay visible, so its chip appears even with nothing to
             // count. It goes in at 2, between Old and Jazz, which keeps the folders' own order.
             m.folders.insert(m.folders.begin() + 2, FolderChip{folders[2], 0, true});
         })},
        {"filtered by a shown folder", SetlistFilter::inFolder("Jazz"), true, with([](FolderBarModel& m) {
             m.allSelected = false;
             // Index 2 is Jazz here, though Jazz is folders[3] in the input, because Elsewhere has
             // no chip.
             m.folders[2].selected = true;
         })},
        {"still loading: counts read 0, the last list's chips stay", SetlistFilter::all(), false,
         with([](FolderBarModel& m) {
             m.allCount = m.archivedCount = 0;
             m.showArchived = false;
             for (auto& c : m.folders) c.count = 0;
         })},
    };
    for (const auto& c : cases) {
        // A null second argument means the list is still loading. The third is the last known
        // list, and it alone then decides which chips remain.
        EXPECT_EQ(folderBarModel(c.filter, c.loaded ? &current : nullptr, current, folders), c.expected) << c.what;
    }
}

TEST(SetlistFoldersTest, TheArchivedChipStaysWhileItIsTheFilterAndItsCountDropsToZero) {
    // One active setlist and no archived one, so the filter is the only thing that can keep the
    // archived chip.
    const std::vector<Setlist> none = {setlist("a", {})};
    EXPECT_FALSE(folderBarModel(SetlistFilter::all(), &none, none, {}).showArchived);
    const auto filtered = folderBarModel(SetlistFilter::archived(), &none, none, {});
    EXPECT_TRUE(filtered.showArchived);
    EXPECT_EQ(filtered.archivedCount, 0);
}

TEST(SetlistFoldersTest, AFolderNamedArchivedIsAFolderLikeAnyOther) {
    const std::vector<SetlistTag> folders = {folder("archived", 0)};
    const std::vector<Setlist> current = {setlist("a", {"archived"})};
    // The folder filter and the archived filter must stay distinct kinds. If they were told apart
    // by name, this folder would select the archived chip.
    const auto m = folderBarModel(SetlistFilter::inFolder("archived"), &current, current, folders);
    EXPECT_FALSE(m.archivedSelected);
    EXPECT_FALSE(m.showArchived);
    // Has to be an ASSERT, since the next line indexes folders[0].
    ASSERT_EQ(chips(m), (std::vector<std::pair<std::string, int>>{{"archived", 1}}));
    EXPECT_TRUE(m.folders[0].selected);
}

TEST(SetlistFoldersTest, MovingAFolder) {
    std::vector<SetlistTag> five;
    for (const char* name : {"A", "B", "C", "D", "E"}) five.push_back(folder(name, static_cast<int>(five.size())));
    struct Case {
        std::size_t from, to;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {2, 0, {"C", "A", "B", "D", "E"}},  // the third to the top
        {0, 4, {"B", "C", "D", "E", "A"}},
        {3, 3, {"A", "B", "C", "D", "E"}},
        {7, 0, {"A", "B", "C", "D", "E"}},
        {0, 9, {"A", "B", "C", "D", "E"}},
    };
    // The target is the position in the finished list, so 0->4 puts A last. An index outside the
    // five folders, as in 7->0 or 0->9, leaves the order alone.
    for (const auto& c : cases) EXPECT_EQ(reorderedFolderNames(five, c.from, c.to), c.expected) << c.from << "->" << c.to;
}

TEST(SetlistFoldersTest, ANameIsTakenOnlyByAnotherFolderWithExactlyThatName) {
    const std::vector<SetlistTag> folders = {folder("Jazz", 0), folder("Rock", 1)};
    EXPECT_TRUE(folderNamed(folders, "Rock"));
    // The third argument is the id of the folder being renamed. Excluding Jazz still finds Rock,
    // while excluding Rock itself frees the name.
    EXPECT_TRUE(folderNamed(folders, "Rock", std::string("t-Jazz")));
    EXPECT_FALSE(folderNamed(folders, "Rock", std::string("t-Rock"))) << "its own name";
    EXPECT_FALSE(folderNamed(folders, "rock"));
    EXPECT_FALSE(folderNamed(folders, "Rock "));
}

TEST(SetlistFoldersTest, PerFolderCountsSkipArchivedSetlists) {
    // F is on three setlists, but c is archived, so it counts 2.
    const auto counts = activeSetlistsPerFolder({setlist("a", {"F", "G"}), setlist("b", {"F"}), setlist("c", {"F"}, true)});
    EXPECT_EQ(counts, (std::map<std::string, int>{{"F", 2}, {"G", 1}}));
}

}  // namespace
}  // namespace bramet
