/*
 * Checks the arithmetic behind a setlist's running time: the length of one entry, the sets between
 * breaks, the totals, and the texts and minute steps shown for them. Small builders make the
 * entries, and tables of cases feed them to free functions that depend on their arguments alone.
 * An unknown length is none rather than zero, and the tests keep the two apart throughout.
 */
#include <gtest/gtest.h>

#include "features/setlists/domain/setlist_timing.hpp"

namespace bramet {
namespace {

Score version(std::optional<int> durationSec) {
    Score::Fields f{.uuid = "v", .title = "T", .durationSec = durationSec};
    return Score(std::move(f));
}

// The two lengths are separate: versionSec sits on the joined score, ownSec on the entry itself.
// When both are set, the entry's own one wins, even at 0.
SetlistItem timedSong(std::optional<int> versionSec, std::optional<int> ownSec = std::nullopt) {
    return SetlistItem{.uuid = "i", .setlistUuid = "s", .scoreUuid = "v", .kind = SetlistItemKind::song,
                       .durationSec = ownSec, .score = version(versionSec)};
}
// No score is joined here, which is what keeps such a song out of the song count and out of the
// sets.
SetlistItem missingSong(std::optional<int> ownSec = std::nullopt) {
    return SetlistItem{.uuid = "m", .setlistUuid = "s", .scoreUuid = "", .kind = SetlistItemKind::song,
                       .durationSec = ownSec};
}
SetlistItem pause(std::optional<int> sec = 900) {
    return SetlistItem{.uuid = "p", .setlistUuid = "s", .kind = SetlistItemKind::pause, .durationSec = sec};
}
SetlistItem note() { return SetlistItem{.uuid = "n", .setlistUuid = "s", .kind = SetlistItemKind::note}; }

TEST(SetlistTimingTest, EffectiveDurationPrefersTheEntrysOwnEvenWhenZero) {
    EXPECT_EQ(effectiveDurationSec(timedSong(240, 0)), 0);
    EXPECT_EQ(effectiveDurationSec(timedSong(std::nullopt)), std::nullopt);
    EXPECT_EQ(effectiveDurationSec(timedSong(240)), 240);
    EXPECT_EQ(effectiveDurationSec(pause(900)), 900);
    EXPECT_EQ(effectiveDurationSec(note()), std::nullopt);
}

TEST(SetlistTimingTest, SetBlocksCutAtBreaksAndNumberOnlyRealSets) {
    struct Case {
        const char* name;
        std::vector<SetlistItem> items;
        std::vector<SetlistSetBlock> blocks;
    };
    // A block reads as set number, index in the list where the set begins, known seconds, and
    // songs of unknown length. In {1, 2, 200, 1} the first set starts at index 2, after a note and
    // a break, and holds 200 s plus one song without a length. A list without a break gives no
    // blocks at all.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"no break", {timedSong(100), note(), timedSong(50)}, {}},
        {"song between breaks", {pause(), timedSong(300), pause()}, {{1, 1, 300, 0}}},
        {"notes around form no set",
         {note(), pause(), timedSong(std::nullopt), timedSong(200), pause(), note()},
         {{1, 2, 200, 1}}},
        {"double break", {timedSong(100), note(), pause(), pause(), timedSong(50)}, {{1, 0, 100, 0}, {2, 4, 50, 0}}},
        {"run of notes takes no number",
         {timedSong(60), pause(), note(), note(), pause(), timedSong(30)},
         {{1, 0, 60, 0}, {2, 5, 30, 0}}},
        {"missing versions make no set", {missingSong(500), pause(), timedSong(10)}, {{1, 2, 10, 0}}},
        {"own duration wins in a set", {timedSong(300, 120), pause()}, {{1, 0, 120, 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(setBlocksOf(c.items), c.blocks) << c.name;
}

TEST(SetlistTimingTest, TotalsCountEveryKnownDurationButOnlySongsWithVersions) {
    // A of 180 s, B without duration, a break of 900 s, C of 240 s.
    const std::vector<SetlistItem> items{timedSong(180), timedSong(std::nullopt), pause(900), timedSong(240)};
    // 180 + 900 + 240 = 1320 s, so the break counts towards the total. B adds one unknown, and the
    // break parts A and B from C, which makes two sets.
    EXPECT_EQ(SetlistTotals::of(items), (SetlistTotals{.songCount = 3, .totalSec = 1320, .unknownCount = 1, .setCount = 2}));
    // A song whose version is gone counts in neither count; its own length still adds up.
    EXPECT_EQ(SetlistTotals::of({missingSong(), missingSong(60), note()}),
              (SetlistTotals{.songCount = 0, .totalSec = 60, .unknownCount = 0, .setCount = 0}));
}

TEST(SetlistTimingTest, LengthTexts) {
    // Below an hour the text is minutes and seconds. From 3600 s on it is rounded to whole
    // minutes: 3629 s is under 60.5 minutes and stays "1 h", while 3630 s is exactly 60.5 and
    // becomes "1 h 1 min".
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0:00"},    {245, "4:05"},      {3599, "59:59"},        {3600, "1 h"},
        {3629, "1 h"},  {3630, "1 h 1 min"}, {5400, "1 h 30 min"}, {9900, "2 h 45 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatSetlistLength(seconds), text) << seconds;
}

TEST(SetlistTimingTest, BreakMinutesRoundClampAndStepByFives) {
    EXPECT_EQ(pauseMinutesOf(30), 1);  // half a minute rounds up
    EXPECT_EQ(pauseMinutesOf(std::nullopt), 15);
    // 10800 s is 180 minutes, cut to the upper limit of 120; the 0 below is lifted to the lower
    // limit of 1.
    EXPECT_EQ(pauseMinutesOf(10800), 120);
    EXPECT_EQ(pauseMinutesOf(0), 1);
    // Up goes to the next multiple of five above the value, so 7 gives 10 and 5 gives 10, and it
    // stops at 120.
    const std::vector<std::pair<int, int>> up = {{1, 5}, {5, 10}, {7, 10}, {118, 120}, {120, 120}};
    for (auto [from, to] : up) EXPECT_EQ(pauseMinutesUp(from), to) << "up from " << from;
    // Down goes to the next multiple of five below, so 7 gives 5. From 5 that would be 0, so the
    // lower limit gives 1.
    const std::vector<std::pair<int, int>> down = {{10, 5}, {7, 5}, {120, 115}, {5, 1}, {2, 1}, {6, 5}};
    for (auto [from, to] : down) EXPECT_EQ(pauseMinutesDown(from), to) << "down from " << from;
}

}  // namespace
}  // namespace bramet
