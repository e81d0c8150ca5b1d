/*
 * Checks that a fit probe measures once for a given plan and size, hands its result to a callback
 * only after the frame, and drops it if the probe has gone by then. The probe puts its reports in
 * the Frames queue and paint() runs them, so a test calls layout(), then paint(), then reads the
 * result. The cache tests need no frame: they cover eviction, key equality and the smallest font
 * sizes.
 */
#include "features/viewer/presentation/layout/fit_probe.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace bramet::test {
namespace {

struct Frames {
    std::vector<std::function<void()>> tasks;
    FitProbe::AfterFrame afterFrame() {
        // The returned function holds a pointer to this object, so Frames must stay in place and
        // outlive the probe that uses it.
        return [this](std::function<void()> t) { tasks.push_back(std::move(t)); };
    }
    void paint() {
        // The queue is emptied before anything runs, so a task that queues another leaves it for
        // the next paint instead of growing the vector being walked.
        auto now = std::move(tasks);
        tasks.clear();
        for (auto& t : now) t();
    }
};

TEST(FitProbeTest, RunsOncePerPlanAndSizeAndReportsAfterTheFrame) {
    Frames frames;
    FitProbe probe(frames.afterFrame());
    int measured = 0;
    // A sheet 20 px per half point, in any layout.
    FitProbe::Measure measure = [&](const FitLayout&, int size) -> std::optional<double> {
        ++measured;
        return size * 20.0;
    };
    std::vector<FitResult> reports;
    auto report = [&](FitResult r) { reports.push_back(r); };
    auto plan = std::make_shared<const FitPlan>(true, 32, 20);
    EXPECT_TRUE(probe.layout(plan, 800, 500, measure, report));
    EXPECT_TRUE(reports.empty());  // not before the frame
    frames.paint();
    ASSERT_EQ(reports.size(), 1u);
    // One size up, 26, would need 520 px of the 500.
    EXPECT_EQ(reports[0].size, 25);  // 25 × 20 = 500
    EXPECT_FALSE(reports[0].overflows);
    int before = measured;
    EXPECT_FALSE(probe.layout(plan, 800, 500, measure, report));  // same plan, same size
    EXPECT_EQ(measured, before);
    EXPECT_TRUE(probe.layout(plan, 800, 400, measure, report));  // same plan, new size
    // The same arguments in a new object still count as a new plan.
    auto other = std::make_shared<const FitPlan>(true, 32, 20);
    EXPECT_TRUE(probe.layout(other, 800, 400, measure, report));  // new plan, same size
    frames.paint();
    // One from the first paint and two from this one; the repeated call queued nothing.
    EXPECT_EQ(reports.size(), 3u);
}

TEST(FitProbeTest, NoSheetNeverFits) {
    Frames frames;
    FitProbe probe(frames.afterFrame());
    std::optional<FitResult> result;
    probe.layout(std::make_shared<const FitPlan>(false, 32, 20), 800, 500,
                 [](const FitLayout&, int) -> std::optional<double> { return std::nullopt; },
                 [&](FitResult r) { result = r; });
    frames.paint();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->overflows);
    EXPECT_EQ(result->size, 20);
}

TEST(FitProbeTest, AReportForAGoneProbeIsDropped) {
    Frames frames;
    bool reported = false;
    {
        FitProbe probe(frames.afterFrame());
        probe.layout(std::make_shared<const FitPlan>(false, 32, 20), 800, 500,
                     [](const FitLayout&, int) -> std::optional<double> { return 10.0; },
                     [&](FitResult) { reported = true; });
    }
    // The task outlived the probe in the queue, so it does run here and must notice that the probe
    // is gone.
    frames.paint();
    EXPECT_FALSE(reported);
}

TEST(FitResultCacheTest, KeepsSixtyFourKeysOldestOutFirst) {
    FitResultCache cache;
    auto keyOf = [](int i) {
        FitKey k;
        k.uuid = "v" + std::to_string(i);
        return k;
    };
    // The size carries the index, so a lookup also shows that it found the right entry.
    for (int i = 0; i < 65; ++i) cache.store(keyOf(i), FitResult{{1, false}, false, i});
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_FALSE(cache.find(keyOf(0)));
    EXPECT_EQ(cache.find(keyOf(1))->size, 1);
    EXPECT_EQ(cache.find(keyOf(64))->size, 64);
    // Keys differ by any field, the settings' fitted size excepted.
    FitKey a = keyOf(1), b = keyOf(1);
    b.settings = FitKey::keyed(ViewerSettings{}.copyWith({.fittedFontSize = 12.0, .fitOverflows = true}));
    a.settings = FitKey::keyed(ViewerSettings{});
    EXPECT_EQ(a, b);
    b.chordLabelFill = false;
    EXPECT_NE(a, b);
}

TEST(FitResultCacheTest, MinimumSizeByFontAndContrast) {
    EXPECT_EQ(minimumFitFontSize(false, false), 10);
    EXPECT_EQ(minimumFitFontSize(true, false), 12);
    EXPECT_EQ(minimumFitFontSize(true, true), 14);
}

}  // namespace
}  // namespace bramet::test
