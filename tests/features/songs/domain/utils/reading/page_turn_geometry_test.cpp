#include "features/songs/domain/utils/reading/page_turn_geometry.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Ten lines of 30 px from 0; line 4 (top 120) is a heading kept with line 5.
std::vector<PageTurnBlock> lines(std::optional<int> headingAt = std::nullopt) {
    std::vector<PageTurnBlock> blocks;
    for (int i = 0; i < 10; ++i) {
        blocks.push_back({.bottom = i * 30.0 + 30, .keepWithNext = headingAt && *headingAt == i, .top = i * 30.0});
    }
    return blocks;
}

struct SnapCase {
    const char* name;
    std::optional<int> heading;
    bool forward;
    double edge;
    double current;
    std::optional<double> expected;
};

TEST(SnapPageTarget, BreaksAtWholeLinesAndKeepsHeadingsWithTheirLines) {
    const SnapCase cases[] = {
        {"line cut by the bottom edge starts the next screen", {}, true, 100, 0, 90},
        {"edge on a line boundary takes the line below", {}, true, 90, 0, 90},
        {"heading last on the screen moves to the next", 2, true, 100, 0, 60},
        {"heading at the current top does not move the break back", 0, true, 40, 0, 30},
        {"nothing below the edge", {}, true, 400, 0, std::nullopt},
        {"back: block cut by the top stands whole at the bottom", {}, false, 300, 215, 240},
        {"back: no cut takes the last block above the top", {}, false, 300, 210, 210},
        {"back: beyond the edge gives none", {}, false, 200, 215, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snapPageTarget(lines(c.heading), c.forward, c.edge, c.current), c.expected) << c.name;
    }
}

TEST(WholeLineTop, MovesBelowACutLineUnlessThatStaysInPlace) {
    EXPECT_DOUBLE_EQ(wholeLineTop(lines(), 75, 200), 90);
    EXPECT_DOUBLE_EQ(wholeLineTop(lines(), 60, 200), 60);
    // Moving below the cut line would not go back at all: the offset stays.
    EXPECT_DOUBLE_EQ(wholeLineTop(lines(), 75, 90), 75);
}

TEST(TextPageTarget, TurnsByWholeLinesWithReserveAndObstruction) {
    TextPageView view{.viewportHeight = 200, .minOffset = 0, .maxOffset = 100};
    // No blocks: 85 % of the free height.
    EXPECT_DOUBLE_EQ(textPageTarget(view, {}, true, 0, 0), 100);  // clamped to max
    view.maxOffset = 1000;
    EXPECT_DOUBLE_EQ(textPageTarget(view, {}, true, 72, 0), 0.85 * 128);
    EXPECT_DOUBLE_EQ(textPageTarget(view, {}, false, 0, 500), 330);
    // Lines: the visible bottom at 200 - 72 = 128 cuts the line at 120.
    EXPECT_DOUBLE_EQ(textPageTarget(view, lines(), true, 72, 0), 120);
    // Without the reserve the edge falls on 200: the seventh line (180) is cut.
    EXPECT_DOUBLE_EQ(textPageTarget(view, lines(), true, 0, 0), 180);
    // A pinned band of 50 px over the top: the line cut by the bottom (180)
    // comes right under the band, not under it.
    view.obstruction = 50;
    EXPECT_DOUBLE_EQ(textPageTarget(view, lines(), true, 0, 0), 130);
    // Back from there: the line cut by the readable top (under the band) ends at the bottom.
    EXPECT_DOUBLE_EQ(textPageTarget(view, lines(), false, 0, 145), 10);
    // The band stands 30 px lower now, under bars that the turn's scroll hides:
    // the line goes right under the band as it will stand, not 30 px below it.
    view.obstruction = 80;
    view.obstructionAfter = 50;
    EXPECT_DOUBLE_EQ(textPageTarget(view, lines(), true, 0, 0), 130);
    // Back, bars of 15 px come back over the band: the new readable top, under
    // both, starts on a whole line (90 - 65).
    view.obstruction = 50;
    view.obstructionAfter = 65;
    EXPECT_DOUBLE_EQ(textPageTarget(view, lines(), false, 0, 145), 25);
    view.obstructionAfter.reset();
    // A band that pins only past 150 covers nothing there: the turn stops at 150.
    view.pinnedFrom = 150;
    EXPECT_DOUBLE_EQ(textPageTarget(view, lines(), true, 0, 0), 150);
    // The reserve never takes more than half the view.
    view.obstruction = 0;
    EXPECT_DOUBLE_EQ(textPageTarget(view, {}, true, 500, 0), 85);
}

TEST(PageAt, FindsThePageOrTheNearest) {
    const std::vector<PageRect> pages{{0, 0, 100, 100}, {0, 108, 100, 100}};
    EXPECT_EQ(pageAt(pages, {50, 50}), 0);
    EXPECT_EQ(pageAt(pages, {50, 150}), 1);
    EXPECT_EQ(pageAt(pages, {50, 104}), 0);  // in the gap, equal distance: the earlier
    EXPECT_EQ(pageAt(pages, {500, 500}), 1);
    EXPECT_EQ(pageAt({}, {0, 0}), -1);
}

struct PagedCase {
    const char* name;
    PagePoint from;
    bool forward;
    std::optional<PagePoint> expected;
};

TEST(PagedPdfTurnTarget, ReadsTallPagesInStepsThenMovesOn) {
    // View 200 × 100. Page 0 fits, page 1 is 300 tall, page 2 is 400 wide.
    const std::vector<PageRect> pages{{0, 0, 200, 100}, {208, 0, 200, 300}, {416, 0, 400, 100}};
    const PagedCase cases[] = {
        {"fitting page to the next page's top", {100, 50}, true, PagePoint{308, 50}},
        {"tall page read in 85 % steps", {308, 50}, true, PagePoint{308, 135}},
        {"last step stops at the bottom", {308, 220}, true, PagePoint{308, 250}},
        {"at the bottom of the tall page: the next page", {308, 250}, true, PagePoint{416 + 100 + 0, 50}},
        {"back to a tall page shows its bottom", {616, 50}, false, PagePoint{308, 250}},
        {"back within a tall page", {308, 250}, false, PagePoint{308, 165}},
        {"before the first page", {100, 50}, false, std::nullopt},
        {"past the last page", {700, 50}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pagedPdfTurnTarget(c.from, c.forward, pages, 200, 100), c.expected) << c.name;
    }
    EXPECT_EQ(pagedPdfTurnTarget({0, 0}, true, {}, 200, 100), std::nullopt);
}

TEST(ContinuousPdfTurnTarget, MovesBy85PercentWithinTheDocument) {
    EXPECT_EQ(continuousPdfTurnTarget(50, true, 100, 1000), 135);
    EXPECT_EQ(continuousPdfTurnTarget(940, true, 100, 1000), 950);
    EXPECT_EQ(continuousPdfTurnTarget(950, true, 100, 1000), std::nullopt);
    EXPECT_EQ(continuousPdfTurnTarget(50, false, 100, 1000), std::nullopt);
    EXPECT_EQ(continuousPdfTurnTarget(50, true, 100, 60), std::nullopt);  // shorter than the view
}

}  // namespace
}  // namespace bramet
