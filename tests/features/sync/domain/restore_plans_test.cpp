// Partial returns to a sync version: which songs are offered and marked, and
// the target view of a choice.

#include <gtest/gtest.h>

#include "features/sync/domain/restore_plans.hpp"
#include "sync_plans_test_support.hpp"

namespace bramet {
namespace {

// A library of two songs: s1 with a version, a tag link and a media link;
// s2 with a version.
TestLibrary baseLibrary() {
    // A fresh library is built on each call, so a case can chain extra rows or removals onto it
    // without touching another case. Song s2 has no collection, artist or links, which makes it
    // the bystander: tests choose or compare s1 and expect s2 to stay as it is now.
    return TestLibrary()
        .collection("c1", JsonValue("Gigs"))
        .tag("t1", JsonValue("Rock"))
        .song("s1", JsonValue("Bella"), JsonValue("c1"), JsonValue("Artist"))
        .score("v1", "s1", "k1")
        .songTag("st1", "s1", "t1")
        .mediaLink("m1", "s1", "https://example.org/a")
        .song("s2", JsonValue("Ciao"))
        .score("v2", "s2", "k2");
}

// Scans in order and returns the first match. A missing uuid is recorded as a non-fatal failure
// and an empty choice is returned, so the calling test runs on and its later expectations compare
// against default values.
RestoreSongChoice choiceOf(const std::vector<RestoreSongChoice>& choices, const std::string& uuid) {
    for (const auto& c : choices) {
        if (c.uuid == uuid) return c;
    }
    ADD_FAILURE() << "no choice for " << uuid;
    return {};
}

// A song is marked as differing only for what a return would alter. Extra links made since count,
// because choosing the song removes them; an extra version made since does not, because a partial
// return keeps it.
TEST(RestorePlansTest, MarksSongsMissingOrDifferingNow) {
    struct Case {
        const char* name;
        TestLibrary now;
        bool missingNow;
        bool differs;
    };
    // Versions are compared by uuid: v9 is unknown to the sync version and is ignored, while v1
    // with content k1b, or now under s2, marks s1 as differing. A deleted song counts both as
    // missing and as differing.
    const std::vector<Case> cases = {
        {"equal rows", baseLibrary(), false, false},
        {"an extra media link now", baseLibrary().mediaLink("m2", "s1", "https://example.org/b"), false, true},
        {"an extra tag link now", baseLibrary().tag("t2", JsonValue("Pop")).songTag("st2", "s1", "t2"), false, true},
        {"an extra version now", baseLibrary().score("v9", "s1", "k9"), false, false},
        {"a version changed since", baseLibrary().remove("score", "v1").score("v1", "s1", "k1b"), false, true},
        {"a version moved to another song", baseLibrary().remove("score", "v1").score("v1", "s2", "k1"), false, true},
        {"a media link deleted since", baseLibrary().remove("media_link", "m1"), false, true},
        {"the song deleted since", baseLibrary().remove("song", "s1"), true, true},
    };
    const LibrarySnapshot version = baseLibrary();
    for (const Case& c : cases) {
        // The current library comes first and the sync version second. Songs are listed from the
        // version, which is why s1 is still offered after its deletion.
        const RestoreSongChoice choice = choiceOf(songChoices(c.now, version), "s1");
        EXPECT_EQ(choice.missingNow, c.missingNow) << c.name;
        EXPECT_EQ(choice.differs, c.differs) << c.name;
        // The single-song check must agree with the mark in the list, or a song could be offered
        // as changed by one and unchanged by the other.
        EXPECT_EQ(songDiffers(c.now, version, "s1"), c.differs) << c.name;
    }
}

TEST(RestorePlansTest, ChoicesSortByLowerCaseTitleThenUuid) {
    // "A" and "a" are equal in lower case, so u1 goes before u2 by uuid. The missing title of u9
    // and the numeric title of u4 both sort as empty, which places u4 before u9; read as the text
    // "12", u4 would come after u9.
    const LibrarySnapshot version = TestLibrary()
                                        .song("u3", JsonValue("b"))
                                        .song("u2", JsonValue("a"))
                                        .song("u1", JsonValue("A"), JsonValue(), JsonValue(""))
                                        .add("song", "u9", {{"artist", JsonValue("Someone")}})
                                        .song("u4", JsonValue(12));
    // Against an empty current library the version's songs are still listed, here as both missing
    // and differing.
    const auto choices = songChoices(LibrarySnapshot(), version);
    std::vector<std::string> order;
    for (const auto& c : choices) order.push_back(c.uuid);
    EXPECT_EQ(order, (std::vector<std::string>{"u4", "u9", "u1", "u2", "u3"}));
    EXPECT_EQ(choiceOf(choices, "u9").title, "");
    EXPECT_EQ(choiceOf(choices, "u9").artist, "Someone");
    EXPECT_EQ(choiceOf(choices, "u1").title, "A");
    // An artist stored as empty text is reported as no artist at all.
    EXPECT_EQ(choiceOf(choices, "u1").artist, std::nullopt);
    EXPECT_TRUE(choiceOf(choices, "u1").missingNow);
    EXPECT_TRUE(choiceOf(choices, "u1").differs);
}

TEST(RestorePlansTest, RowsOfASongAreItsSongVersionsAndLinks) {
    // The added link st9 joins s2 to the same tag t1, so it shows that links are picked by their
    // song and not by their tag. The collection and the tag that s1 refers to are not among its
    // rows.
    const PlainRowMap rows = rowsOfSong(baseLibrary().songTag("st9", "s2", "t1"), "s1");
    std::vector<RowId> ids;
    for (const auto& [id, row] : rows) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<RowId>{RowId("song", "s1"), RowId("score", "v1"), RowId("song_tag", "st1"),
                                       RowId("media_link", "m1")}));
    EXPECT_TRUE(rowsOfSong(baseLibrary(), "nope").empty());
}

TEST(RestorePlansTest, PartialTargetsBringBackTheChosenSongsAsTheyWere) {
    struct Case {
        const char* name;
        TestLibrary now;
        std::vector<std::string> chosen;
        TestLibrary expected;
        // The sync version defaults to the base library, so a case names one only when it needs
        // another. Here just the case of the collection found in neither view does.
        TestLibrary version = baseLibrary();
    };
    // The chosen song's own row, its links and the versions known to the sync version return as
    // they were, while v9 made since stays. Collections and tags are only added when absent now: a
    // renamed t1 keeps its new name. Uuids the version lacks, such as s3 and zz, are ignored and
    // leave the current rows alone.
    const std::vector<Case> cases = {
        {"nothing chosen", baseLibrary().song("s3", JsonValue("New")), {}, baseLibrary().song("s3", JsonValue("New"))},
        {"a song the version lacks", baseLibrary().song("s3", JsonValue("New")), {"s3", "zz"},
         baseLibrary().song("s3", JsonValue("New"))},
        {"a changed title and version come back; other songs stay",
         baseLibrary().remove("song", "s1").song("s1", JsonValue("Renamed"), JsonValue("c1")).remove("score", "v1")
             .score("v1", "s1", "k1b").remove("score", "v2").score("v2", "s2", "k2b"),
         {"s1"}, baseLibrary().remove("score", "v2").score("v2", "s2", "k2b")},
        {"a deleted collection comes back from the version",
         baseLibrary().remove("collection", "c1").remove("song", "s1"), {"s1"}, baseLibrary()},
        {"a collection in neither view leaves the song in the default collection",
         baseLibrary().remove("collection", "c1").remove("song", "s1"), {"s1"},
         baseLibrary().remove("collection", "c1").remove("song", "s1").song("s1", JsonValue("Bella"), JsonValue(),
                                                                             JsonValue("Artist")),
         baseLibrary().remove("collection", "c1")},
        {"a tag link made since goes, one deleted since comes back with its tag",
         baseLibrary().remove("song_tag", "st1").remove("tag", "t1").tag("t2", JsonValue("Pop")).songTag("st2", "s1", "t2"),
         {"s1"}, baseLibrary().tag("t2", JsonValue("Pop"))},
        {"an existing tag is never replaced by the version's",
         baseLibrary().remove("tag", "t1").tag("t1", JsonValue("Renamed")).remove("media_link", "m1"), {"s1"},
         baseLibrary().remove("tag", "t1").tag("t1", JsonValue("Renamed"))},
        {"a version added since stays", baseLibrary().score("v9", "s1", "k9").mediaLink("m2", "s1", "https://x"), {"s1"},
         baseLibrary().score("v9", "s1", "k9")},
    };
    for (const Case& c : cases) {
        const LibrarySnapshot now = c.now;
        EXPECT_EQ(partialTarget(now, c.version, c.chosen), c.expected.build()) << c.name;
    }
}

// Unlike a collection reference, which is cleared when its target is found nowhere, a tag link is
// restored with its reference unresolved. The target therefore equals the version, link row
// included.
TEST(RestorePlansTest, AVersionLinkToATagInNeitherViewStillGoesIn) {
    const LibrarySnapshot version = TestLibrary().song("s1", JsonValue("A")).songTag("st", "s1", "gone");
    const LibrarySnapshot target = partialTarget(TestLibrary().song("s1", JsonValue("A")), version, {"s1"});
    EXPECT_EQ(target, version);
}

}  // namespace
}  // namespace bramet
