// Going back to a restore point through the running app, the real engine and
// the fake Google, from the first window and through the X server: two
// libraries on two data folders hold the same songs; three are deleted on
// the first and both sync; on "Backup and devices" the morning's point goes
// back, the progress dialog walks its steps, the songs are back on the first
// library and, after its run, on the second; "Undo" from the snack bar
// takes the restore back. The sheet and the dialog are drawn light and dark.

#include "support/second_library.hpp"
#include "support/settings_test_fixture.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "app/providers/sync_providers.hpp"
#include "core/data/services/file_chooser.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/sync/presentation/restore_pick_page.hpp"
#include "features/sync/presentation/library_online_card.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/x_input.hpp"
#include "sync_fake_google_overrides.hpp"

namespace bramet::settings_test {
namespace {

using fake::FakeGoogle;

struct SyncRestoreRootSong {
    const char* uuid;
    const char* title;
};
constexpr SyncRestoreRootSong kSyncRestoreRootSongs[] = {
    {"11111111-1111-4111-8111-111111111111", "Blackbird"},
    {"22222222-2222-4222-8222-222222222222", "Yesterday"},
    {"33333333-3333-4333-8333-333333333333", "Michelle"},
    {"44444444-4444-4444-8444-444444444444", "Something"},
    {"55555555-5555-4555-8555-555555555555", "Help"},
};

// The save-as dialog: answers with a path in the test's folder and keeps the names it was offered.
class SyncRestoreRootSaveAs : public FileChooser {
public:
    std::filesystem::path target;
    std::vector<std::string> suggested;
    void pickFile(const std::vector<std::string>&, std::function<void(std::optional<ChosenFile>)> done) override {
        done(std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    void saveFile(const std::string& name, std::function<void(std::optional<std::string>)> done) override {
        suggested.push_back(name);
        done(target.string());
    }
};

class SyncRestoreRootTest : public SettingsScreensTest {
protected:
    SyncRestoreRootTest() { boundSync = true; }
    FakeGoogle google;
    test::FakeBrowser browser;
    std::shared_ptr<test::MemoryRefreshTokenStore> keyring = std::make_shared<test::MemoryRefreshTokenStore>();

    void TearDown() override {
        second.stop();
        SettingsScreensTest::TearDown();
        setAppDataDirectoryOverride(std::nullopt);
    }
    ProviderScope::Overrides googleOverrides(std::shared_ptr<test::MemoryRefreshTokenStore> tokens,
                                             test::FakeBrowser& through) {
        return test::overridesThroughFakeGoogle(google, std::move(tokens), through);
    }
    void press(Gtk::Widget& widget) {
        settle();
        bringIntoView(widget);
        ASSERT_TRUE(test::clickAt(widget));
        test::flushInput();
        settle();
    }
    void pressTile(const std::string& key) {
        ASSERT_TRUE(waitFor([&] {
            if (!has(key)) return false;
            auto* tile = findNamed<Gtk::Button>(named<GroupedTile>(key), "tile");
            return tile && tile->get_mapped() && tile->get_allocated_width() > 1;
        })) << key;
        press(*findNamed<Gtk::Button>(named<GroupedTile>(key), "tile"));
    }
    SyncController& sync() { return scope().get(syncControllerProvider); }
    void look(AppThemeMode mode) {
        AppearanceInputs inputs;
        inputs.mode = mode;
        scope().get(themeControllerProvider).apply(inputs);
        settle();
    }
    void addSong(ProviderScope& in, const SyncRestoreRootSong& s) {
        const auto t = std::chrono::system_clock::now();
        Score song({.uuid = s.uuid, .title = s.title, .artist = "The Beatles",
                    .content = TextContent{std::string("{title: ") + s.title + "}\n[C]La la\n"}, .createdAt = t,
                    .updatedAt = t});
        bool saved = false;
        in.get(scoreRepositoryProvider).saveScore(song, [&](auto) { saved = true; });
        ASSERT_TRUE(waitFor([&] { return saved; }));
    }
    void deleteSong(ProviderScope& in, const std::string& uuid) {
        auto& repo = in.get(scoreRepositoryProvider);
        std::optional<Outcome<PendingDeletion>> deleted;
        repo.deleteSong(uuid, [&](Outcome<PendingDeletion> d) { deleted.emplace(std::move(d)); });
        ASSERT_TRUE(waitFor([&] { return deleted.has_value(); }));
        ASSERT_TRUE(deleted->ok()) << deleted->errorMessage();
        bool committed = false;
        repo.commitDeletion(deleted->value(), [&](auto) { committed = true; });
        ASSERT_TRUE(waitFor([&] { return committed; }));
    }
    std::size_t songCount(ProviderScope& in) {
        std::optional<Outcome<std::vector<Song>>> read;
        in.get(scoreRepositoryProvider).getAllSongs([&](Outcome<std::vector<Song>> s) { read.emplace(std::move(s)); });
        EXPECT_TRUE(waitFor([&] { return read.has_value(); }));
        return read && read->ok() ? read->value().size() : 0;
    }
    // The live songs' titles by uuid.
    std::map<std::string, std::string> titles(ProviderScope& in) {
        std::optional<Outcome<std::vector<Song>>> read;
        in.get(scoreRepositoryProvider).getAllSongs([&](Outcome<std::vector<Song>> s) { read.emplace(std::move(s)); });
        EXPECT_TRUE(waitFor([&] { return read.has_value(); }));
        std::map<std::string, std::string> byUuid;
        if (read && read->ok()) {
            for (const auto& song : read->value()) byUuid[song.uuid] = song.title;
        }
        return byUuid;
    }
    void retitle(ProviderScope& in, const std::string& uuid, const std::string& title) {
        std::optional<Outcome<std::optional<Score>>> stored;
        in.get(scoreRepositoryProvider)
            .updateScore(
                uuid, [title](const Score& current) { return std::optional<Score>(current.copyWith({.title = title})); },
                [&](Outcome<std::optional<Score>> s) { stored.emplace(std::move(s)); });
        ASSERT_TRUE(waitFor([&] { return stored.has_value(); }));
        ASSERT_TRUE(stored->ok() && stored->value().has_value());
    }
    SyncRunResult runOn(SyncController& controller) {
        auto running = controller.syncNow();
        EXPECT_TRUE(waitFor([&] { return running.done(); }));
        return running.done() && !running.failed() ? running.result() : SyncRunResult{};
    }
    std::string text(const std::string& name) { return named<Gtk::Label>(name).get_text(); }
    // The first library with the five songs, turned online from its card on
    // "Backup and devices"; its first run took the day's point.
    void turnOnFirst() {
        setAppDataDirectoryOverride(dir.path());
        auto overrides = googleOverrides(keyring, browser);
        overrides.push_back(backupFileChooserProvider.overrideWithValue(std::static_pointer_cast<FileChooser>(chooser)));
        start(std::move(overrides));
        for (const auto& song : kSyncRestoreRootSongs) addSong(scope(), song);
        ASSERT_TRUE(waitFor([&] { return sync().value().loaded; }));
        press(named<Gtk::Button>("home_settings"));
        pressTile("settings-backup");
        ASSERT_TRUE(waitFor([&] { return router().location() == "/settings/backup"; }));
        ASSERT_TRUE(waitFor([&] { return has("library_online_card"); }));
        settle();
        press(*findNamed<Gtk::Button>(named<LibraryOnlineCard>("library_online_card"), "library-card-button"));
        pressTile("library-service-drive");
        ASSERT_TRUE(waitFor([&] { return has("library-card-online"); })) << sync().value().error.value_or("");
        ASSERT_TRUE(waitFor([&] { return sync().value().versions.size() == 1; }));
    }
    // The second library, on its own data folder, off to the side of the
    // first window, turned on: it takes the first one's songs.
    void startSecondOnline() { second.startOnline(googleOverrides(secondKeyring, secondBrowser)); }
    SyncController& secondSync() { return second.sync(); }

    std::shared_ptr<SyncRestoreRootSaveAs> chooser = std::make_shared<SyncRestoreRootSaveAs>();
    test::FakeBrowser secondBrowser;
    std::shared_ptr<test::MemoryRefreshTokenStore> secondKeyring = std::make_shared<test::MemoryRefreshTokenStore>();
    test::SecondLibrary second{[this](const std::function<bool()>& condition) { return waitFor(condition); }};
};

TEST_F(SyncRestoreRootTest, GoingBackToTheMorningsPointBringsTheSongsBackOnBothLibrariesAndUndoTakesItBack) {
    ASSERT_NO_FATAL_FAILURE(turnOnFirst());
    // The first run took the day's point: the library with all five songs.
    const std::string morning = sync().value().versions.front().name();

    // The second library, on its own data folder, off to the side of the first window.
    ASSERT_NO_FATAL_FAILURE(startSecondOnline());
    auto& secondSync = this->secondSync();
    ASSERT_EQ(songCount(second.scope()), 5u);

    // Three songs deleted on the first library reach the second.
    for (int i = 0; i < 3; ++i) deleteSong(scope(), kSyncRestoreRootSongs[i].uuid);
    ASSERT_EQ(runOn(sync()).status, SyncRunStatus::done);
    ASSERT_EQ(runOn(secondSync).status, SyncRunStatus::done);
    ASSERT_EQ(songCount(scope()), 2u);
    ASSERT_EQ(songCount(second.scope()), 2u);
    EXPECT_EQ(sync().value().versions.size(), 1u) << "one point a day";

    // The morning's row on "Backup and devices", its sheet, and going back.
    const std::string row = "version-" + morning;
    ASSERT_TRUE(waitFor([&] { return has(row); }));
    pressTile(row);
    ASSERT_TRUE(waitFor([&] { return has("restore-all"); }));
    EXPECT_EQ(std::string(named<Gtk::Button>("restore-all").get_label()).rfind("Go back to today at ", 0), 0u)
        << named<Gtk::Button>("restore-all").get_label();
    shoot("sync_bound_restore_sheet_en_light");
    look(AppThemeMode::dark);
    shoot("sync_bound_restore_sheet_en_dark");
    look(AppThemeMode::light);
    // The first download waits, so the dialog can be looked at while it works.
    google.failNext(fake::FakeRequestKind::media, fake::FakeFault::hold);
    press(named<Gtk::Button>("restore-all"));
    ASSERT_TRUE(waitFor([&] { return has("restore_progress_dialog") && google.heldCount() > 0; }));
    shoot("sync_bound_restore_progress_en_light");
    EXPECT_TRUE(sync().value().restoreStep.has_value());
    google.releaseHolds();
    // The run's safety backup may say its own line first; the restore's comes after it.
    ASSERT_TRUE(waitFor([&] {
        return !has("restore_progress_dialog") && has("snack_bar_text") &&
               text("snack_bar_text").rfind("Library went back to today at ", 0) == 0;
    })) << sync().value().error.value_or("");
    EXPECT_EQ(songCount(scope()), 5u) << "the songs are back on the first library";
    ASSERT_TRUE(waitFor([&] { return sync().value().versions.size() == 2; })) << "the before-restore point is listed";

    // The second library takes the restored songs with its next run.
    ASSERT_EQ(runOn(secondSync).status, SyncRunStatus::done);
    EXPECT_EQ(songCount(second.scope()), 5u) << "and on the second, after its run";

    // "Undo" from the snack bar goes back to the library as it was before
    // the restore, through the dialog again.
    ASSERT_TRUE(has("snack_bar_action"));
    look(AppThemeMode::dark);
    google.failNext(fake::FakeRequestKind::media, fake::FakeFault::hold);
    press(named<Gtk::Button>("snack_bar_action"));
    ASSERT_TRUE(waitFor([&] { return has("restore_progress_dialog") && google.heldCount() > 0; }));
    shoot("sync_bound_restore_progress_en_dark");
    google.releaseHolds();
    ASSERT_TRUE(waitFor([&] { return !has("restore_progress_dialog") && has("snack_bar_text"); }));
    ASSERT_TRUE(waitFor([&] { return songCount(scope()) == 2u; })) << "the undo deleted the three songs again";
    ASSERT_EQ(runOn(secondSync).status, SyncRunStatus::done);
    EXPECT_EQ(songCount(second.scope()), 2u);

    second.stop();
}

TEST_F(SyncRestoreRootTest, TakingTwoSongsFromTheMorningsPointBringsBackOnlyThoseOnBothLibraries) {
    ASSERT_NO_FATAL_FAILURE(turnOnFirst());
    const std::string morning = sync().value().versions.front().name();
    ASSERT_NO_FATAL_FAILURE(startSecondOnline());
    auto& secondSync = this->secondSync();

    // After the point: Blackbird, Yesterday and Michelle deleted, Something
    // retitled, a new song added; the second library takes all of it.
    for (int i = 0; i < 3; ++i) deleteSong(scope(), kSyncRestoreRootSongs[i].uuid);
    retitle(scope(), kSyncRestoreRootSongs[3].uuid, "Something new");
    const SyncRestoreRootSong letItBe{"66666666-6666-4666-8666-666666666666", "Let It Be"};
    addSong(scope(), letItBe);
    ASSERT_EQ(runOn(sync()).status, SyncRunStatus::done);
    ASSERT_EQ(runOn(secondSync).status, SyncRunStatus::done);
    const std::map<std::string, std::string> before = titles(scope());
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(titles(second.scope()), before);

    // The point's sheet, "Take only some songs" (in Italian): the songs that differ from now.
    scope().get(appMessagesProvider).setLocale("it");
    settle();
    const std::string row = "version-" + morning;
    ASSERT_TRUE(waitFor([&] { return has(row); }));
    pressTile(row);
    ASSERT_TRUE(waitFor([&] { return has("restore-some"); }));
    press(named<Gtk::Button>("restore-some"));
    ASSERT_TRUE(waitFor([&] { return has("pick-take") && named<Gtk::Widget>("restore_pick_view").get_mapped(); }))
        << "the pick page never listed the point's songs";
    auto& view = named<RestorePickView>("restore_pick_view");
    ASSERT_TRUE(waitFor([&] { return view.list().rowCount() > 0; }));
    EXPECT_EQ(view.list().rowCount(), 4u) << "three deleted and one retitled; Help is as it was";
    EXPECT_FALSE(view.model().rowOf(kSyncRestoreRootSongs[4].uuid).has_value());
    EXPECT_FALSE(view.model().rowOf(letItBe.uuid).has_value()) << "a song the point never had is not offered";
    auto pressRow = [&](const std::string& uuid) {
        const auto at = view.model().rowOf(uuid);
        ASSERT_TRUE(at) << uuid;
        auto& list = view.list();
        list.scrollToRow(*at);
        settle();
        const double y = list.geometry().rowTop(*at) - list.offset() + RestorePickView::kRowExtent / 2;
        ASSERT_TRUE(test::clickAt(list, 60, y));
        test::flushInput();
        settle();
    };
    auto& take = named<Gtk::Button>("pick-take");
    // Each tick reaches the button's count a turn of the loop after the
    // click: wait for it before the next row's click.
    auto takes = [&](const std::string& label) {
        return waitFor([&] { return std::string(take.get_label()) == label; });
    };
    pressRow(kSyncRestoreRootSongs[0].uuid);
    ASSERT_TRUE(takes("Prendi 1 brano")) << take.get_label();
    pressRow(kSyncRestoreRootSongs[1].uuid);
    ASSERT_TRUE(takes("Prendi 2 brani")) << take.get_label();
    shoot("sync_bound_restore_pick_it_light");
    look(AppThemeMode::dark);
    shoot("sync_bound_restore_pick_it_dark");
    look(AppThemeMode::light);
    press(take);
    ASSERT_TRUE(waitFor([&] {
        return !has("restore_progress_dialog") && has("snack_bar_text") && text("snack_bar_text") == "2 brani ripresi";
    })) << sync().value().error.value_or("");
    shoot("sync_bound_restore_some_done_it_light");

    // Blackbird and Yesterday are back; Michelle stays deleted, Something
    // keeps its new title, the new song stays.
    std::map<std::string, std::string> expected = before;
    expected[kSyncRestoreRootSongs[0].uuid] = "Blackbird";
    expected[kSyncRestoreRootSongs[1].uuid] = "Yesterday";
    ASSERT_TRUE(waitFor([&] { return titles(scope()).size() == 5u; }));
    EXPECT_EQ(titles(scope()), expected);
    ASSERT_EQ(runOn(secondSync).status, SyncRunStatus::done);
    EXPECT_EQ(titles(second.scope()), expected) << "and on the second, after its run";
}

TEST_F(SyncRestoreRootTest, TheReportIsSavedThroughTheSaveAsDialogWithBothDevicesStateFiles) {
    chooser->target = dir.path() / "saved-report.txt";
    ASSERT_NO_FATAL_FAILURE(turnOnFirst());
    ASSERT_NO_FATAL_FAILURE(startSecondOnline());
    ASSERT_EQ(runOn(sync()).status, SyncRunStatus::done);
    const std::string self = sync().value().deviceId.value_or("?");
    const std::string other = secondSync().value().deviceId.value_or("?");
    const std::string name = sync().value().deviceName.value_or("?");

    ASSERT_TRUE(waitFor([&] { return has("sync-send-report"); }));
    pressTile("sync-send-report");
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(chooser->target); }))
        << "offered: " << chooser->suggested.size() << (has("snack_bar_text") ? " · " + text("snack_bar_text") : "");
    EXPECT_EQ(chooser->suggested, std::vector<std::string>{"bramet-sync.txt"});
    std::ifstream in(chooser->target);
    std::stringstream saved;
    saved << in.rdbuf();
    const std::string report = saved.str();
    EXPECT_TRUE(report.starts_with("Bramet, sync in prova\nDispositivo: " + name + " (" + self + ")\n"
                                   "Sync acceso: sì\nPermesso su Drive: presente\nUltimo giro: "))
        << report;
    // Its sections in order, the last one listing each device's state file.
    std::size_t at = 0;
    for (const char* section :
         {"\nAvviato da: ", "\nIn attesa di un file:\n", "\nUltimi giri (dal più recente):\n  ", "\nFile di stato visti:\n"}) {
        const auto found = report.find(section, at);
        ASSERT_NE(found, std::string::npos) << section << " in\n" << report;
        at = found;
    }
    std::vector<std::string> stateFiles;
    const std::string listed = "\nFile di stato visti:\n";
    std::istringstream tail(report.substr(report.find(listed) + listed.size()));
    for (std::string line; std::getline(tail, line);) stateFiles.push_back(line);
    ASSERT_EQ(stateFiles.size(), 2u) << report;
    EXPECT_TRUE(std::is_sorted(stateFiles.begin(), stateFiles.end()));
    EXPECT_EQ(std::count_if(stateFiles.begin(), stateFiles.end(), [&](const std::string& l) { return l.rfind("  " + self, 0) == 0; }), 1)
        << report;
    EXPECT_EQ(std::count_if(stateFiles.begin(), stateFiles.end(), [&](const std::string& l) { return l.rfind("  " + other, 0) == 0; }), 1)
        << report;
    // Numbers and names, never the songs or the grant.
    for (const auto& song : kSyncRestoreRootSongs) EXPECT_EQ(report.find(song.title), std::string::npos) << song.title;
    EXPECT_EQ(report.find("La la"), std::string::npos);
    EXPECT_EQ(report.find("token"), std::string::npos) << report;
}

}  // namespace
}  // namespace bramet::settings_test
