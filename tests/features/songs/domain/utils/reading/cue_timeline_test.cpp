/*
 * Checks the mapping between playback time and scroll offset, in both directions. Without cues,
 * the offset grows evenly with time. With cues, cuePoints turns cue times and line tops into
 * anchors, and offsetForCues and positionForCues interpolate between neighbouring anchors. Results
 * are held inside the range in both forms. cueText and cueTextOfLine make a short text from a
 * line.
 */
#include "features/songs/domain/utils/reading/cue_timeline.hpp"

#include <gtest/gtest.h>

#include <map>

#include "features/songs/domain/utils/reading/follow_scroll.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

TEST(FollowScrollTest, OffsetForPosition) {
    struct Case {
        const char* name;
        microseconds position, duration;
        double maxOffset, expected;
    };
    // 30 / 120 x 1000 = 250. A duration of 0 or less gives 0, so there is no division by zero.
    const Case cases[] = {
        {"middle", 30s, 120s, 1000, 250},
        {"zero duration", 5s, 0s, 1000, 0},
        {"negative duration", 5s, -1s, 1000, 0},
        {"zero range", 5s, 10s, 0, 0},
        {"past the end", 200s, 120s, 1000, 1000},
        {"negative position", -5s, 120s, 1000, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(offsetForPosition(c.position, c.duration, c.maxOffset), c.expected) << c.name;
    }
}

TEST(FollowScrollTest, PositionForOffset) {
    struct Case {
        const char* name;
        microseconds duration;
        double offset, maxOffset;
        microseconds expected;
    };
    // The inverse: 250 / 1000 x 120 s = 30 s. In the last row 3 x 50 / 100 = 1.5, which rounds to
    // 2 microseconds.
    const Case cases[] = {
        {"quarter", 120s, 250, 1000, 30s},
        {"past the maximum", 120s, 5000, 1000, 120s},
        {"negative offset", 120s, -3, 1000, 0s},
        {"zero range", 120s, 10, 0, 0s},
        {"zero duration", 0s, 10, 100, 0s},
        {"half rounds away from zero", microseconds(3), 50, 100, microseconds(2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(positionForOffset(c.duration, c.offset, c.maxOffset), c.expected) << c.name;
    }
}

// Neither offset nor time falls from one anchor to the next. Two anchors share 10 s, a jump from
// 100 to 300, and two share offset 300, a wait from 10 s to 20 s, so both lookups meet a span of
// zero length.
const std::vector<CueAnchor> kAnchors{
    {0, 0s}, {100, 10s}, {300, 10s}, {300, 20s}, {500, 30s},
};

TEST(CueTimelineTest, OffsetForCues) {
    struct Case {
        const char* name;
        microseconds t;
        double expected;
    };
    // At exactly 10 s the jump has not happened yet, so the answer is 100; at 15 s it is 300. At
    // 25 s, halfway from 300 to 500, it is 400.
    const Case cases[] = {
        {"start", 0s, 0},
        {"before start", -1s, 0},
        {"between", 5s, 50},
        {"shared time gives earlier offset", 10s, 100},
        {"just after shared time", 15s, 300},
        {"between late anchors", 25s, 400},
        {"past the last", 99s, 500},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(offsetForCues(kAnchors, c.t), c.expected) << c.name;
    }
    EXPECT_EQ(offsetForCues({}, 5s), 0);
}

TEST(CueTimelineTest, PositionForCues) {
    struct Case {
        const char* name;
        double offset;
        microseconds expected;
    };
    // Offset 200 lies inside the jump, where both ends have the time 10 s. Going from time to
    // offset and back can lose the time spent waiting: 15 s gives 300, which gives 10 s.
    const Case cases[] = {
        {"start", 0, 0s},
        {"above start", -20, 0s},
        {"between", 50, 5s},
        {"second segment", 200, 10s},
        {"shared offset gives earlier time", 300, 10s},
        {"between late anchors", 400, 25s},
        {"past the last", 900, 30s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(positionForCues(kAnchors, c.offset), c.expected) << c.name;
    }
    EXPECT_EQ(positionForCues({}, 5), 0s);
    // Rounded to whole microseconds, halves away from zero.
    EXPECT_EQ(positionForCues({{0, 0s}, {2, microseconds(3)}}, 1), microseconds(2));
}

LineTopLookup tops(std::map<int, double> table) {
    // The table is captured by value, since the parameter is gone by the time the lookup is
    // called.
    return [table](int line) -> std::optional<double> {
        auto it = table.find(line);
        if (it == table.end()) return std::nullopt;
        return it->second;
    };
}

TEST(CueTimelineTest, CuePoints) {
    const auto lookup = tops({{2, 400}, {5, 900}, {7, 200}});
    struct Case {
        const char* name;
        std::vector<ListenCue> cues;
        microseconds duration;
        double lead, endOffset;
        std::vector<CueAnchor> expected;
    };
    const Case cases[] = {
        {"zero duration", {ListenCue(2, 1000, "")}, 0s, 100, 1000, {{0, 0s}}},
        {"no cues", {}, 60s, 100, 1000, {{0, 0s}, {1000, 60s}}},
        {"negative end offset ends at 0", {}, 60s, 100, -50, {{0, 0s}, {0, 60s}}},
        {"cues anchor line top less lead",
         {ListenCue(2, 10000, ""), ListenCue(5, 20000, "")},
         60s, 100, 1000,
         {{0, 0s}, {300, 10s}, {800, 20s}, {1000, 60s}}},
        {"a line above an earlier cue waits there",
         {ListenCue(5, 10000, ""), ListenCue(7, 20000, "")},
         60s, 100, 1000,
         {{0, 0s}, {800, 10s}, {800, 20s}, {1000, 60s}}},
        {"line without top and cue past the end give no anchor",
         {ListenCue(3, 5000, ""), ListenCue(2, 70000, "")},
         60s, 100, 1000,
         {{0, 0s}, {1000, 60s}}},
        {"offset clamped to the range",
         {ListenCue(5, 10000, "")},
         60s, 0, 500,
         {{0, 0s}, {500, 10s}, {500, 60s}}},
        {"cue at the very end needs no closing anchor",
         {ListenCue(2, 60000, "")},
         60s, 100, 1000,
         {{0, 0s}, {300, 60s}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cuePoints(c.cues, c.duration, lookup, c.lead, c.endOffset), c.expected) << c.name;
    }
}

TEST(CueTimelineTest, CueText) {
    const std::string long45 = "  " + std::string(45, 'x');
    // Trimming comes before the cut; the other way round, the two blanks would use up places and
    // 38 letters would remain.
    EXPECT_EQ(cueText(long45), std::string(40, 'x'));
    EXPECT_EQ(cueText("  Verse one \n"), "Verse one");
    EXPECT_EQ(cueText(""), "");
}

TEST(CueTimelineTest, CueTextOfLine) {
    ChordProLine directive;
    directive.directive = "comment: Chorus";
    directive.segments = {ChordProSegment{.chord = "G", .text = "ignored"}};
    // The directive's text is used in place of the segments.
    EXPECT_EQ(cueTextOfLine(directive), "comment: Chorus");

    ChordProLine lyrics;
    lyrics.segments = {ChordProSegment{.text = " "}, ChordProSegment{.chord = "G", .text = "Hello "},
                       ChordProSegment{.chord = "C", .text = "world  "}};
    // Segment texts are joined without their chords and then trimmed, so the blank first segment
    // leaves no trace.
    EXPECT_EQ(cueTextOfLine(lyrics), "Hello world");
}

}  // namespace
}  // namespace bramet
