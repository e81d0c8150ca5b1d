// The restore progress holder publishes about a hundred steps at most:
// the first report, every advance of a hundredth, a new total and the end.

#include <gtest/gtest.h>

#include "features/backup/presentation/providers/backup_provider.hpp"

namespace bramet {
namespace {

TEST(RestoreProgressTest, PublishesTheFirstEveryHundredthAndTheLastReport) {
    RestoreProgressNotifier progress;
    std::vector<RestoreProgressValue> published;
    progress.state().signalChanged().connect([&](const std::optional<RestoreProgressValue>& v) {
        if (v) published.push_back(*v);
    });
    // 250 items: a step is at least 2.
    for (int done : {0, 1, 2, 3, 4, 7, 249, 250}) progress.report(done, 250);
    const std::vector<RestoreProgressValue> expected{{0, 250}, {2, 250}, {4, 250}, {7, 250}, {249, 250}, {250, 250}};
    EXPECT_EQ(published, expected);

    published.clear();
    progress.report(1, 10);  // a new total is always shown
    progress.report(2, 10);  // below 100 every item is a step
    EXPECT_EQ(published, (std::vector<RestoreProgressValue>{{1, 10}, {2, 10}}));
    progress.clear();
    EXPECT_FALSE(progress.state().get().has_value());
}

TEST(RestoreProgressTest, BusyStatesDisableTheControls) {
    for (auto s : {BackupState::exporting, BackupState::exportingChordPro, BackupState::restoringExecuting}) {
        EXPECT_TRUE(isBackupBusy(s));
    }
    for (auto s : {BackupState::idle, BackupState::restoring, BackupState::restoringPreview, BackupState::exportDone,
                   BackupState::restoreError}) {
        EXPECT_FALSE(isBackupBusy(s));
    }
}

}  // namespace
}  // namespace bramet
