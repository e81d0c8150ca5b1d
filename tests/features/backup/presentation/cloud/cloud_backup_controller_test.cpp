#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/backup/data/cloud/cloud_backup_sync_service.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/google_drive_backup_storage.hpp"
#include "features/backup/application/cloud/network_changes.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "support/fake_timer_source.hpp"
#include "support/main_loop_pump.hpp"
#include "support/main_thread_io_watch.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;
using fake::FakeDriveFile;
using fake::FakeFault;
using fake::FakeGoogle;
using fake::FakeRequestKind;
using test::MemorySettings;

// The overrides capture this and reach into the other members, so scope is declared last: it is
// destroyed first, while the fakes, the timers and the folder still exist. For the same reason
// google comes before auth, which is built from it.
struct ControllerFixture : ::testing::Test {
    FakeGoogle google;
    std::shared_ptr<test::FakeAuthenticator> auth = std::make_shared<test::FakeAuthenticator>(google);
    std::shared_ptr<MemorySettings> repo = std::make_shared<MemorySettings>();
    std::shared_ptr<test::RecordingAnalyticsService> analytics = std::make_shared<test::RecordingAnalyticsService>();
    test::FakeTimerSource timers;
    test::TempDir dir;
    // Read anew at each probe, so a test can take the network down or bring it back after start().
    NetworkKind network = NetworkKind::wifi;
    // How many times the sync service asked for the network kind; a test can wait on it to know
    // that a retry really ran.
    int probes = 0;
    // The network monitor's news, told by hand.
    std::shared_ptr<NetworkChanges> networkChanges = std::make_shared<NetworkChanges>();
    std::unique_ptr<ProviderScope> scope;

    // Whatever the first settings read must find, such as connected() or holdReads, has to be set
    // before this call, because loading begins at its end.
    void start() {
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appSettingsProvider.overrideWith([this](ProviderScope&) {
                // The clock stands still, so tests can ask whether a last sync was stored but not
                // tell two syncs apart by time.
                return std::make_shared<AppSettingsNotifier>(repo, timers, [] { return DateTime::local({}); });
            }),
            analyticsServiceProvider.overrideWithValue(analytics),
            driveAuthenticatorProvider.overrideWithValue(auth),
            cloudBackupStorageProvider.overrideWith([this](ProviderScope&) -> std::shared_ptr<CloudBackupStorage> {
                auto client = std::make_shared<DriveApiClient>(
                    std::make_shared<SoupHttpClient>(), [this](bool f) { return auth->accessToken(f); },
                    google.baseUrl());
                return std::make_shared<GoogleDriveBackupStorage>(auth, client);
            }),
            deviceIdentityServiceProvider.overrideWith([this](ProviderScope&) {
                // The fixed id "dev-1" is what the upload test later looks for in the metadata of
                // the uploaded entry.
                return std::make_shared<DeviceIdentityService>(
                    repo, [] { return std::optional<std::string>("Laptop"); }, [] { return std::string("dev-1"); });
            }),
            cloudBackupSyncServiceProvider.overrideWith([this](ProviderScope& s) {
                // The summary is a constant and the archive is not opened for it, which lets
                // localArchive() write a few bytes of text instead of a real zip.
                return std::make_shared<CloudBackupSyncService>(
                    s.share(cloudBackupStorageProvider),
                    [](std::string) { return readyTask(BackupSummaryData{3, 1, true}); },
                    [this] {
                        ++probes;
                        return readyTask(network);
                    },
                    [] { return std::string("1.0.0"); });
            }),
            cloudBackupProvider.overrideWith([this](ProviderScope& s) {
                // The controller gets the test's own folder as its base, so downloads land under
                // cloud_restore inside it and go away with it.
                return std::make_shared<CloudBackupController>(s, [this] { return dir.path(); });
            }),
            networkChangesProvider.overrideWithValue(networkChanges),
        });
        settings();  // starts loading
    }

    AppSettingsNotifier& settings() { return scope->get(appSettingsProvider); }
    CloudBackupController& controller() { return scope->get(cloudBackupProvider); }
    const CloudBackupState& state() { return controller().value(); }
    template <typename V>
    V await(Task<V> task) {
        // The task needs the main loop to advance, so the loop is run until it is done; result()
        // is valid to read only after that.
        runUntilDone(task);
        return task.result();
    }
    void await(Task<void> task) {
        runUntilDone(task);
        task.result();
    }
    // Writes to the store and not to the notifier, so it works only before start(); later on a
    // test uses settings().setCloudBackupEnabled().
    void connected() {
        repo->stored.cloudBackupEnabled = true;
        repo->stored.cloudBackupProvider = "gdrive";
    }
    // Puts the backup folder into the fake Drive and returns its id, which a test gives as parent
    // to the files that list() should find.
    std::string folder() {
        FakeDriveFile f;
        f.name = "Bramet";
        f.mimeType = DriveApiClient::kFolderMimeType;
        return google.addFile(f).id;
    }
    // The name is written into the content too, so archives with different names also differ in
    // their bytes.
    std::string localArchive(const std::string& name) {
        auto path = dir.path() / name;
        std::ofstream(path, std::ios::binary) << "PK " << name;
        return path.string();
    }
};

// Two reasons for load() to do nothing: first the settings are still being read, then they are
// there but name no provider. Neither may send a request.
TEST_F(ControllerFixture, LoadStaysInitialWithoutSettingsOrAProvider) {
    repo->holdReads = true;
    start();
    await(controller().load());
    EXPECT_EQ(state(), CloudBackupState{});
    repo->holdReads = false;
    // Answers the read that start() began. holdReads is cleared first so that later reads are not
    // held as well.
    repo->held.front()(repo->stored, nullptr);
    await(controller().load());
    EXPECT_EQ(state(), CloudBackupState{});
    EXPECT_TRUE(google.requests().empty());
}

TEST_F(ControllerFixture, ConnectLoadAndDisconnect) {
    start();
    // A refused consent counts as a choice, not a failure: no account, no error, and the settings
    // stay off.
    auth->userAccepts = false;
    auth->signedIn = false;
    await(controller().connect());
    EXPECT_FALSE(state().account);
    EXPECT_FALSE(state().error);
    EXPECT_FALSE(settings().state().get().value()->cloudBackupEnabled);

    auth->userAccepts = true;
    await(controller().connect());
    ASSERT_TRUE(state().account);
    EXPECT_EQ(state().account->label(), "Ada Lovelace");
    EXPECT_TRUE(state().entries.empty());
    ASSERT_TRUE(state().quota);
    EXPECT_EQ(settings().state().get().value()->cloudBackupProvider, "gdrive");
    // No test code made this folder; connecting created it.
    EXPECT_TRUE(google.folderNamed("Bramet"));

    await(controller().disconnect());
    EXPECT_EQ(state(), CloudBackupState{});
    EXPECT_EQ(auth->revokes, 1);
    EXPECT_FALSE(settings().state().get().value()->cloudBackupProvider);
}

// While connect() waits for the user's consent the controller is busy, and a second operation
// returns at once with nothing done instead of queueing.
TEST_F(ControllerFixture, GuardedOperationsRunOneAtATime) {
    connected();
    start();
    auth->pendingConsent.emplace();
    auto signingIn = controller().connect();
    EXPECT_TRUE(state().busy);
    // Counted after connect() has started, so that any request of its own is not blamed on the two
    // calls below.
    const auto before = google.requests().size();
    await(controller().load());
    EXPECT_EQ(await(controller().downloadForRestore({"x", "x.bramet", {}, {}})), std::nullopt);
    EXPECT_EQ(google.requests().size(), before);
    // Even a refusal has to release the busy mark, or the controller would turn down later
    // operations for good.
    auth->pendingConsent->complete(false);
    runUntilDone(signingIn);
    EXPECT_FALSE(state().busy);
}

TEST_F(ControllerFixture, LoadFailures) {
    connected();
    start();
    // The fault hits one request only, which is why the next load() succeeds and clears the error.
    google.failNext(FakeRequestKind::about, FakeFault::forbidden, "insufficientPermissions");
    await(controller().load());
    EXPECT_FALSE(state().account);
    ASSERT_TRUE(state().error);
    EXPECT_EQ(state().error->type(), CloudBackupErrorType::permissionDenied);
    EXPECT_FALSE(state().busy);

    await(controller().load());
    ASSERT_TRUE(state().quota);
    EXPECT_FALSE(state().error);
    // A quota that cannot be read keeps the one before; the list still changes.
    folder();
    google.failNext(FakeRequestKind::about, FakeFault::serverError);
    // A quota read that got through would show 999. The state keeps 1234, read by the load()
    // above, while the upload itself still counts as done.
    google.quotaUsage = 999;
    auto entry = await(controller().uploadArchive(localArchive("one.bramet")));
    ASSERT_TRUE(entry.entry);
    EXPECT_EQ(state().entries.size(), 1u);
    EXPECT_EQ(state().quota->usage, 1234);
}

TEST_F(ControllerFixture, UploadsAreRecordedAndCounted) {
    start();
    // A skipped upload must leave no trace: identityWrites stays 0, so the device identity is not
    // stored until an upload really goes ahead.
    EXPECT_EQ(await(controller().uploadArchive(localArchive("a.bramet"))).skip, CloudSyncSkip::disabled);
    EXPECT_EQ(repo->identityWrites, 0);

    settings().setCloudBackupEnabled(true, "gdrive");
    // With the library online through sync, the upload is skipped even though cloud backup is
    // enabled.
    scope->get(syncControllerProvider).replace(SyncUiState{.loaded = true, .enabled = true});
    EXPECT_EQ(await(controller().uploadArchive(localArchive("a.bramet"))).skip, CloudSyncSkip::libraryOnline);
    EXPECT_EQ(repo->identityWrites, 0);
    scope->get(syncControllerProvider).replace(SyncUiState{.loaded = true});

    // A refused upload start is a failure, not a skip: it raises the failure count, stores a
    // message for the user and leaves the last sync unset.
    google.failNext(FakeRequestKind::uploadStart, FakeFault::forbidden, "storageQuotaExceeded");
    auto failed = await(controller().uploadArchive(localArchive("a.bramet")));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(state().uploadFailureCount, 1);
    EXPECT_EQ(state().uploadFailure, failed.error);
    EXPECT_EQ(settings().state().get().value()->cloudBackupLastError, "Spazio esaurito su Google Drive");
    EXPECT_FALSE(settings().state().get().value()->cloudBackupLastSync);
    EXPECT_FALSE(state().uploadingName);

    auto done = await(controller().uploadArchive(localArchive("b.bramet"), true));
    ASSERT_TRUE(done.entry);
    EXPECT_EQ(done.entry->metadata->deviceId, "dev-1");
    // The count is not reset by a success: it stays 1 from the upload before, while the stored
    // error text is cleared.
    EXPECT_EQ(state().uploadFailureCount, 1);
    EXPECT_FALSE(settings().state().get().value()->cloudBackupLastError);
    EXPECT_TRUE(settings().state().get().value()->cloudBackupLastSync);
    ASSERT_EQ(state().entries.size(), 1u);
    // One event after four calls: the two skips and the failure reported none. The second
    // argument, true, is what becomes autoBackup "1".
    ASSERT_EQ(analytics->events.size(), 1u);
    EXPECT_EQ(analytics->events[0].event, AnalyticsEvent::backupDone);
    EXPECT_EQ(analytics->events[0].properties,
              (AnalyticsProperties{{AnalyticsKey::to, "drive"}, {AnalyticsKey::autoBackup, "1"}}));
}

TEST_F(ControllerFixture, DownloadDeleteAndUnexpectedFailures) {
    start();
    const std::string parent = folder();
    FakeDriveFile evil;
    evil.name = "../../evil/..";
    evil.parents = {parent};
    evil.content = "PK";
    google.addFile(evil);
    FakeDriveFile plain;
    plain.name = "sub/Bramet_backup.bramet";
    plain.parents = {parent};
    google.addFile(plain);
    // Listed straight from the storage, so the controller has not loaded anything when the deletes
    // below begin.
    auto entries = await(scope->get(cloudBackupStorageProvider).list());
    ASSERT_EQ(entries.size(), 2u);

    // Each download in a folder of its own under cloud_restore, by its own
    // name: the same archive fetched twice (as by two instances at once)
    // lands in two files, neither written over.
    std::set<fs::path> downloaded;
    // The order of the list is not relied on; the entries are told apart by name.
    const auto& evilEntry = entries[0].name == evil.name ? entries[0] : entries[1];
    const auto& plainEntry = entries[0].name == evil.name ? entries[1] : entries[0];
    // "../../evil/.." ends in "..", which is no usable name, so the fixed one is taken;
    // "sub/Bramet_backup.bramet" keeps its last part.
    for (const auto& [entry, name] : {std::pair{evilEntry, std::string("cloud_backup.bramet")},
                                      std::pair{plainEntry, std::string("Bramet_backup.bramet")},
                                      std::pair{plainEntry, std::string("Bramet_backup.bramet")}}) {
        auto path = await(controller().downloadForRestore(entry));
        ASSERT_TRUE(path);
        // Two steps up from the file: first the download's own folder, then cloud_restore. A name
        // that climbed out would fail here.
        EXPECT_EQ(fs::path(*path).parent_path().parent_path(), dir.path() / "cloud_restore");
        EXPECT_EQ(fs::path(*path).filename().string(), name);
        EXPECT_TRUE(fs::exists(*path));
        downloaded.insert(*path);
    }
    EXPECT_EQ(downloaded.size(), 3u);
    // Looked at again once all three are done, since preparing a later download must not clear
    // away a recent one.
    for (const auto& path : downloaded) EXPECT_TRUE(fs::exists(path)) << path;

    await(controller().deleteEntry(entries[0]));
    EXPECT_EQ(state().entries.size(), 1u);
    // A failed delete is reported in the state, with the HTTP status in the error code.
    google.failNext(FakeRequestKind::remove, FakeFault::serverError);
    await(controller().deleteEntry(entries[1]));
    ASSERT_TRUE(state().error);
    EXPECT_EQ(state().error->code(), "http:500");

    // A folder that cannot be made: an error with the failure's type, not its
    // text (a file in the temp folder's place is no folder of the app's own).
    std::ofstream(dir.path() / "cloud_restore_blocker") << "x";
    // A second controller on the same scope, with a plain file where its folder should be. It has
    // its own state, hence value() on it and not state().
    auto blocked = std::make_shared<CloudBackupController>(*scope, [this] { return dir.path() / "cloud_restore_blocker"; });
    EXPECT_FALSE(await(blocked->downloadForRestore(entries[1])));
    ASSERT_TRUE(blocked->value().error);
    EXPECT_EQ(blocked->value().error->type(), CloudBackupErrorType::unknown);
    EXPECT_EQ(blocked->value().error->code(), "unexpected:bramet::ForeignFolderError")
        << *blocked->value().error->code();
}

// Consent alone: unlike connect(), it succeeds from a signed-out start without showing an account
// or enabling cloud backup.
TEST_F(ControllerFixture, AuthorizeDriveFileLeavesTheSettingsAlone) {
    start();
    auth->signedIn = false;
    EXPECT_TRUE(await(controller().authorizeDriveFile()));
    EXPECT_EQ(state(), CloudBackupState{});
    EXPECT_FALSE(settings().state().get().value()->cloudBackupEnabled);
}

TEST(CloudRestoreNameTest, NamesStayInsideTheFolder) {
    EXPECT_EQ(CloudBackupController::restoreFileName("Bramet_backup_1.bramet"), "Bramet_backup_1.bramet");
    // Both kinds of slash separate parts, whatever the platform: "a/b\c.bramet" gives "c.bramet".
    EXPECT_EQ(CloudBackupController::restoreFileName("a/b\\c.bramet"), "c.bramet");
    // In each of these the last part is empty, "." or "..": "dir/" leaves an empty one and "x/.."
    // leaves "..". All fall back to the fixed name.
    for (const char* bad : {"", ".", "..", "x/..", "dir/"}) {
        EXPECT_EQ(CloudBackupController::restoreFileName(bad), "cloud_backup.bramet") << bad;
    }
}

TEST_F(ControllerFixture, TheDownloadFolderIsPreparedOffTheMainLoop) {
    start();
    const std::string parent = folder();
    FakeDriveFile archive;
    archive.name = "Bramet_backup.bramet";
    archive.parents = {parent};
    archive.content = "PK";
    google.addFile(archive);
    auto entries = await(scope->get(cloudBackupStorageProvider).list());
    ASSERT_EQ(entries.size(), 1u);
    // A download folder of two days ago, which the preparation clears.
    const auto old = dir.path() / "cloud_restore" / "old";
    fs::create_directories(old);
    // Set after the folder is made, since making it stamps it with the present time.
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(48));

    // Begins after the test's own file work above, which runs on the main thread too.
    test::MainThreadIoWatch watch;
    auto path = await(controller().downloadForRestore(entries[0]));
    ASSERT_TRUE(path);
    EXPECT_TRUE(fs::exists(*path));
    EXPECT_FALSE(fs::exists(old));
}

TEST_F(ControllerFixture, AnUploadWithoutNetworkWaitsAndGoesUpWhenTheNetworkIsBack) {
    start();
    // Made beforehand so that the file counts below have a known start: 1 is the folder, and an
    // archive that got through would make it 2.
    folder();
    settings().setCloudBackupEnabled(true, "gdrive");
    network = NetworkKind::none;
    const auto archive = localArchive("offline.bramet");
    EXPECT_EQ(await(controller().uploadArchive(archive, true)).skip, CloudSyncSkip::offline);
    EXPECT_EQ(state().waitingForNetwork, std::vector<std::string>{archive});
    EXPECT_EQ(google.files().size(), 1u) << "the folder alone";

    // A change while still offline: it keeps waiting.
    networkChanges->emitChanged();
    // The first probe was the upload's, the second is the retry's. Waiting for the count and for
    // the empty uploadingName makes sure the retry has ended before the queue is checked.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return probes == 2 && !state().uploadingName; }));
    EXPECT_EQ(state().waitingForNetwork, std::vector<std::string>{archive});
    EXPECT_EQ(google.files().size(), 1u);

    network = NetworkKind::wifi;
    networkChanges->emitChanged();
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return state().waitingForNetwork.empty(); }));
    // Waited for separately, because the queue may be empty before the new list has arrived.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return state().entries.size() == 1u; }));
    EXPECT_EQ(state().entries.front().name, "offline.bramet");
    ASSERT_EQ(analytics->events.size(), 1u);
    // The automatic mark given with the first call survives the wait in the queue, and the two
    // offline attempts added no event.
    EXPECT_EQ(analytics->events[0].properties,
              (AnalyticsProperties{{AnalyticsKey::to, "drive"}, {AnalyticsKey::autoBackup, "1"}}));
}

}  // namespace
}  // namespace bramet
