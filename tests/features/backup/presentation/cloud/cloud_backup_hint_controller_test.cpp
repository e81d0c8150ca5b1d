// The newer-backup hint against the fake Drive, on a fake clock: when it
// looks, what it offers, what a failed look leaves, and what "Not now" and
// "Sync" keep.

#include "features/backup/presentation/cloud/cloud_backup_hint_controller.hpp"

#include <gtest/gtest.h>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/google_drive_backup_storage.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "support/fake_timer_source.hpp"
#include "support/log_capture.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

using fake::FakeDriveFile;
using fake::FakeFault;
using fake::FakeGoogle;
using fake::FakeRequestKind;
using std::chrono::hours;
using std::chrono::minutes;

// The fake Drive stamps its files from 2026-01-01T00:00:00Z on.
const DateTime kDriveEpoch = DateTime::utc(std::chrono::sys_days(std::chrono::year(2026) / 1 / 1));

// The tests seed the fake Drive and the stored settings, call start() to build the providers over
// them, and then look() to run one check to its end. What came of it is read from the hint's
// value, from the settings held by the notifier and from the log. The overrides capture the
// fixture, so the scope is declared after the fakes and the clock: members are destroyed in
// reverse order, and the scope goes before what its providers point to.
struct HintFixture : ::testing::Test {
    FakeGoogle google;
    std::shared_ptr<test::FakeAuthenticator> auth = std::make_shared<test::FakeAuthenticator>(google);
    std::shared_ptr<test::MemorySettings> repo = std::make_shared<test::MemorySettings>();
    test::FakeTimerSource timers;
    // Thirty days after the fake Drive's first stamp, so archives stamped a second apart from
    // January 1 all lie in the past. The controller reads this member through a lambda: assigning
    // to it moves the clock of a running scope.
    DateTime now = DateTime::local(kDriveEpoch.instant() + hours(24 * 30));
    std::unique_ptr<ProviderScope> scope;
    std::string folderId;

    void SetUp() override {
        // The id that marks an archive as this device's own. Archives added with another id stand
        // for other devices.
        repo->stored.deviceId = "dev-here";
        repo->stored.deviceName = "Laptop";
        repo->stored.cloudBackupEnabled = true;
        repo->stored.cloudBackupProvider = "gdrive";
        FakeDriveFile folder;
        folder.name = "Bramet";
        folder.mimeType = DriveApiClient::kFolderMimeType;
        folderId = google.addFile(folder).id;
    }
    // Reads the stored settings as they are now, so a test fills repo before this call. A second
    // call replaces the whole scope while the fakes keep their files and counts.
    void start() {
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appSettingsProvider.overrideWith([this](ProviderScope&) {
                return std::make_shared<AppSettingsNotifier>(repo, timers, [] { return DateTime::local({}); });
            }),
            driveAuthenticatorProvider.overrideWithValue(auth),
            cloudBackupStorageProvider.overrideWith([this](ProviderScope&) -> std::shared_ptr<CloudBackupStorage> {
                // The real client and storage run over HTTP against the fake server, so a request
                // is counted there and an injected fault takes the same way through the code as a
                // real one.
                auto client = std::make_shared<DriveApiClient>(
                    std::make_shared<SoupHttpClient>(), [this](bool f) { return auth->accessToken(f); },
                    google.baseUrl());
                return std::make_shared<GoogleDriveBackupStorage>(auth, client);
            }),
            deviceIdentityServiceProvider.overrideWith([this](ProviderScope&) {
                return std::make_shared<DeviceIdentityService>(repo);
            }),
            cloudBackupHintProvider.overrideWith([this](ProviderScope& s) {
                return std::make_shared<CloudBackupHintController>(s, [this] { return now; });
            }),
        });
        // The settings load asynchronously. held() dereferences their value, so nothing may go on
        // before they have data.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return settings().state().get().hasData(); }));
    }
    AppSettingsNotifier& settings() { return scope->get(appSettingsProvider); }
    AppSettings held() { return *settings().state().get().value(); }
    CloudBackupHintController& hint() { return scope->get(cloudBackupHintProvider); }
    std::optional<std::string> offered() {
        const auto& entry = hint().value().entry;
        return entry ? std::optional<std::string>(entry->name) : std::nullopt;
    }
    // Goes through the same due check as a wake, so it may end without any request: a test that
    // needs a second look has to move the clock first.
    void look() {
        auto task = hint().checkIfDue();
        runUntilDone(task);
        task.result();
    }
    // An archive in the backup folder, stamped by the fake's clock (one second per file).
    DateTime addArchive(const std::string& name, std::optional<std::string> device) {
        FakeDriveFile file;
        file.name = name;
        file.parents = {folderId};
        // Without a device the file carries no properties at all, as an archive that tells nothing
        // of its origin.
        if (device) file.appProperties = {{"deviceId", *device}, {"deviceName", *device + " PC"}};
        google.addFile(file);
        return stampOf(name);
    }
    // Takes the first file of that name, so each test gives its archives different names. An
    // unknown name gives a default DateTime.
    DateTime stampOf(const std::string& name) {
        for (const auto& f : google.files()) {
            if (f.name == name) return dateTimeFromSql(f.modifiedTime);
        }
        return {};
    }
    // Counts since the fake was made, across scopes. A test compares it before and after a look,
    // not with a fixed number.
    int listings() { return google.countOf("GET", "/drive/v3/files"); }
};

TEST_F(HintFixture, LooksOnlyWhenDueAndRecordsTheLook) {
    struct Case {
        const char* name;
        std::optional<std::string> provider;
        std::optional<std::chrono::minutes> lastLook;  // before now
        bool looks;
    };
    // The interval is six hours with the limit included: at 5 h 59 min the look is skipped, at
    // exactly 6 h it is made. The row without a provider has never looked either, so only the
    // missing provider can hold it back.
    const Case cases[] = {
        {"connected, never looked", "gdrive", std::nullopt, true},
        {"on but no provider", std::nullopt, std::nullopt, false},
        {"5 h 59 min ago", "gdrive", hours(5) + minutes(59), false},
        {"6 h ago", "gdrive", hours(6), true},
    };
    addArchive("phone.bramet", "dev-phone");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before start(), because the new scope takes its settings from the repository
        // when it loads.
        repo->stored.cloudBackupProvider = c.provider;
        repo->stored.cloudBackupLastCheck =
            c.lastLook ? std::optional<DateTime>(DateTime::local(now.instant() - *c.lastLook)) : std::nullopt;
        start();
        test::LogCapture log;
        const int before = listings();
        look();
        EXPECT_EQ(listings() > before, c.looks);
        EXPECT_EQ(offered(), c.looks ? std::optional<std::string>("phone.bramet") : std::nullopt);
        const auto lines = log.linesTagged("CloudBackupHint");
        // One line for each call, whether it looked or was skipped, so the log alone tells which
        // way a wake went.
        ASSERT_EQ(lines.size(), 1u);
        if (c.looks) {
            EXPECT_EQ(lines[0], "cloud_hint_checked remote=1 suggestion=phone.bramet");
            EXPECT_EQ(held().cloudBackupLastCheck, now);
        } else {
            EXPECT_TRUE(lines[0].starts_with("cloud_hint_skipped cloud=true lastCheck=")) << lines[0];
            EXPECT_EQ(held().cloudBackupLastCheck, repo->stored.cloudBackupLastCheck);
        }
        // The old scope goes before the next case changes the stored settings. Left to start(),
        // the new scope would be built before the old one was released.
        scope.reset();
    }
}

// An archive with our own device id and one with no device are both listed, hence remote=2, but
// neither can be suggested. The look still counts as made, so the next one waits its six hours.
TEST_F(HintFixture, OnlyOurArchivesOfferNothingButTheLookCounts) {
    addArchive("mine.bramet", "dev-here");
    addArchive("nobody.bramet", std::nullopt);
    start();
    test::LogCapture log;
    look();
    EXPECT_EQ(offered(), std::nullopt);
    EXPECT_EQ(log.linesTagged("CloudBackupHint"),
              std::vector<std::string>{"cloud_hint_checked remote=2 suggestion=nessuna"});
    EXPECT_EQ(held().cloudBackupLastCheck, now);
}

// The earlier suggestion survives a failed look. The recorded time stays too, now seven hours old,
// so the check is still due at the next wake instead of waiting another six hours.
TEST_F(HintFixture, AFailedListingWarnsAndLeavesHintAndLastLookAlone) {
    addArchive("phone.bramet", "dev-phone");
    start();
    look();
    ASSERT_EQ(offered(), "phone.bramet");
    const auto firstLook = held().cloudBackupLastCheck;

    now = DateTime::local(now.instant() + hours(7));
    // Set after the first look, which needs its listing to succeed. The fault meets the next list
    // request only.
    google.failNext(FakeRequestKind::list, FakeFault::serverError);
    test::LogCapture log;
    look();
    EXPECT_EQ(offered(), "phone.bramet");
    EXPECT_EQ(held().cloudBackupLastCheck, firstLook);
    const auto warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("[CloudBackupHint] Could not check for newer cloud backups: ")) << warnings[0];
}

TEST_F(HintFixture, NotNowKeepsThatArchiveOutAndANewerOneComesBack) {
    // Our own archive is added first, so its stamp is earlier than that of phone-1. With this
    // stamp as our last backup, the phone's archive is the newer one and can be offered.
    const DateTime ourBackup = addArchive("mine.bramet", "dev-here");
    repo->stored.autoBackupLastRun = ourBackup;
    addArchive("phone-1.bramet", "dev-phone");
    start();
    look();
    ASSERT_EQ(offered(), "phone-1.bramet");
    const std::string firstId = hint().value().entry->id;

    auto dismissing = hint().dismiss();
    runUntilDone(dismissing);
    EXPECT_EQ(offered(), std::nullopt);
    // The settings keep the archive's id, not just a flag that the banner was closed. That is why
    // a later archive with another id can still be offered.
    EXPECT_EQ(held().cloudBackupDismissedEntryId, firstId);

    now = DateTime::local(now.instant() + hours(6));
    look();
    EXPECT_EQ(offered(), std::nullopt) << "the dismissed archive stays out";

    // Added last, so it has the latest stamp and an id other than the dismissed one.
    addArchive("tablet.bramet", "dev-tablet");
    now = DateTime::local(now.instant() + hours(6));
    look();
    EXPECT_EQ(offered(), "tablet.bramet");

    // Sync only hides it: the same archive comes back at the next look.
    EXPECT_EQ(hint().clear(), kNoCloudBackupHint);
    // clear() empties the hint but writes no dismissal: the stored id is still that of phone-1, so
    // the tablet's archive passes the next look.
    EXPECT_EQ(held().cloudBackupDismissedEntryId, firstId);
    now = DateTime::local(now.instant() + hours(6));
    look();
    EXPECT_EQ(offered(), "tablet.bramet");
}

}  // namespace
}  // namespace bramet
