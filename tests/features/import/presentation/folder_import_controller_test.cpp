/*
 * Runs the folder import controller against a real import service and a real database in temporary
 * folders. A test loads a folder, waits until it is ready, starts the run and pumps until the
 * phase leaves running. Since the import happens on the database worker, a test that needs a run
 * to stay unfinished first queues a job that blocks that worker. Row counts taken before and after
 * show whether a stopped or abandoned run left anything behind.
 */
#include <gtest/gtest.h>

#include <future>

#include "core/data/database_test_support.hpp"
#include "features/import/presentation/providers/folder_import_controller.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "../application/import_test_support.hpp"

namespace bramet {
namespace {

using Phase = FolderImportPhase;
using Status = FolderImportItemStatus;

const char* const kTables[] = {"songs", "scores", "tags", "song_tags", "setlists", "setlist_items"};

// Members are destroyed in reverse order, so the controller goes before the service it was built
// on, and the service before the file service and database whose raw pointers it was given. Keep
// that order when adding members.
class FolderImportControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = library.openMain();
        files = std::make_unique<LocalFileService>(chooser, [this] { return appData.path(); });
        ChordProImportService::Dependencies d;
        d.chooser = &chooser;
        d.files = files.get();
        d.database = db.get();
        service = std::make_unique<ChordProImportService>(d);
        controller = std::make_unique<FolderImportController>(*service);
    }

    // Songs 0 to 3 in this order, with Jazz as row 2. The setlist names song A by X, which is in
    // the folder, and Nowhere, which matches nothing and must be reported as missing.
    PickedFolder folder() const {
        return {"Gigs",
                {{"Rock/a.cho", "{title: A}\n{artist: X}\nla"},
                 {"Rock/b.cho", "{title: B}\nlo"},
                 {"Jazz/c.cho", "{title: C}\nli"},
                 {"top.cho", "{title: Top}\nlu"},
                 {"Set.lst", "Set\nA - X\nNowhere"}}};
    }

    void loadAndWait() {
        controller->load(folder());
        // A fatal assertion leaves only this helper, so a test goes on after a failed wait and
        // then fails on its own checks.
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return controller->value().phase == Phase::ready; }));
    }
    void waitUntilNotRunning() {
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return controller->value().phase != Phase::running; }));
    }
    // One count per table in a fixed order, so two snapshots compare with ==.
    std::vector<std::int64_t> rowCounts() {
        std::vector<std::int64_t> out;
        for (const char* t : kTables) out.push_back(test::count(*db, std::string("SELECT COUNT(*) FROM ") + t));
        return out;
    }
    // Holds the database worker until the returned promise is set.
    std::shared_ptr<std::promise<void>> blockWorker() {
        auto gate = std::make_shared<std::promise<void>>();
        // The shared future can be copied into the queued job. Should a test end early, destroying
        // the promise also makes the future ready, so the worker does not hang.
        auto opened = gate->get_future().share();
        db->runThen([opened](DatabaseSession&) { opened.wait(); }, [](Outcome<std::monostate>) {});
        return gate;
    }

    test::LibraryFile library;
    test::TempDir appData;
    test::ScriptedChooser chooser;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<LocalFileService> files;
    std::unique_ptr<ChordProImportService> service;
    std::unique_ptr<FolderImportController> controller;
};

TEST_F(FolderImportControllerTest, ARunImportsTheSelectionAndReportsEveryRow) {
    loadAndWait();
    const auto& ready = controller->value();
    EXPECT_EQ(ready.preview->songs.size(), 4u);
    EXPECT_EQ(ready.selectedSongs.size(), 4u);
    // Takes row 2 out of the selection: three songs run and Jazz must still be waiting at the end.
    controller->toggleFolder("Jazz");
    controller->start();
    EXPECT_EQ(controller->value().phase, Phase::running);
    EXPECT_EQ(controller->value().countSongs(Status::importing), 3);
    waitUntilNotRunning();
    const auto& done = controller->value();
    EXPECT_EQ(done.phase, Phase::done);
    EXPECT_EQ(done.countSongs(Status::imported), 3);
    EXPECT_EQ(done.songStatuses[2], Status::waiting);
    EXPECT_EQ(done.setlistStatuses[0], Status::imported);
    EXPECT_EQ(done.missingSetlistSongs, (MissingSetlistSongs{{"Set", {"Nowhere"}}}));
    EXPECT_EQ(controller->importedUuids().size(), 3u);
    EXPECT_EQ(done.runTotal, 0);

    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM songs"), 3);
    // Nothing left to choose once done: a second start does nothing.
    controller->start();
    EXPECT_EQ(controller->value().phase, Phase::done);
}

TEST_F(FolderImportControllerTest, StopRollsTheRunBackAndKeepsTheSelection) {
    loadAndWait();
    const auto before = rowCounts();
    const auto selection = controller->value().selectedSongs;
    // The blocker is queued before the run, so the stop is requested while the worker is still
    // held and cannot have finished the import.
    auto gate = blockWorker();
    controller->start();
    controller->stop();
    gate->set_value();
    waitUntilNotRunning();
    EXPECT_EQ(controller->value().phase, Phase::ready);
    EXPECT_EQ(controller->value().countSongs(Status::waiting), 4);
    EXPECT_EQ(controller->value().selectedSongs, selection);
    EXPECT_TRUE(controller->importedUuids().empty());
    EXPECT_EQ(rowCounts(), before);

    // Resume: the same rows import.
    controller->start();
    waitUntilNotRunning();
    EXPECT_EQ(controller->value().phase, Phase::done);
    EXPECT_EQ(test::count(*db, "SELECT COUNT(*) FROM songs"), 4);
}

TEST_F(FolderImportControllerTest, LeavingDuringARunStoresNothing) {
    loadAndWait();
    const auto before = rowCounts();
    auto gate = blockWorker();
    controller->start();
    // Destroys the controller in the middle of the run; the gate opens only afterwards, so the
    // worker meets a run whose owner is gone.
    controller.reset();
    gate->set_value();
    // A job queued after the run sees the library as it was.
    EXPECT_EQ(rowCounts(), before);
}

TEST_F(FolderImportControllerTest, CallsOutOfPhaseDoNothing) {
    // Nothing has been loaded yet, so neither call may move the phase away from loading.
    controller->start();
    controller->stop();
    EXPECT_EQ(controller->value().phase, Phase::loading);
    loadAndWait();
    // Everything starts out selected, so one toggle leaves an empty selection.
    controller->toggleAll();
    controller->start();  // nothing pending
    EXPECT_EQ(controller->value().phase, Phase::ready);
}

}  // namespace
}  // namespace bramet
