/*
 * Drives the import controller over a real library database through load, start, stop and failure,
 * and checks the song statuses, the stored rows and two resources held during a run: the
 * screen-awake state and the sync holds. The fixture builds a small library of songs and setlists
 * in memory, and its helpers pump the main loop until the controller leaves a phase. Loading must
 * reach the ready phase before a run can start. The last test stands apart and checks how a
 * display name is cut from a path.
 */
#include <gtest/gtest.h>

#include "core/services/screen_awake.hpp"
#include "core/utils/serial_worker.hpp"
#include "features/backup/data/backup_library_fixture.hpp"
#include "features/import/data/songbook_pro_library_mapper.hpp"
#include "features/import/presentation/providers/folder_import_controller.hpp"
#include "../application/import_test_support.hpp"

namespace bramet {
namespace {

using nlohmann::json;
using RunPhase = FolderImportPhase;
using RunStatus = FolderImportItemStatus;

// The folder import screen's controller driving SongBook Pro runs on a real library.
class SongbookProRunTest : public ::testing::Test {
protected:
    // Built from the bottom up: the controller takes chordPro by reference, and chordPro takes the
    // address of files, so each must exist before the next. The service and awake members are
    // already constructed when SetUp runs.
    void SetUp() override {
        files = std::make_unique<LocalFileService>(chooser, [this] { return lib.dir.path(); });
        ChordProImportService::Dependencies d;
        d.chooser = &chooser;
        d.files = files.get();
        d.database = lib.db.get();
        chordPro = std::make_unique<ChordProImportService>(d);
        controller = std::make_unique<FolderImportController>(*chordPro);
        controller->useSongbookPro(&service, &awake);
    }

    // Setlist "Sunday": Beta, Alpha; setlist "Solo": Gamma. Sorted, the songs are Alpha, Beta, Gamma.
    PickedSongbookPro picked() const {
        // Contents refer to songs by Id, not by position: Sunday lists 2 then 1, which gives Beta
        // before Alpha.
        json data{{"songs", json::array({
                                json{{"Id", 1}, {"name", "Alpha"}, {"type", 1}, {"content", "[C]alpha"}},
                                json{{"Id", 2}, {"name", "Beta"}, {"type", 1}, {"content", "[D]beta"}},
                                json{{"Id", 3}, {"name", "Gamma"}, {"type", 1}, {"content", "[E]gamma"}},
                            })},
                  {"sets", json::array({
                               json{{"details", {{"Id", 1}, {"name", "Sunday"}}},
                                    {"contents", json::array({json{{"SongId", 2}}, json{{"SongId", 1}}})}},
                               json{{"details", {{"Id", 2}, {"name", "Solo"}}},
                                    {"contents", json::array({json{{"SongId", 3}}})}},
                           })}};
        return {"Backup", SongbookProLibraryMapper::map(data, "1.0", {}, [this] { return lib.now; })};
    }
    // Returns once the phase is ready, so the preview and the song statuses can be read right
    // after it.
    void loadAndWait() {
        controller->loadSongbookPro(
            picked(), [](std::string_view n) { return std::string(n) + " (SongBook Pro)"; }, "From SongbookPro");
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return controller->value().phase == RunPhase::ready; }));
    }
    // The two held checks run straight after start() with no pumping between, so both resources
    // must be taken before start() returns. They must be free again as soon as the phase is no
    // longer running, whether the run succeeded or failed.
    void startAndWait() {
        controller->start();
        EXPECT_TRUE(awake.isHeld());
        EXPECT_TRUE(holds.held());
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return controller->value().phase != RunPhase::running; }));
        EXPECT_FALSE(awake.isHeld()) << "the screen stays awake after the run";
        EXPECT_FALSE(holds.held()) << "sync stays held after the run";
    }
    // Finds a song's position in the preview, which is also its index in songStatuses and the
    // argument of toggleSong. An unknown title gives -1, which must not be cast to an array index.
    int index(const std::string& title) const {
        const auto& songs = controller->value().preview->songs;
        for (std::size_t i = 0; i < songs.size(); ++i) {
            if (songs[i].title == title) return static_cast<int>(i);
        }
        return -1;
    }

    test::BackupLibrary lib;
    test::ScriptedChooser chooser;
    SyncHolds holds;
    ScreenAwake awake{[](bool) { return readyTask(); }};
    std::shared_ptr<ThreadSerialWorker> worker = std::make_shared<ThreadSerialWorker>();
    // The service points into lib and holds and posts to worker, so those three are declared above
    // it and outlive it. The shared_ptr to the backup service has an empty deleter because lib
    // owns that object. No importer is needed, since picked() supplies a library that is already
    // mapped.
    SongbookProImportService service{{
        .importer = nullptr,
        .backups = std::shared_ptr<BackupService>(&lib.service, [](BackupService*) {}),
        .database = lib.db.get(),
        .holds = &holds,
        .post = [this](std::function<void()> job) { worker->post(std::move(job)); },
    }};
    std::unique_ptr<LocalFileService> files;
    std::unique_ptr<ChordProImportService> chordPro;
    std::unique_ptr<FolderImportController> controller;
};

TEST_F(SongbookProRunTest, ASetlistWithoutSomeOfItsSongsListsThemAsMissing) {
    lib.addText("Gamma", "[E]gamma");
    loadAndWait();
    const auto& ready = controller->value();
    EXPECT_EQ(ready.preview->source, FolderImportSource::songbookPro);
    // Gamma was stored with the same title and text before loading, so it is recognised at load
    // time, before any run.
    EXPECT_EQ(ready.songStatuses[static_cast<std::size_t>(index("Gamma"))], RunStatus::inLibrary);
    controller->toggleSong(index("Alpha"));  // Sunday comes without Alpha
    startAndWait();
    const auto& done = controller->value();
    EXPECT_EQ(done.phase, RunPhase::done);
    EXPECT_EQ(done.songStatuses[static_cast<std::size_t>(index("Beta"))], RunStatus::imported);
    EXPECT_EQ(done.songStatuses[static_cast<std::size_t>(index("Alpha"))], RunStatus::waiting);
    // A song left out by the user keeps the waiting status and is reported under the setlist that
    // wanted it.
    EXPECT_EQ(done.missingSetlistSongs, (MissingSetlistSongs{{"Sunday", {"Alpha"}}}));
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM scores"), 2);  // Gamma was there: Solo points to it
    // One item for Beta in Sunday and one for the existing Gamma in Solo.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM setlist_items"), 2);

}

TEST_F(SongbookProRunTest, AStopAndAFailureLeaveNothingAndReleaseTheHolds) {
    loadAndWait();
    // The database worker waits until the stop is asked, so the run is stopped half way.
    auto gate = std::make_shared<std::promise<void>>();
    // A shared future can be copied into the job, and its wait() can be called from a lambda that
    // is not mutable.
    auto opened = gate->get_future().share();
    lib.db->runThen([opened](DatabaseSession&) { opened.wait(); }, [](Outcome<std::monostate>) {});
    controller->start();
    EXPECT_EQ(controller->value().phase, RunPhase::running);
    controller->stop();
    // Opened only after stop(), so the run's database work cannot finish first. Without this line
    // the database worker would wait forever.
    gate->set_value();
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return controller->value().phase != RunPhase::running; }));
    EXPECT_EQ(controller->value().phase, RunPhase::ready);
    EXPECT_EQ(controller->value().countSongs(RunStatus::waiting), 3);
    EXPECT_FALSE(awake.isHeld());
    EXPECT_FALSE(holds.held());
    // Counts cannot be negative, so a sum of 0 proves that both tables are empty.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM scores") + lib.count("SELECT COUNT(*) FROM setlists"), 0);

    lib.run([](DatabaseSession& s) {
        // Makes each insert into setlists fail. The zero count of scores below then shows that
        // songs do not stay behind when their setlists cannot be stored.
        s.execute("CREATE TEMP TRIGGER refuse_setlists BEFORE INSERT ON setlists BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    });
    // Starts again from the ready phase that the stop left behind, without loading a second time.
    startAndWait();
    EXPECT_EQ(controller->value().phase, RunPhase::interrupted);
    EXPECT_TRUE(controller->value().runError.has_value());
    EXPECT_EQ(controller->value().countSongs(RunStatus::waiting), 3);
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM scores") + lib.count("SELECT COUNT(*) FROM tags"), 0);
}

TEST(PickedSongbookProTest, TheFileNameLosesFolderAndLastExtension) {
    // Both slash styles separate folders, only the last extension is cut, and a name that begins
    // with its only dot is kept whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/me/my.backup.sbpbackup", "my.backup"},
        {"C:\\Users\\me\\Gig.sbpbackup", "Gig"},
        {"/tmp/.sbpbackup", ".sbpbackup"},
        {"plain", "plain"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(PickedSongbookPro::fileNameOf(path), name) << path;
}

}  // namespace
}  // namespace bramet
