/*
 * Pins down how setlist values are copied, compared, printed and serialised, and which of them a
 * filter lets through. The copy tests rest on a patch whose fields have three states: left out,
 * given a value, or given none. The filter test builds its input with the same copying, so a
 * broken copy would show up there too. Nothing here touches a database or a window.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "features/setlists/domain/setlist.hpp"
#include "features/setlists/domain/setlist_filter.hpp"

namespace bramet {
namespace {

// 1,700,000,000 seconds after the Unix epoch is 2023-11-14T22:13:20 UTC. The expected texts below
// spell that moment out, so the constant and those texts must change together.
const DateTime kCreated = DateTime::utc(DateTime::Microseconds(std::chrono::seconds(1'700'000'000)));

Setlist gig() {
    return Setlist{.uuid = "s1", .name = "Gig", .description = "Friday", .tags = {"Jazz"}, .createdAt = kCreated,
                   .updatedAt = kCreated};
}

TEST(SetlistTest, CopyWithTellsOmittedFromExplicitNone) {
    const Setlist s = gig();
    EXPECT_EQ(s.copyWith({}).description, std::optional<std::string>("Friday"));
    // The description is optional, so an explicit none clears it, while the empty patch above
    // leaves "Friday" in place.
    EXPECT_EQ(s.copyWith({.description = std::nullopt}).description, std::nullopt);
    EXPECT_EQ(s.copyWith({.name = std::nullopt}).name, "Gig") << "a required field given none keeps its value";
    EXPECT_EQ(s.copyWith({.tags = std::vector<std::string>{}}).tags, std::vector<std::string>{});
    EXPECT_EQ(s.copyWith({}), s);
}

TEST(SetlistTest, EntriesDifferingOnlyInTheirJoinedVersionAreUnequal) {
    // Both copies below share scoreUuid "v", so only the joined title, "A" or "B", can make them
    // unequal.
    const SetlistItem item{.uuid = "i", .setlistUuid = "s1", .scoreUuid = "v", .kind = SetlistItemKind::song};
    const Score a(Score::Fields{.uuid = "v", .title = "A"});
    const Score b(Score::Fields{.uuid = "v", .title = "B"});
    EXPECT_NE(item.copyWith({.score = a}), item.copyWith({.score = b}));
    EXPECT_EQ(item.copyWith({.score = a}), item.copyWith({.score = Score(Score::Fields{.uuid = "v", .title = "A"})}));
    EXPECT_EQ(item.copyWith({.score = a}).copyWith({.label = "x"}).score, a) << "a copy keeps its joined version";
    EXPECT_EQ(item.copyWith({.score = a}).copyWith({.score = std::nullopt}).score, std::nullopt);
}

TEST(SetlistTest, StoredKindsReadTolerantly) {
    // Matching is case-sensitive: "pause" is a break, but "Pause" is unknown and reads as a note.
    // An empty text reads as a song instead.
    const std::vector<std::pair<std::string, SetlistItemKind>> cases = {
        {"", SetlistItemKind::song}, {"song", SetlistItemKind::song}, {"pause", SetlistItemKind::pause},
        {"note", SetlistItemKind::note}, {"Pause", SetlistItemKind::note}};
    for (const auto& [stored, kind] : cases) EXPECT_EQ(setlistItemKindFromStorage(stored), kind) << stored;
}

TEST(SetlistTest, TextAndJsonForms) {
    const SetlistTag tag{.uuid = "t", .name = "Jazz", .sortOrder = 2, .createdAt = kCreated};
    EXPECT_EQ(tag.toString(),
              "SetlistTag(uuid: t, name: Jazz, sortOrder: 2, iconName: folder, createdAt: 2023-11-14T22:13:20.000Z)");
    // Local times are written in UTC.
    const auto json = gig().copyWith({.date = DateTime::local(kCreated.instant())}).toJson();
    EXPECT_EQ(json["date"], "2023-11-14T22:13:20.000Z");
    EXPECT_EQ(json["tags"], nlohmann::json::array({"Jazz"}));
    EXPECT_TRUE(json["venue"].is_null());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix check; fields printed after the venue are left open.
    EXPECT_EQ(gig().toString().rfind("Setlist(uuid: s1, name: Gig, description: Friday, date: null, venue: null,", 0), 0u);
    const SetlistItem item{.uuid = "i", .setlistUuid = "s1", .kind = SetlistItemKind::pause};
    EXPECT_NE(item.toString().find("kind: SetlistItemKind.pause"), std::string::npos);
}

TEST(SetlistFilterTest, ArchivedAndFolderSlices) {
    const Setlist plain = gig().copyWith({.uuid = "a", .tags = std::vector<std::string>{}});
    const Setlist inArchived = gig().copyWith({.uuid = "b", .tags = std::vector<std::string>{"archived"}});
    // Archived and tagged "Jazz" at once, so the empty result for that folder shows that folder
    // slices leave archived setlists out.
    const Setlist archived = gig().copyWith({.uuid = "c", .isArchived = true, .tags = std::vector<std::string>{"Jazz"}});
    const std::vector<Setlist> all{plain, inArchived, archived};
    auto uuids = [](const std::vector<Setlist>& list) {
        std::vector<std::string> out;
        for (const auto& s : list) out.push_back(s.uuid);
        return out;
    };
    EXPECT_EQ(uuids(filterSetlists(all, SetlistFilter::all())), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(uuids(filterSetlists(all, SetlistFilter::archived())), (std::vector<std::string>{"c"}));
    // A folder named "archived" is a folder.
    EXPECT_EQ(uuids(filterSetlists(all, SetlistFilter::inFolder("archived"))), (std::vector<std::string>{"b"}));
    EXPECT_EQ(uuids(filterSetlists(all, SetlistFilter::inFolder("Jazz"))), (std::vector<std::string>{}));
}

}  // namespace
}  // namespace bramet
