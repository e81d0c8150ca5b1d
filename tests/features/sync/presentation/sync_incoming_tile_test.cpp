// The texts of the incoming files: groups by holding device (named ones
// first, then a device without a name, then none, each in the order of its
// first file), their labels and the count in the three languages, and the
// names of the sheet's lines.

#include "features/sync/presentation/sync_incoming_tile.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Builds pending items by hand and checks what the sync texts make of them: the groups, the
// summary, the count and the names of the sheet's lines. No window, engine or provider takes part;
// each test passes plain values and compares the result. The uuid also goes into the label and the
// hash, while node and device name decide the group: with a name it is that device's, with a node
// alone a gone device's, with neither another device's.
PendingItem incomingItem(const std::string& uuid, std::optional<std::string> node, std::optional<std::string> name) {
    return PendingItem{.wait = PendingWait("version", uuid, "content", "sha256:" + uuid, "2026-06-10T11:00:00Z"),
                       .label = "Versione di «" + uuid + "»",
                       .node = std::move(node),
                       .deviceName = std::move(name)};
}

std::vector<std::string> uuidsOf(const SyncPendingGroup& group) {
    std::vector<std::string> uuids;
    for (const auto& item : group.items) uuids.push_back(item.wait.uuid());
    return uuids;
}

TEST(SyncIncomingTest, GroupsGoNamedFirstThenGoneThenOtherInFirstSeenOrder) {
    // The input is out of group order: "a", with no node, comes first and must end last, and "b",
    // from a nameless device, comes before the named ones it must follow. Tablet goes before
    // Laptop because its first file "c" precedes "d"; sorting by name would turn them round.
    const std::vector<PendingItem> pending = {
        incomingItem("a", std::nullopt, std::nullopt), incomingItem("b", "d-old", std::nullopt),
        incomingItem("c", "d-tab", "Tablet"),         incomingItem("d", "d-lap", "Laptop"),
        incomingItem("e", "d-tab", "Tablet"),         incomingItem("f", "d-older", std::nullopt),
    };
    const auto groups = syncPendingGroupsOf(pending);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].deviceName, "Tablet");
    EXPECT_EQ(uuidsOf(groups[0]), (std::vector<std::string>{"c", "e"}));
    EXPECT_EQ(groups[1].deviceName, "Laptop");
    EXPECT_FALSE(groups[2].deviceName);
    EXPECT_TRUE(groups[2].gone);
    EXPECT_EQ(uuidsOf(groups[2]), (std::vector<std::string>{"b", "f"})) << "every nameless device is one group";
    // Neither of the last two groups has a device name, so only this flag tells them apart.
    EXPECT_FALSE(groups[3].gone);
    EXPECT_EQ(uuidsOf(groups[3]), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(syncPendingGroupsOf({}).empty());
}

TEST(SyncIncomingTest, LabelsAndCountsInTheThreeLanguages) {
    // Two files, one and one give the summary a part for each kind of group.
    const std::vector<PendingItem> pending = {incomingItem("a", "d-lap", "Laptop"), incomingItem("b", "d-lap", "Laptop"),
                                              incomingItem("c", "d-old", std::nullopt),
                                              incomingItem("d", std::nullopt, std::nullopt)};
    const struct {
        const char* language;
        const char* summary;
        const char* one;
        const char* four;
    } cases[] = {
        {"en", "2 from «Laptop», 1 from a device that's no longer connected, 1 from another device", "1 file incoming",
         "4 files incoming"},
        {"es", "2 de «Laptop», 1 de un dispositivo que ya no está conectado, 1 de otro dispositivo",
         "1 archivo en camino", "4 archivos en camino"},
        {"it", "2 da «Laptop», 1 da un dispositivo non più collegato, 1 da un altro dispositivo", "1 file in arrivo",
         "4 file in arrivo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(syncIncomingSummary(pending, c.language), c.summary);
        EXPECT_EQ(syncIncomingCountText(1, c.language), c.one);
        EXPECT_EQ(syncIncomingCountText(4, c.language), c.four);
    }
    // Zero takes the plural in English, so the singular is a matter of exactly one, not of "fewer
    // than two".
    EXPECT_EQ(syncIncomingCountText(0, "en"), "0 files incoming");
    EXPECT_EQ(syncIncomingSummary(pending, "fr"), cases[0].summary) << "English for any other language";
}

TEST(SyncIncomingTest, EachLineIsNamedByItsWait) {
    PendingItem cover{.wait = PendingWait("setlist", "s-1", "cover", "sha256:x", "2026-06-10T11:00:00Z"),
                      .label = "Copertina della scaletta «Sabato»"};
    // The key joins the first three arguments of the wait with slashes; hash and time stay out of
    // it.
    EXPECT_EQ(syncPendingItemKey(cover), "sync-pending-setlist/s-1/cover");
    EXPECT_EQ(syncPendingItemKey(incomingItem("v9", std::nullopt, std::nullopt)), "sync-pending-version/v9/content");
}

}  // namespace
}  // namespace bramet
