// Drive backup storage and the upload with its prune, over real HTTP against
// the fake Google.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "fake_google.hpp"
#include "features/backup/data/cloud/cloud_backup_sync_service.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/drive_authenticator.hpp"
#include "features/backup/data/cloud/google_drive_backup_storage.hpp"
#include "features/backup/data/cloud/network_probe.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;
using fake::FakeDriveFile;
using fake::FakeFault;
using fake::FakeGoogle;
using fake::FakeRequestKind;
using test::FakeAuthenticator;

// Runs the main loop until the task is done and hands out its result, so a test reads as
// straight-line code. A task that failed throws from result(), which fails a test that does not
// expect it.
template <typename V>
V await(Task<V> task) {
    runUntilDone(task);
    return task.result();
}
inline void await(Task<void> task) {
    runUntilDone(task);
    task.result();
}

// The storage and its HTTP client are the real ones; the Google side and the sign-in are faked.
// The storage and the client's token callback share one authenticator, so a change to auth is seen
// by both.
struct StorageFixture : ::testing::Test {
    FakeGoogle google;
    std::shared_ptr<FakeAuthenticator> auth = std::make_shared<FakeAuthenticator>(google);
    std::shared_ptr<DriveApiClient> client = std::make_shared<DriveApiClient>(
        std::make_shared<SoupHttpClient>(), [this](bool f) { return auth->accessToken(f); }, google.baseUrl());
    std::shared_ptr<GoogleDriveBackupStorage> storage = std::make_shared<GoogleDriveBackupStorage>(auth, client);
    test::TempDir dir;

    // Puts a folder straight into the fake, without a request from the client. Two calls give two
    // folders of the same name, told apart by the id returned.
    std::string folder() {
        FakeDriveFile f;
        f.name = "Bramet";
        f.mimeType = DriveApiClient::kFolderMimeType;
        return google.addFile(f).id;
    }
    // Archives count as newer the later they are added, which the tests rely on for list order and
    // pruning. Leaving props out gives an archive without metadata.
    void archive(const std::string& parent, const std::string& name, std::map<std::string, std::string> props = {}) {
        FakeDriveFile f;
        f.name = name;
        f.parents = {parent};
        f.appProperties = std::move(props);
        google.addFile(f);
    }
    // The bytes are no real zip: an upload needs a file that exists, not one that can be opened.
    std::string localArchive(const std::string& name) {
        auto path = dir.path() / name;
        std::ofstream(path, std::ios::binary) << "PK archive " << name;
        return path.string();
    }
};

TEST_F(StorageFixture, ListReadsMetadataOfEveryFolder) {
    const std::string older = folder();
    const std::string newer = folder();
    archive(older, "plain.bramet");
    archive(newer, "bare.bramet", {{"deviceId", "d1"}});
    archive(older, "full.bramet",
            {{"deviceId", "d2"}, {"deviceName", "Studio"}, {"scores", "12a"}, {"setlists", "4"}, {"appVersion", "1.2"},
             {"kind", "weekly"}});

    auto entries = await(storage->list());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "full.bramet");  // newest first, both folders
    EXPECT_EQ(entries[0].metadata->deviceName, "Studio");
    EXPECT_EQ(entries[0].metadata->scores, 0);  // not a whole number
    EXPECT_EQ(entries[0].metadata->setlists, 4);
    EXPECT_EQ(entries[0].metadata->kind, "weekly");
    // One property is enough for metadata: missing texts come out empty, missing counts 0 and the
    // kind absent. The archive without properties, the oldest, has no metadata at all.
    EXPECT_EQ(entries[1].metadata, (CloudBackupMetadata{"d1", "", 0, 0, "", std::nullopt}));
    EXPECT_FALSE(entries[2].metadata);

    // Uploads go into the older folder, named after the file, without "kind".
    auto uploaded = await(storage->upload(localArchive("Bramet_backup_2026.bramet"),
                                          {"d9", "Laptop", 7, 2, "1.0", std::nullopt}));
    EXPECT_EQ(uploaded.name, "Bramet_backup_2026.bramet");
    EXPECT_EQ(uploaded.metadata, (CloudBackupMetadata{"d9", "Laptop", 7, 2, "1.0", std::nullopt}));
    auto inOlder = google.filesIn(older);
    EXPECT_EQ(inOlder.back().name, "Bramet_backup_2026.bramet");
    EXPECT_FALSE(inOlder.back().appProperties.count("kind"));
}

TEST_F(StorageFixture, AccountConnectAndDisconnect) {
    auth->signedIn = false;
    EXPECT_FALSE(await(storage->currentAccount()));
    // Without a sign-in the account question is answered locally, with no request sent.
    EXPECT_TRUE(google.requests().empty());

    // A user who declines gives an empty account, not an error.
    auth->userAccepts = false;
    EXPECT_FALSE(await(storage->connect()));
    auth->userAccepts = true;
    auto account = await(storage->connect());
    ASSERT_TRUE(account);
    EXPECT_EQ(account->emailAddress, "ada.lovelace@example.com");
    EXPECT_EQ(await(storage->currentAccount()), account);

    // A folder is made on first use and remembered until disconnect.
    EXPECT_TRUE(await(storage->list()).empty());
    // The first list found no folder and made one; the empty result comes from that new folder.
    EXPECT_EQ(google.countOf("POST", "/drive/v3/files"), 1);
    await(storage->list());
    // Taken after a second list, which already knows the folder. The difference checked below is
    // therefore the cost of one list that has to find the folder again: one search and one
    // listing.
    const int searches = google.countOf("GET", "/drive/v3/files");
    await(storage->disconnect());
    EXPECT_EQ(auth->revokes, 1);
    await(storage->list());
    EXPECT_EQ(google.countOf("GET", "/drive/v3/files"), searches + 2);  // folders looked up again, then listed
}

TEST_F(StorageFixture, DeleteAndDownload) {
    const std::string parent = folder();
    archive(parent, "a.bramet");
    auto entry = await(storage->list()).at(0);
    // The restore folder does not exist yet, so the download has to create it.
    const auto target = dir.path() / "restore" / "a.bramet";
    EXPECT_EQ(await(storage->download(entry, target.string())), target.string());
    EXPECT_TRUE(fs::exists(target));
    await(storage->remove(entry));
    // Removing an archive that is already gone must succeed too; an error would be thrown out of
    // await here.
    await(storage->remove(entry));
    EXPECT_TRUE(await(storage->list()).empty());
}

// Adds the sync service, fed by callbacks that read summary and network from the fixture when
// called. A test sets these fields before an upload to choose its conditions, and probes tells how
// often the network was asked about.
struct SyncFixture : StorageFixture {
    NetworkKind network = NetworkKind::wifi;
    int probes = 0;
    BackupSummaryData summary{5, 2, true};
    CloudBackupSyncService service{storage,
                                   [this](std::string) { return readyTask(summary); },
                                   [this] {
                                       ++probes;
                                       return readyTask(network);
                                   },
                                   [] { return std::string("1.0.0"); }};
    DeviceIdentity me{"me", "Laptop"};

    // The defaults let an upload through: backup on, a provider chosen, and Wi-Fi only, which the
    // fixture's initial network satisfies.
    AppSettings settings(bool wifiOnly = true, bool audio = false) {
        AppSettings s = AppSettings::defaults();
        s.cloudBackupEnabled = true;
        s.cloudBackupProvider = "gdrive";
        s.cloudBackupWifiOnly = wifiOnly;
        s.autoBackupIncludeAudio = audio;
        return s;
    }
};

TEST_F(SyncFixture, SkipsWithoutTouchingDrive) {
    struct Case {
        const char* name;
        std::function<void(AppSettings&, NetworkKind&)> arrange;
        CloudSyncSkip skip;
        int probes;
    };
    // The first two cases are settled by the settings alone, so the network is not probed; the
    // other two take one probe. The offline case also turns Wi-Fi only off, so that the missing
    // network is the one reason left to skip.
    const std::vector<Case> cases = {
        {"no provider", [](AppSettings& s, NetworkKind&) { s.cloudBackupProvider.reset(); }, CloudSyncSkip::disabled, 0},
        {"off", [](AppSettings& s, NetworkKind&) { s.cloudBackupEnabled = false; }, CloudSyncSkip::disabled, 0},
        {"offline", [](AppSettings& s, NetworkKind& n) { n = NetworkKind::none; s.cloudBackupWifiOnly = false; },
         CloudSyncSkip::offline, 1},
        {"metered, Wi-Fi only", [](AppSettings&, NetworkKind& n) { n = NetworkKind::metered; },
         CloudSyncSkip::meteredNotAllowed, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings s = settings();
        // A case may change the network, which the service reads from the fixture, so it is put
        // back for the next one.
        network = NetworkKind::wifi;
        probes = 0;
        c.arrange(s, network);
        auto outcome = await(service.upload(localArchive("a.bramet"), me, s));
        EXPECT_EQ(outcome.skip, c.skip);
        EXPECT_EQ(probes, c.probes);
    }
    // Checked over all the cases together: a skipped upload does not even look for the folder.
    EXPECT_TRUE(google.requests().empty());
}

TEST_F(SyncFixture, UploadsOnAMeteredNetworkWhenAllowedWithItsMetadata) {
    network = NetworkKind::metered;
    auto outcome = await(service.upload(localArchive("b.bramet"), me, settings(false)));
    ASSERT_TRUE(outcome.entry);
    // The metadata is put together from three sources: the device from the identity passed in, the
    // counts 5 and 2 from the summary callback, the version from the last callback. No kind is
    // set.
    EXPECT_EQ(outcome.entry->metadata, (CloudBackupMetadata{"me", "Laptop", 5, 2, "1.0.0", std::nullopt}));
}

TEST_F(SyncFixture, PrunesOnlyThisDevicesOldestArchives) {
    const std::string parent = folder();
    // Added oldest first, so mine0 is the first to go. The other device's archives and those
    // without a device id must survive although they are newer or older than some of these.
    for (int i = 0; i < 15; ++i) archive(parent, "mine" + std::to_string(i), {{"deviceId", "me"}});
    for (int i = 0; i < 20; ++i) archive(parent, "theirs" + std::to_string(i), {{"deviceId", "other"}});
    for (int i = 0; i < 20; ++i) archive(parent, "loose" + std::to_string(i));

    auto outcome = await(service.upload(localArchive("new.bramet"), me, settings()));
    ASSERT_TRUE(outcome.entry);
    auto names = [&] {
        std::vector<std::string> n;
        for (const auto& f : google.filesIn(parent)) n.push_back(f.name);
        return n;
    };
    auto left = names();
    // 55 archives and the new one make 56. This device then has 16 and keeps 15, so one deletion
    // brings the folder back to 55.
    EXPECT_EQ(left.size(), 55u);
    EXPECT_EQ(std::count(left.begin(), left.end(), "mine0"), 0);

    // With audio in the archives only three stay.
    outcome = await(service.upload(localArchive("audio.bramet"), me, settings(true, true)));
    ASSERT_TRUE(outcome.entry);
    int mine = 0;
    for (const auto& f : google.filesIn(parent)) mine += f.appProperties.count("deviceId") && f.appProperties.at("deviceId") == "me";
    EXPECT_EQ(mine, 3);
    // This device had 15 left and gets a sixteenth; keeping three deletes 13, and 56 less 13 is
    // 43.
    EXPECT_EQ(google.filesIn(parent).size(), 43u);
}

TEST_F(SyncFixture, FailuresAroundTheUpload) {
    const std::string parent = folder();
    for (int i = 0; i < 16; ++i) archive(parent, "mine" + std::to_string(i), {{"deviceId", "me"}});

    // A deletion refused: the others still go, the upload counts.
    google.failNext(FakeRequestKind::remove, FakeFault::forbidden, "insufficientFilePermissions");
    auto outcome = await(service.upload(localArchive("x.bramet"), me, settings()));
    ASSERT_TRUE(outcome.entry);
    EXPECT_EQ(google.filesIn(parent).size(), 16u);  // 17 mine, 2 to go, 1 refused

    // The listing before the prune fails: the archive is in Drive, so it counts.
    google.failNext(FakeRequestKind::list, FakeFault::serverError);
    // The earlier upload has made the storage remember its folder, so the fault armed above meets
    // the listing for the prune and not a folder search. Nothing is pruned and the count grows by
    // one.
    auto listed = google.filesIn(parent).size();
    outcome = await(service.upload(localArchive("y.bramet"), me, settings()));
    ASSERT_TRUE(outcome.entry);
    EXPECT_EQ(google.filesIn(parent).size(), listed + 1);

    google.failNext(FakeRequestKind::uploadStart, FakeFault::forbidden, "storageQuotaExceeded");
    outcome = await(service.upload(localArchive("z.bramet"), me, settings()));
    ASSERT_TRUE(outcome.error);
    // A refused upload comes back in the outcome instead of being thrown. Its code joins the HTTP
    // status and Google's reason.
    EXPECT_EQ(outcome.error->code(), "http:403/storageQuotaExceeded");

    // A missing local file is reported the same way, with a code that starts with local instead of
    // http.
    outcome = await(service.upload((dir.path() / "gone.bramet").string(), me, settings()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), "local:missingArchive");
}

// Either of the first two flags being false means no network, whatever the other says. With both
// true, the third decides between metered and Wi-Fi.
TEST(NetworkProbeTest, Mapping) {
    EXPECT_EQ(networkKindOf(false, true, false), NetworkKind::none);
    EXPECT_EQ(networkKindOf(true, false, false), NetworkKind::none);
    EXPECT_EQ(networkKindOf(true, true, true), NetworkKind::metered);
    EXPECT_EQ(networkKindOf(true, true, false), NetworkKind::wifi);
}

}  // namespace
}  // namespace bramet
