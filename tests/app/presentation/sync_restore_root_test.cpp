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

#include "app/providers/sync_providers.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/sync/presentation/library_online_card.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"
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

class SyncRestoreRootTest : public SettingsScreensTest {
protected:
    SyncRestoreRootTest() { boundSync = true; }
    FakeGoogle google;
    test::FakeBrowser browser;
    std::shared_ptr<test::MemoryRefreshTokenStore> keyring = std::make_shared<test::MemoryRefreshTokenStore>();

    void TearDown() override {
        SettingsScreensTest::TearDown();
        setAppDataDirectoryOverride(std::nullopt);
    }
    ProviderScope::Overrides googleOverrides(std::shared_ptr<test::MemoryRefreshTokenStore> tokens,
                                             test::FakeBrowser& through) {
        return test::overridesThroughFakeGoogle(google, std::move(tokens), through);
    }
    void press(Gtk::Widget& widget) {
        settle();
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
    SyncRunResult runOn(SyncController& controller) {
        auto running = controller.syncNow();
        EXPECT_TRUE(waitFor([&] { return running.done(); }));
        return running.done() && !running.failed() ? running.result() : SyncRunResult{};
    }
    std::string text(const std::string& name) { return named<Gtk::Label>(name).get_text(); }
};

TEST_F(SyncRestoreRootTest, GoingBackToTheMorningsPointBringsTheSongsBackOnBothLibrariesAndUndoTakesItBack) {
    setAppDataDirectoryOverride(dir.path());
    start(googleOverrides(keyring, browser));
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
    // The first run took the day's point: the library with all five songs.
    ASSERT_TRUE(waitFor([&] { return sync().value().versions.size() == 1; }));
    const std::string morning = sync().value().versions.front().name();

    // The second library, on its own data folder, off to the side of the first window.
    test::TempDir secondDir;
    test::FakeBrowser secondBrowser;
    auto secondKeyring = std::make_shared<test::MemoryRefreshTokenStore>();
    auto secondWindow = std::make_unique<Gtk::Window>();
    StartUpOptions options = test::secondLibraryOptions(*secondWindow, secondDir.path());
    options.overrides = googleOverrides(secondKeyring, secondBrowser);
    options.overrides.push_back(
        preferencesStoreProvider.overrideWithValue(std::make_shared<test::MemoryPreferencesStore>()));
    options.overrides.insert(options.overrides.begin(), test::offlineCoverArt());
    auto second = std::make_unique<AppStartUp>(std::move(options));
    second->startApp();
    ASSERT_TRUE(waitFor([&] { return second->phase() == AppStartUp::Phase::running; }));
    auto& secondSync = second->scope()->get(syncControllerProvider);
    ASSERT_TRUE(waitFor([&] { return secondSync.value().loaded; }));
    auto enabling = secondSync.enable();
    ASSERT_TRUE(waitFor([&] { return enabling.done(); }));
    ASSERT_EQ(enabling.result().status, SyncRunStatus::done) << enabling.result().message.value_or("");
    ASSERT_EQ(songCount(*second->scope()), 5u);

    // Three songs deleted on the first library reach the second.
    for (int i = 0; i < 3; ++i) deleteSong(scope(), kSyncRestoreRootSongs[i].uuid);
    ASSERT_EQ(runOn(sync()).status, SyncRunStatus::done);
    ASSERT_EQ(runOn(secondSync).status, SyncRunStatus::done);
    ASSERT_EQ(songCount(scope()), 2u);
    ASSERT_EQ(songCount(*second->scope()), 2u);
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
    EXPECT_EQ(songCount(*second->scope()), 5u) << "and on the second, after its run";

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
    EXPECT_EQ(songCount(*second->scope()), 2u);

    if (secondWindow->get_child()) secondWindow->remove();
    second.reset();
    secondWindow.reset();
}

}  // namespace
}  // namespace bramet::settings_test
