/*
 * Checks how FitPlan picks columns, spacing and font size, and how FontFitSearch closes in on the
 * largest size that fits. Both work from heights alone: a plan calls a measuring function with a
 * layout and a size, and the tests supply it from a model sheet, thresholds or a constant, so each
 * expected size can be worked out by hand. The search tests run the loop themselves, calling
 * probe() and then record() until isOver().
 */
#include "features/songs/domain/utils/reading/fit_plan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "features/songs/domain/utils/reading/font_fit_search.hpp"
#include "features/songs/domain/utils/reading/score_blocks.hpp"

namespace bramet {
namespace {

// Lays a song out the way a monospace sheet would: every line is one block
// that wraps at the column width; two columns are split by bestSplit.
struct MonospaceSheet {
    std::vector<int> lineLengths;  // characters per line
    double width = 600;
    double gap = 20;
    int measurements = 0;

    double operator()(const FitLayout& layout, int size) {
        ++measurements;
        const double charWidth = size * 0.5;
        const double lineHeight = size * (layout.tight ? 1.0 : 1.25);
        // Two columns share what the gap leaves: (600 - 20) / 2 = 290. At size 20 a 30-character
        // line is 300 wide, so it fits one row in a single column but wraps here.
        const double column = layout.columns == 1 ? width : (width - gap) / 2;
        std::vector<double> heights;
        for (const int length : lineLengths) {
            const double rows = std::max(1.0, std::ceil(length * charWidth / column));
            heights.push_back(rows * lineHeight);
        }
        if (layout.columns == 1) return std::accumulate(heights.begin(), heights.end(), 0.0);
        return bestSplit(heights, heights).height;
    }
};

// The lambda holds a reference so that calls are counted on the test's own sheet, which must
// outlive the returned function.
FitMeasure byReference(MonospaceSheet& sheet) {
    return [&sheet](const FitLayout& layout, int size) { return sheet(layout, size); };
}

TEST(FitPlanTest, FitsAtThePreferredSizeAfterOneMeasurement) {
    MonospaceSheet sheet{std::vector<int>(20, 30)};
    const FitResult result = FitPlan(true, 20, 8).run(byReference(sheet), 800);
    EXPECT_EQ(result, (FitResult{{1, false}, false, 20}));
    EXPECT_EQ(sheet.measurements, 1);
}

TEST(FitPlanTest, MonospaceSongsChooseTheirLayout) {
    struct Case {
        const char* name;
        int lines;
        FitResult expected;
    };
    // With 30 characters per line, 32 lines take exactly 32 x 25 = 800. 40 lines take 1000, in two
    // columns too because each line wraps, but 40 x 20 = 800 when tight. For 60 lines two tight
    // columns reach 19, where a line is 285 wide; at 20 it would wrap in 290.
    const Case cases[] = {
        {"normal one column", 32, {{1, false}, false, 20}},
        {"tight one column at the preferred size", 40, {{1, true}, false, 20}},
        // one tight column fits at 13, two at 19: the larger font wins
        {"two tight columns for a clearly larger font", 60, {{2, true}, false, 19}},
    };
    for (const auto& c : cases) {
        MonospaceSheet sheet{std::vector<int>(c.lines, 30)};
        EXPECT_EQ(FitPlan(true, 20, 8).run(byReference(sheet), 800), c.expected) << c.name;
    }
}

TEST(FitPlanTest, TwoNormalColumnsBeforeTightSpacing) {
    // Short lines: two columns hold the song at the preferred size.
    MonospaceSheet sheet{std::vector<int>(60, 20)};
    // A line is 200 wide and does not wrap, so two columns take 30 x 25 = 750, while one tight
    // column would take 60 x 20 = 1200.
    EXPECT_EQ(FitPlan(true, 20, 8).run(byReference(sheet), 800), (FitResult{{2, false}, false, 20}));
}

TEST(FitPlanTest, OneColumnOnlyOverflowsAtTheMinimum) {
    int measurements = 0;
    const FitPlan plan(false, 20, 8);
    EXPECT_EQ(plan.candidates(), (std::vector<FitLayout>{{1, false}, {1, true}}));
    const FitResult result = plan.run(
        [&](const FitLayout& layout, int size) {
            ++measurements;
            EXPECT_EQ(layout.columns, 1);
            return size * 100.0;
        },
        10);
    EXPECT_EQ(result, (FitResult{{1, true}, true, 8}));
    // Stepping through all 13 sizes from 20 down to 8 would break this limit.
    EXPECT_LT(measurements, 10);
}

// Tight layouts fit up to a size per column count; normal ones never fit.
FitMeasure thresholds(int oneColumn, int twoColumns) {
    return [=](const FitLayout& layout, int size) {
        if (!layout.tight) return 1000.0;
        return size <= (layout.columns == 1 ? oneColumn : twoColumns) ? 100.0 : 200.0;
    };
}

TEST(FitPlanTest, ChoiceBetweenTightLayouts) {
    struct Case {
        const char* name;
        int one;
        int two;
        FitResult expected;
    };
    // The height limit is 100, so 200 and 1000 overflow. A 5 lies below the minimum size 10, which
    // means that this column count never fits.
    const Case cases[] = {
        {"three steps larger is not enough", 30, 33, {{1, true}, false, 30}},
        {"four steps larger wins", 30, 34, {{2, true}, false, 34}},
        {"only two columns fit", 5, 33, {{2, true}, false, 33}},
        {"only one column fits", 33, 5, {{1, true}, false, 33}},
        {"both overflow: two columns", 5, 5, {{2, true}, true, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitPlan(true, 40, 10).run(thresholds(c.one, c.two), 100), c.expected) << c.name;
    }
}

TEST(FitPlanTest, HalfAUnitAboveStillFits) {
    EXPECT_EQ(FitPlan(false, 20, 8).run([](const FitLayout&, int) { return 100.5; }, 100),
              (FitResult{{1, false}, false, 20}));
    EXPECT_EQ(FitPlan(false, 20, 8).run([](const FitLayout&, int) { return 100.51; }, 100).overflows, true);
}

TEST(FitPlanTest, MinimumAbovePreferredIsLowered) {
    // The range shrinks to the single size 20, which is also what an overflowing result reports.
    const FitPlan plan(true, 20, 30);
    EXPECT_EQ(plan.minimumSize(), 20);
    EXPECT_EQ(plan.run([](const FitLayout&, int) { return 1e9; }, 100), (FitResult{{2, true}, true, 20}));
}

TEST(FontFitSearchTest, FirstProbeIsTheStartRoundedAndClamped) {
    EXPECT_EQ(FontFitSearch(10, 40, 50.4).probe(), 40);
    EXPECT_EQ(FontFitSearch(10, 40, 25.5).probe(), 26);
    EXPECT_EQ(FontFitSearch(10, 40, 3).probe(), 10);
    EXPECT_FALSE(FontFitSearch(10, 40, 20).isOver());
    EXPECT_EQ(FontFitSearch(10, 40, 20).result(), 10);
}

TEST(FontFitSearchTest, ProportionalThenSecantEstimates) {
    // Height 10 per size unit, target 250: the answer is 25.
    FontFitSearch search(10, 40, 40);
    std::vector<int> probes;
    while (!search.isOver()) {
        probes.push_back(search.probe());
        const double height = search.probe() * 10.0;
        search.record(height <= 250, height, 250);
    }
    // Size 40 gives 400, and 40 x 250 / 400 = 25. That fits exactly, but 26 must still fail before
    // 25 is known to be the largest.
    EXPECT_EQ(probes, (std::vector<int>{40, 25, 26}));
    EXPECT_EQ(search.result(), 25);
    EXPECT_EQ(search.probeCount(), 3);
    EXPECT_EQ(search.lastSample(), (std::pair<int, double>{26, 260.0}));
}

TEST(FontFitSearchTest, SecantFollowsAnOffsetHeight) {
    // Height = 8 x size + 100 (a fixed header): proportional guesses miss,
    // the secant through two samples lands on the answer, 18.
    FontFitSearch search(6, 48, 48);
    std::vector<int> probes;
    while (!search.isOver()) {
        probes.push_back(search.probe());
        const double height = search.probe() * 8.0 + 100;
        search.record(height <= 250, height, 250);
    }
    EXPECT_EQ(search.result(), 18);
    EXPECT_LE(probes.size(), 4u);
}

TEST(FontFitSearchTest, BisectsWithoutUsableHeights) {
    FontFitSearch search(0, 100, 100);
    std::vector<int> probes;
    while (!search.isOver()) {
        probes.push_back(search.probe());
        // Height 0 gives no ratio to scale by, but each failure still lowers the upper end: after
        // 100 fails, the middle of 0 and 99 is 49.
        search.record(false, 0, 10);
    }
    EXPECT_EQ(probes, (std::vector<int>{100, 49, 24, 11, 5, 2, 0}));
    EXPECT_EQ(search.result(), 0);
    // Size 0 failed as well, so result() is just the minimum; fitting() below min() tells that
    // nothing fit.
    EXPECT_LT(search.fitting(), search.min());
}

}  // namespace
}  // namespace bramet
