/*
 * Checks the planner that spreads songs over sets of a target length, the choice that feeds it and
 * its overview, and some naming and icon helpers. Randomness and time reach the planner through
 * GeneratorSources, so tests can replay a plan, stop the search by clock and count attempts by
 * their random draws. Expected values follow from a tolerance of 180 s per set.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <set>

#include "features/setlists/domain/folder_icons.hpp"
#include "features/setlists/domain/generator_choice.hpp"
#include "features/setlists/domain/setlist_generator.hpp"

namespace bramet {
namespace {

// A seeded source, and a clock that says every attempt took `step` µs.
GeneratorSources seeded(std::uint64_t seed, std::int64_t step = 0) {
    // The engine and the elapsed time are held by shared pointers, so copies of these functions
    // advance the same state. A second run from the same start needs a new seeded() call.
    auto engine = std::make_shared<std::mt19937_64>(seed);
    auto elapsed = std::make_shared<std::int64_t>(0);
    // The bound is exclusive and must be at least 1, as 0 - 1 would wrap to the largest size. The
    // distribution's mapping differs between standard libraries, so tests should not pin an exact
    // song order.
    return {.below = [engine](std::size_t bound) {
                return std::uniform_int_distribution<std::size_t>(0, bound - 1)(*engine);
            },
            .elapsedMicros = [elapsed, step] { return *elapsed += step; }};
}

// Ids follow the position, "s0", "s1" and so on, which lets a test name a song by its index.
std::vector<GeneratorSong> songs(const std::vector<int>& seconds) {
    std::vector<GeneratorSong> out;
    for (std::size_t i = 0; i < seconds.size(); ++i) out.push_back({"s" + std::to_string(i), seconds[i]});
    return out;
}

std::size_t songCount(const GeneratorResult& r) {
    std::size_t n = 0;
    for (const auto& s : r.sets) n += s.songIds.size();
    return n;
}

TEST(SetGeneratorTest, WithoutDurationsThereAreNoSets) {
    // Zero and negative durations both count as unknown, so nothing is left to plan, although
    // three sets were asked for.
    EXPECT_EQ(generateSets({{"a", 0}, {"b", -5}}, 3, 2700, seeded(1)), (GeneratorResult{{}, true}));
}

TEST(SetGeneratorTest, ShortTestIsExactlyNTimesTargetLessTolerance) {
    // 3 x (2700 - 180) = 7560 s.
    std::vector<int> exact(28, 270);  // 7560
    // The comparison is strict: a total equal to the limit is still a full plan, and one second
    // less is short.
    const auto full = generateSets(songs(exact), 3, 2700, seeded(2));
    EXPECT_FALSE(full.isShort);
    EXPECT_EQ(full.sets.size(), 3u);
    auto oneLess = exact;
    oneLess.back() = 269;  // 7559
    const auto shortResult = generateSets(songs(oneLess), 3, 2700, seeded(2));
    EXPECT_TRUE(shortResult.isShort);
    EXPECT_EQ(shortResult.sets.size(), 3u) << "ceil(7559 / 2700) is still 3";
    EXPECT_EQ(songCount(shortResult), 28u) << "short plans keep every song";
}

TEST(SetGeneratorTest, ShortPlansShrinkToTheSetsTheSongsFill) {
    // 30 minutes for 3 x 45: one set holding everything.
    const auto one = generateSets(songs(std::vector<int>(6, 300)), 3, 2700, seeded(3));
    ASSERT_EQ(one.sets.size(), 1u);
    EXPECT_TRUE(one.isShort);
    EXPECT_EQ(one.sets[0].totalSec, 1800);
    // 5000 s for 3 x 2700: two sets, the first filled towards its target.
    const auto two = generateSets(songs(std::vector<int>(20, 250)), 3, 2700, seeded(4));
    ASSERT_EQ(two.sets.size(), 2u);
    // With songs of 250 s, 11 of them give 2750 s, 50 off the target, while 10 give 2500 s, 200
    // off and past the tolerance. That leaves 9 songs, 2250 s, for the second set.
    EXPECT_LE(two.sets[0].deviationSec(), 180);
    EXPECT_EQ(two.sets[0].totalSec + two.sets[1].totalSec, 5000);
}

TEST(SetGeneratorTest, FullPlansHitTheTargetsAndNeverRepeatASong) {
    // These 28 songs last 6920 s against the 4800 s asked for, so two sets near their targets
    // cannot hold them all.
    std::vector<GeneratorSong> pool = songs({200, 230, 260, 180, 300, 240, 210, 275, 320, 190, 250, 205, 265, 310,
                                             220, 245, 280, 195, 235, 290, 215, 255, 270, 300, 185, 225, 330, 240});
    pool.push_back({"s0", 999});  // the same id again: only the first counts
    const auto r = generateSets(pool, 2, 2400, seeded(5));
    EXPECT_FALSE(r.isShort);
    ASSERT_EQ(r.sets.size(), 2u);
    std::set<std::string> seen;
    for (const auto& set : r.sets) {
        EXPECT_LE(set.deviationSec(), 180);
        EXPECT_EQ(set.targetSec, 2400);
        // seen outlives the loop over the sets, so a song repeated in the other set fails as well
        // as one repeated within a set.
        for (const auto& id : set.songIds) EXPECT_TRUE(seen.insert(id).second) << id;
    }
    EXPECT_LT(seen.size(), 28u) << "songs left in the pool are not in the result";
}

TEST(SetGeneratorTest, TheFirstAttemptRunsEvenPastTheBudgetAndASeedRepeatsThePlan) {
    int draws = 0;
    auto sources = seeded(6, 1'000'000);  // every look at the clock is a second later
    // The original function is copied first, because the wrapper replaces it and would otherwise
    // call itself.
    auto below = sources.below;
    sources.below = [&draws, below](std::size_t bound) {
        ++draws;
        return below(bound);
    };
    const auto pool = songs({241, 263, 199, 305, 287, 222, 251, 233, 278, 266, 214, 292});
    const auto r = generateSets(pool, 2, 1500, sources);
    EXPECT_EQ(r.sets.size(), 2u);
    EXPECT_EQ(draws, 11) << "one shuffle of 12 songs: one attempt only";
    // Each call gets its own seeded(9): a shared source would continue its sequence in the second
    // run and could give another plan.
    EXPECT_EQ(generateSets(pool, 2, 1500, seeded(9)), generateSets(pool, 2, 1500, seeded(9)));
}

TEST(SetGeneratorTest, ALongSongNeverEntersAGreedySetButMayBeMovedIn) {
    // A set can stay empty when nothing fits; it is still part of the result.
    const auto r = generateSets(songs({5000, 100}), 2, 1000, seeded(7));
    // The long song counts towards the total even though it is never placed: 5100 s passes 2 x
    // (1000 - 180) = 1640 s, so the plan is not short.
    EXPECT_FALSE(r.isShort);
    ASSERT_EQ(r.sets.size(), 2u);
    EXPECT_EQ(r.sets[0].songIds, std::vector<std::string>{"s1"});
    EXPECT_TRUE(r.sets[1].songIds.empty()) << "5000 s is past twice the target: it stays out";
    EXPECT_EQ(r.sets[1].totalSec, 0);
    // 1500 s is past 1000 + 180, so the greedy start leaves it out; the
    // search then moves it in, where it is nearer the target than nothing.
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        // 1500 s misses the target by 500, an empty set by 1000. The total of 1600 s is under the
        // limit of 1640 s, so this plan is a short one, still with ceil(1600 / 1000) = 2 sets.
        // Several seeds show that the shuffle does not decide the outcome.
        const auto moved = generateSets(songs({1500, 100}), 2, 1000, seeded(seed));
        ASSERT_EQ(moved.sets.size(), 2u);
        EXPECT_EQ(moved.sets[0].songIds, std::vector<std::string>{"s0"}) << seed;
        EXPECT_EQ(moved.sets[1].songIds, std::vector<std::string>{"s1"}) << seed;
    }
}

TEST(SetGeneratorTest, APlanOfCostZeroEndsTheSearchAtOnce) {
    // Counted by the random draws: one shuffle of n songs draws n - 1 times.
    struct Case {
        const char* name;
        std::vector<int> seconds;
        int sets;
        int target;
    };
    // 18 x 300 = 5400 s splits into two sets of exactly 2700 s. The other pool, 1800 s, shrinks to
    // a single set that already holds every song, so there is nothing left to improve.
    const Case cases[] = {
        {"every set on target", std::vector<int>(18, 300), 2, 2700},
        {"short to one set", std::vector<int>(6, 300), 3, 2700},
    };
    for (const auto& c : cases) {
        int draws = 0;
        auto sources = seeded(11);  // a clock that never moves: only the cost ends the search
        auto below = sources.below;
        sources.below = [&draws, below](std::size_t bound) {
            ++draws;
            return below(bound);
        };
        const auto r = generateSets(songs(c.seconds), c.sets, c.target, sources);
        // A second attempt would shuffle again and push the count above n - 1, here 17 and 5.
        EXPECT_EQ(draws, static_cast<int>(c.seconds.size()) - 1) << c.name;
        EXPECT_EQ(songCount(r), c.seconds.size()) << c.name;
    }
}

TEST(GeneratorChoiceTest, PoolUsableAndOverview) {
    auto score = [](const char* uuid, std::optional<int> sec, std::vector<std::string> tags) {
        return Score(Score::Fields{.uuid = uuid, .title = uuid, .durationSec = sec, .tagIds = std::move(tags)});
    };
    const std::vector<Score> library{score("a", 3000, {"t1"}), score("b", 3000, {"t2"}), score("c", std::nullopt, {"t1"}),
                                     score("d", 0, {})};
    const GeneratorChoice all;
    EXPECT_EQ(all.pool(library).size(), 4u);
    EXPECT_EQ(all.usable(library).size(), 2u);
    const auto o = overviewOf(all, library);
    // Song c has no duration and d has 0, so the total is a and b alone. Of the three sets wanted,
    // 6000 / 2700 gives 2 whole ones.
    EXPECT_EQ(o.totalSec, 6000);
    EXPECT_TRUE(o.isShort);  // 6000 < 3 x 2700 - 180
    EXPECT_EQ(o.fit, 2);
    // Tag t1 is on a and c, but c has no duration to plan with.
    EXPECT_EQ(all.copyWith({.tagIds = std::set<std::string>{"t1"}}).usable(library).size(), 1u);
    // Two sets of 60 minutes: 7080 s is not short for the panel, 6960 s is.
    const GeneratorChoice twoHours = all.copyWith({.sets = 2, .minutes = 60});
    // The panel takes the tolerance off once for the whole plan, 2 x 3600 - 180 = 7020 s, while
    // the generator takes it off per set, 2 x (3600 - 180) = 6840 s. A total of 6960 s is
    // therefore short here, yet a full plan for the generator.
    EXPECT_FALSE(overviewOf(twoHours, {score("x", 7080, {})}).isShort);
    EXPECT_TRUE(overviewOf(twoHours, {score("x", 6960, {})}).isShort);
    EXPECT_FALSE(overviewOf(all, {}).isShort) << "nothing usable is no plan at all";
}

TEST(GeneratorChoiceTest, TheGeneratorInputIsTheUsableVersionsInOrder) {
    auto score = [](const char* uuid, std::optional<int> sec, std::vector<std::string> tags) {
        return Score(Score::Fields{.uuid = uuid, .title = uuid, .durationSec = sec, .tagIds = std::move(tags)});
    };
    const std::vector<Score> library{score("a", 300, {"t1"}),          score("b", 200, {"t2"}),
                                     score("c", std::nullopt, {"t1"}), score("d", 0, {"t1"}),
                                     score("e", -5, {}),               score("f", 250, {"t2", "t1"})};
    auto ids = [](const std::vector<GeneratorSong>& songs) {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& s : songs) out.emplace_back(s.id, s.durationSec);
        return out;
    };
    struct Case {
        std::set<std::string> tags;
        std::vector<std::pair<std::string, int>> expected;
    };
    // An empty tag set means no filter, whereas a tag that no version carries gives an empty list.
    // One matching tag is enough, so f appears under both t1 and t2, and library order is kept.
    const Case cases[] = {
        {{}, {{"a", 300}, {"b", 200}, {"f", 250}}},
        {{"t1"}, {{"a", 300}, {"f", 250}}},
        {{"t2"}, {{"b", 200}, {"f", 250}}},
        {{"none"}, {}},
    };
    for (const auto& c : cases) {
        const auto choice = GeneratorChoice{}.copyWith({.tagIds = c.tags});
        EXPECT_EQ(ids(choice.generatorInput(library)), c.expected) << c.tags.size();
        // The same versions the panel counts as usable.
        EXPECT_EQ(choice.generatorInput(library).size(), choice.usable(library).size());
    }
}

TEST(GeneratorChoiceTest, SpansRoundToWholeMinutes) {
    const std::vector<std::pair<int, std::string>> cases = {
        {90, "2 min"}, {89, "1 min"}, {7200, "2 h 0 min"}, {9900, "2 h 45 min"}, {8100, "2 h 15 min"}};
    // Half a minute rounds up: 90 s is 1.5 and gives 2, while 89 s gives 1. From an hour on, the
    // minutes are written even when they are 0.
    for (const auto& [seconds, text] : cases) EXPECT_EQ(generatorSpan(seconds), text) << seconds;
}

TEST(FolderIconsTest, TheTableAndItsFallback) {
    EXPECT_EQ(folderIconTable().size(), 60u);
    EXPECT_EQ(folderIconTable().front().first, "folder");
    EXPECT_EQ(folderIconTable().back().first, "key");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"eq", "graphic_eq"}, {"fire", "whatshot"}, {"people", "people_alt"}, {"", "folder"}, {"Star", "folder"},
        {"no-such-icon", "folder"}};
    // Lookup goes from a stored name to a glyph name and is case-sensitive. A name without an
    // entry gets the folder glyph, so an unknown value still draws something.
    for (const auto& [name, glyph] : cases) EXPECT_EQ(getFolderIcon(name), glyph) << name;
    // A name needs at least one character that is not white space; spaces around it do not make it
    // invalid.
    EXPECT_FALSE(isValidSetlistName(" \t "));
    EXPECT_TRUE(isValidSetlistName("  Gig "));
}

}  // namespace
}  // namespace bramet
