/*
 * Checks the rules behind a live view of a setlist: which entry is current, which title comes
 * next, and which key, capo and break label are shown. Three builders make entries in memory, and
 * each test passes them straight to free functions and compares the results. No state is shared
 * between tests.
 */
#include "features/setlists/domain/live_mode_logic.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

SetlistItem song(const std::string& uuid, const std::string& title, std::optional<std::string> key = std::nullopt,
                 std::string text = "") {
    SetlistItem item;
    item.kind = SetlistItemKind::song;
    item.scoreUuid = uuid;
    item.score = Score(Score::Fields{.uuid = uuid, .title = title, .musicalKey = key, .content = TextContent{text}});
    return item;
}

SetlistItem other(SetlistItemKind kind, std::optional<std::string> label = std::nullopt) {
    SetlistItem item;
    item.kind = kind;
    item.label = label;
    return item;
}

// Differs from song() only in leaving score unset, so the entry still names a version that cannot
// be read.
SetlistItem missing(const std::string& uuid) {
    SetlistItem item;
    item.kind = SetlistItemKind::song;
    item.scoreUuid = uuid;
    return item;
}

TEST(LiveModeLogicTest, ClampKeepsTheIndexOnAnEntry) {
    struct Case {
        int index, count, expected;
    } cases[] = {{7, 5, 4}, {-1, 5, 0}, {2, 5, 2}, {3, 0, 0}, {0, 1, 0}};
    // An empty list gives 0, not -1, so 3 of 0 becomes 0 although no entry stands there.
    for (const auto& c : cases) {
        EXPECT_EQ(clampLiveIndex(c.index, c.count), c.expected) << c.index << " of " << c.count;
    }
}

TEST(LiveModeLogicTest, TheNextTitleSkipsBreaksNotesAndEntriesWithoutTheirVersion) {
    const std::vector<SetlistItem> items{song("a", "First"), other(SetlistItemKind::pause), missing("gone"),
                                         other(SetlistItemKind::note), song("b", "Second")};
    // The search starts after the given index: from 0 it passes the break, the missing version and
    // the note and stops at 4. From 4 nothing follows, and the current title is not offered again.
    EXPECT_EQ(nextSongTitle(items, 0), "Second");
    EXPECT_EQ(nextSongTitle(items, 1), "Second");
    EXPECT_EQ(nextSongTitle(items, 4), std::nullopt);
}

TEST(LiveModeLogicTest, AVersionStandingTwiceMapsToItsLaterEntry) {
    const std::vector<SetlistItem> items{song("a", "A"), song("b", "B"), song("x", "X"), other(SetlistItemKind::pause),
                                         song("c", "C"), song("x", "X")};
    // Values are positions in the full list, so the break at 3 still counts and the second "x" is
    // 5. Six entries leave four keys, because the break has none and "x" is stored once.
    const auto index = indexByScoreUuid(items);
    EXPECT_EQ(index.at("x"), 5);
    EXPECT_EQ(index.at("a"), 0);
    EXPECT_EQ(index.size(), 4u);
}

TEST(LiveModeLogicTest, TheKeyShownIsTheKeyAsPlayed) {
    struct Case {
        const char* name;
        std::optional<std::string> key;
        std::optional<int> transposition;
        std::optional<std::string> expected;
    } cases[] = {
        {"up two from C", "C", 2, "D"},
        {"up three from C is a flat key", "C", 3, "Eb"},
        {"no transposition keeps a flat as stored", "Bb", 0, "Bb"},
        {"none counts as no transposition", "Gm", std::nullopt, "Gm"},
        {"a minor key moves to its own spelling", "Am", 1, "Bbm"},
        {"no key", std::nullopt, 2, std::nullopt},
        {"a blank key", "  ", 2, std::nullopt},
    };
    // Steps are semitones. A blank key counts as no key, so its transposition of 2 has nothing to
    // act on.
    for (const auto& c : cases) {
        auto item = song("v", "T", c.key);
        item.transposition = c.transposition;
        EXPECT_EQ(liveKeyShown(item), c.expected) << c.name;
    }
}

TEST(LiveModeLogicTest, TheCapoComesFromTheEntryThenTheSavedSettingsThenTheText) {
    struct Case {
        const char* name;
        std::optional<int> itemCapo;
        std::optional<int> saved;
        std::string text;
        std::optional<int> expected;
    } cases[] = {
        {"the entry's 0 wins over a saved 3", 0, 3, "", std::nullopt},
        {"saved when the entry has none", std::nullopt, 3, "{capo: 5}", 3},
        {"the text when nothing is saved", std::nullopt, std::nullopt, "{title: X}\n{capo: 2}\n", 2},
        {"the entry's own", 4, 3, "{capo: 2}", 4},
        {"nothing anywhere", std::nullopt, std::nullopt, "[C]la", std::nullopt},
    };
    // An entry's 0 is a decision, not a gap: it ends the lookup and shows no capo, where an unset
    // value would go on to the saved 3.
    for (const auto& c : cases) {
        auto item = song("v", "T", std::nullopt, c.text);
        item.capo = c.itemCapo;
        EXPECT_EQ(liveCapoShown(item, c.saved), c.expected) << c.name;
    }
}

TEST(LiveModeLogicTest, ABlankLabelFallsBackToTheKindsName) {
    // Blank means empty after trimming, and a label that is kept loses its outer spaces too.
    EXPECT_EQ(pauseLabelOf(other(SetlistItemKind::pause, "  ")), std::nullopt);
    EXPECT_EQ(pauseLabelOf(other(SetlistItemKind::note)), std::nullopt);
    EXPECT_EQ(pauseLabelOf(other(SetlistItemKind::pause, " Tune up ")), "Tune up");
}

}  // namespace
}  // namespace bramet
