// The upload count of the restore's progress dialog: shown only while a
// sync run of the restore uploads (its first run, its closing run, or the
// run it waits for), never while the version downloads or the library is
// written, and never without a total.

#include "features/sync/presentation/restore_progress_dialog.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(RestoreProgressDialogTest, TheUploadCountShowsOnlyDuringTheRestoresRuns) {
    struct Case {
        const char* name;
        std::optional<SyncRestoreStep> step;
        std::optional<SyncActivity> activity;
        std::optional<std::string> english;
    };
    const SyncActivity uploading{SyncActivityStep::uploading, 3, 12};
    const std::vector<Case> cases{
        {"the first run uploads", SyncRestoreStep::syncing, uploading, "Uploading files: 3 of 12"},
        {"the closing run uploads", SyncRestoreStep::publishing, uploading, "Uploading files: 3 of 12"},
        {"waiting for a run that uploads", SyncRestoreStep::waiting, uploading, "Uploading files: 3 of 12"},
        {"the library is written", SyncRestoreStep::writing, uploading, std::nullopt},
        {"the version downloads", SyncRestoreStep::downloading, uploading, std::nullopt},
        {"the before point is saved", SyncRestoreStep::savingBefore, uploading, std::nullopt},
        {"a run that downloads", SyncRestoreStep::syncing, SyncActivity{SyncActivityStep::downloading, 1, 4},
         std::nullopt},
        {"an upload without a total", SyncRestoreStep::syncing, SyncActivity{SyncActivityStep::uploading, 0, 0},
         std::nullopt},
        {"no step", std::nullopt, uploading, std::nullopt},
        {"no activity", SyncRestoreStep::syncing, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SyncUiState state;
        state.restoreStep = c.step;
        state.activity = c.activity;
        EXPECT_EQ(restoreUploadCountText("en", state), c.english) << c.name;
    }
    SyncUiState state{.restoreStep = SyncRestoreStep::syncing, .activity = uploading};
    EXPECT_EQ(restoreUploadCountText("es", state), std::optional<std::string>("Subiendo archivos: 3 de 12"));
    EXPECT_EQ(restoreUploadCountText("it", state), std::optional<std::string>("Carico i file: 3 di 12"));
}

}  // namespace
}  // namespace bramet
