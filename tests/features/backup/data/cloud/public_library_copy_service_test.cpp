// The weekly public library copy against the fake Drive, on a fake clock,
// a fake network and an archive writer in a temp folder: when it runs, what
// it uploads and prunes, and what a failure leaves.

#include "features/backup/data/cloud/public_library_copy_service.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/google_drive_backup_storage.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"
#include "support/log_capture.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;
using fake::FakeDriveFile;
using fake::FakeFault;
using fake::FakeGoogle;
using fake::FakeRequestKind;
using std::chrono::hours;
using std::chrono::minutes;

// Kept in hours, so multiples such as 6 * kDay + hours(23) stay exact and convert to the
// microseconds of the archive ages without a cast.
constexpr auto kDay = hours(24);

// Members are initialised in the order they are declared, and that order matters: auth needs
// google, and storage needs both. The service comes last and is destroyed first, since its
// callbacks read the members above it.
struct CopyFixture : ::testing::Test {
    FakeGoogle google;
    std::shared_ptr<test::FakeAuthenticator> auth = std::make_shared<test::FakeAuthenticator>(google);
    std::shared_ptr<GoogleDriveBackupStorage> storage = std::make_shared<GoogleDriveBackupStorage>(
        auth, std::make_shared<DriveApiClient>(std::make_shared<SoupHttpClient>(),
                                               [this](bool f) { return auth->accessToken(f); }, google.baseUrl()));
    test::TempDir dir;
    // A fixed clock that moves only when a test sets it. All ages and waiting times are counted
    // from this value, so the tests do not depend on the real date.
    DateTime now = DateTime::local(std::chrono::sys_days(std::chrono::year(2026) / 3 / 12) + hours(9));
    bool libraryOn = true;
    bool available = true;
    NetworkKind network = NetworkKind::wifi;
    std::optional<DateTime> storedLastCopy;
    std::vector<std::string> written;
    std::vector<std::string> reports;
    // When set, the archive writer fails with it.
    std::function<void()> writerFails;
    // When set, the writer stops after making its file until the test completes this with a path.
    // It keeps a copy in progress for as long as a test needs.
    std::optional<Completer<std::string>> writerHeld;
    std::string folderId;
    std::unique_ptr<PublicLibraryCopyService> service;

    // The folder is made before the service runs, and its id is kept, because addArchive puts
    // files into it and namesInDrive looks there.
    void SetUp() override {
        FakeDriveFile folder;
        folder.name = "Bramet";
        folder.mimeType = DriveApiClient::kFolderMimeType;
        folderId = google.addFile(folder).id;
        build();
    }
    // A new service (no failure remembered) over the same Drive.
    void build() {
        written.clear();
        PublicLibraryCopyService::Parts parts;
        // Copied once, so a test has to set available before build(). The library switch, the
        // network, the clock and the stored time are read through callbacks at the time of the
        // call and can change afterwards.
        parts.available = available;
        parts.signIn = auth;
        parts.storage = storage;
        parts.libraryOnline = [this] { return readyTask(bool(libraryOn)); };
        parts.probe = [this] { return readyTask(NetworkKind(network)); };
        parts.clock = [this] { return now; };
        parts.writeArchive = [this]() -> Task<std::string> {
            // Thrown inside the coroutine, so the service meets it when awaiting the archive. It
            // comes before the file is made, so nothing is added to written.
            if (writerFails) writerFails();
            // Numbered by the archives written since the last build(), so the first one is
            // Bramet_backup_0.bramet, the name expected in Drive later.
            const auto path = (dir.path() / ("Bramet_backup_" + std::to_string(written.size()) + ".bramet")).string();
            std::ofstream(path, std::ios::binary) << "PK weekly";
            // Noted before the possible wait below, so a test can tell from written that the
            // writer has been reached.
            written.push_back(path);
            if (writerHeld) co_return co_await writerHeld->task();
            co_return path;
        };
        parts.readSummary = [](std::string) { return readyTask(BackupSummaryData{7, 2, true}); };
        parts.identity = [] { return readyTask(DeviceIdentity{"dev-here", "Laptop"}); };
        parts.appVersion = [] { return readyTask(std::string("2.4.0")); };
        parts.loadLastCopy = [this] { return readyTask(std::optional<DateTime>(storedLastCopy)); };
        parts.saveLastCopy = [this](DateTime t) {
            storedLastCopy = t;
            return readyTask();
        };
        // The failure is noted first, then the reporter throws. A run must still end with its own
        // outcome: an error in reporting may neither replace it nor leave the service busy.
        parts.reportFailure = [this](const std::string& reason, const std::string& code, const std::string&) {
            reports.push_back(reason + " " + code);
            throw std::runtime_error("the reporter itself fails");
        };
        service = std::make_unique<PublicLibraryCopyService>(std::move(parts));
    }
    PublicCopyOutcome run() {
        auto task = service->runIfDue();
        runUntilDone(task);
        return task.result();
    }
    // A Drive archive `age` old, of `device`, weekly or not.
    void addArchive(const std::string& name, const std::string& device, std::chrono::microseconds age,
                    bool weekly = true) {
        FakeDriveFile file;
        file.name = name;
        file.parents = {folderId};
        file.appProperties = {{"deviceId", device}, {"deviceName", device}};
        if (weekly) file.appProperties["kind"] = "weekly";
        file.modifiedTime = dateTimeToSql(DateTime::utc(now.instant() - age));
        google.addFile(file);
    }
    // Trashed files are left out, so a pruned copy counts as gone whether it was deleted or moved
    // to the trash. Sorting makes the result independent of the fake's order.
    std::vector<std::string> namesInDrive() {
        std::vector<std::string> names;
        for (const auto& f : google.filesIn(folderId)) {
            if (!f.trashed) names.push_back(f.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // A running total over the whole test; a test with several runs compares it before and after.
    int uploads() { return google.countOf("POST", "/upload/drive/v3/files"); }
};

// Reduces an outcome to one word for comparison. An entry is looked at first, then a skip; an
// outcome with neither is an error.
std::string describe(const PublicCopyOutcome& outcome) {
    if (outcome.entry) return "uploaded";
    if (outcome.skip) return std::string(publicCopySkipName(*outcome.skip));
    return "error";
}

// The cases change one condition at a time. The interval is 7 days and its end counts as due: 6
// days and 23 hours is 167 hours, one short of 168, and is skipped, while exactly 7 days uploads.
TEST_F(CopyFixture, RunsOnlyWhenDueAllowedAndOnAnUnmeteredNetwork) {
    struct Case {
        const char* name;
        bool libraryOn;
        bool available;
        bool signedIn;
        std::optional<std::chrono::microseconds> lastCopyAgo;
        NetworkKind network;
        const char* expected;
    };
    const Case cases[] = {
        {"synced library off", false, true, true, std::nullopt, NetworkKind::wifi, "PublicCopySkip.libraryOff"},
        {"not available", true, false, true, std::nullopt, NetworkKind::wifi, "PublicCopySkip.unavailable"},
        {"not signed in", true, true, false, std::nullopt, NetworkKind::wifi, "PublicCopySkip.notAuthorized"},
        {"6 days 23 hours ago", true, true, true, 6 * kDay + hours(23), NetworkKind::wifi, "PublicCopySkip.notDue"},
        {"7 days ago", true, true, true, 7 * kDay, NetworkKind::wifi, "uploaded"},
        {"never, nothing in Drive", true, true, true, std::nullopt, NetworkKind::wifi, "uploaded"},
        {"metered", true, true, true, std::nullopt, NetworkKind::metered, "PublicCopySkip.metered"},
        {"offline", true, true, true, std::nullopt, NetworkKind::none, "PublicCopySkip.offline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        libraryOn = c.libraryOn;
        available = c.available;
        network = c.network;
        // Called after available is set, since that value is copied into the service, and for a
        // service that remembers nothing of the previous case.
        build();
        auth->signedIn = c.signedIn;
        storedLastCopy = c.lastCopyAgo ? std::optional<DateTime>(DateTime::local(now.instant() - *c.lastCopyAgo))
                                       : std::nullopt;
        // The fake is shared by the cases and its log keeps growing, so the counts are compared as
        // differences. Copies uploaded by earlier cases stay in Drive too, but carry the fake's
        // January stamps, so for the March clock they are old enough for a new copy to be due.
        const int requestsBefore = static_cast<int>(google.requests().size());
        const int uploadsBefore = uploads();
        const auto outcome = run();
        EXPECT_EQ(describe(outcome), c.expected);
        EXPECT_EQ(uploads() - uploadsBefore, outcome.entry ? 1 : 0);
        // These two checks need no network, so they must come before the first request and before
        // an archive is written.
        if (!c.libraryOn || !c.available) {
            EXPECT_EQ(static_cast<int>(google.requests().size()), requestsBefore) << "nothing listed or sent";
            EXPECT_TRUE(written.empty());
        }
        if (outcome.entry) {
            ASSERT_TRUE(outcome.entry->metadata);
            EXPECT_EQ(*outcome.entry->metadata,
                      (CloudBackupMetadata{"dev-here", "Laptop", 7, 2, "2.4.0", std::string("weekly")}));
            // The time saved is the service's clock, not the stamp Drive gave the file.
            EXPECT_EQ(storedLastCopy, now);
        }
        // The local archive lasts only for the upload.
        for (const auto& path : written) EXPECT_FALSE(fs::exists(path)) << path;
        EXPECT_FALSE(service->running());
    }
}

// Without a stored time the service looks in Drive for the newest weekly copy of this device, here
// 3 days old, so no copy is due. The phone's copy and the ordinary backup, both one day old, must
// not count; taking the 10 day old one would lead to an upload.
TEST_F(CopyFixture, WithoutAStoredTimeTheNewestWeeklyCopyInDriveDecides) {
    addArchive("other-device.bramet", "dev-phone", kDay);
    addArchive("ours-ordinary.bramet", "dev-here", kDay, false);
    addArchive("ours-weekly-old.bramet", "dev-here", 10 * kDay);
    addArchive("ours-weekly.bramet", "dev-here", 3 * kDay);
    EXPECT_EQ(describe(run()), "PublicCopySkip.notDue");
    // The time found is stored, so later runs need not search again. It is compared as an instant
    // because the expected value is in UTC while the clock is local.
    ASSERT_TRUE(storedLastCopy.has_value());
    EXPECT_TRUE(storedLastCopy->isSameInstant(DateTime::utc(now.instant() - 3 * kDay)));
    EXPECT_TRUE(written.empty());
}

// The six old copies are 101 to 106 days old. With the new one there are seven, five stay, and
// weekly-5 and weekly-6 go. The phone's copy and the ordinary backup are older than all of them at
// 200 days, so pruning by age alone would take them first.
TEST_F(CopyFixture, KeepsFiveWeeklyCopiesOfThisDeviceAndTouchesNothingElse) {
    // All older than the upload, which the fake stamps from 2026-01-01 on.
    for (int i = 1; i <= 6; ++i) addArchive("weekly-" + std::to_string(i) + ".bramet", "dev-here", (100 + i) * kDay);
    addArchive("phone-weekly.bramet", "dev-phone", 200 * kDay);
    addArchive("ours-ordinary.bramet", "dev-here", 200 * kDay, false);
    const auto outcome = run();
    ASSERT_TRUE(outcome.entry) << describe(outcome);
    // Seven weekly copies after the upload: the two oldest go.
    EXPECT_EQ(namesInDrive(), (std::vector<std::string>{"Bramet_backup_0.bramet", "ours-ordinary.bramet",
                                                        "phone-weekly.bramet", "weekly-1.bramet", "weekly-2.bramet",
                                                        "weekly-3.bramet", "weekly-4.bramet"}));
}

// One failure comes after the archive was written and one before, so both the clean-up and the
// case with nothing to clean up are covered. In each, the failure is remembered and blocks new
// attempts for an hour.
TEST_F(CopyFixture, AFailedCopyDeletesItsArchiveReportsACodeAndCoolsDownForAnHour) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* code;
    };
    const Case cases[] = {
        {"the upload refused", [this] { google.failNext(FakeRequestKind::uploadStart, FakeFault::serverError); },
         "http:500"},
        {"the writer throws", [this] { writerFails = [] { throw std::runtime_error("/home/ada/secret path"); }; },
         "unexpected:std::runtime_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        reports.clear();
        // The previous case ended with an upload that stored its time; without the reset this run
        // would be skipped as not due.
        storedLastCopy.reset();
        c.fault();
        // Created before the run, as it can collect only what is logged during its lifetime.
        test::LogCapture log;
        const auto outcome = run();
        ASSERT_TRUE(outcome.error) << describe(outcome);
        // The writer's fault stays set until cleared, unlike a fault queued on the fake, and would
        // make the retry after the hour fail too.
        writerFails = nullptr;
        EXPECT_EQ(log.linesTagged("PublicLibraryCopy"),
                  std::vector<std::string>{std::string("public_library_copy_failed code=") + c.code});
        EXPECT_EQ(reports, std::vector<std::string>{std::string("PublicLibraryCopy.run ") + c.code});
        for (const auto& path : written) EXPECT_FALSE(fs::exists(path)) << path;
        EXPECT_EQ(service->lastFailureAt(), now);

        const DateTime failedAt = now;
        // The hour is counted from the failure and its end is open: at 59 minutes the run is
        // skipped, at exactly 60 it goes ahead. The skipped run does not start the hour again, or
        // the one at 60 would be skipped as well.
        now = DateTime::local(failedAt.instant() + minutes(59));
        EXPECT_EQ(describe(run()), "PublicCopySkip.coolingDown");
        now = DateTime::local(failedAt.instant() + minutes(60));
        EXPECT_EQ(describe(run()), "uploaded");
        // A success clears the remembered failure, so no cooling down applies after it.
        EXPECT_EQ(service->lastFailureAt(), std::nullopt);
    }
}

// A second call while a copy is running returns at once with a skip. No time is stored and nothing
// is in Drive, so notDue can come only from the running copy. Had the call been queued, run()
// would wait here without end, since the first copy is held until later.
TEST_F(CopyFixture, ACallDuringACopyIsNotDueAndNotQueued) {
    writerHeld.emplace();
    auto first = service->runIfDue();
    // Waits until the first run has reached the writer, so the second call surely falls into the
    // middle of a copy.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return written.size() == 1u; }));
    EXPECT_TRUE(service->running());
    EXPECT_EQ(describe(run()), "PublicCopySkip.notDue");
    // Lets the first run go on with the path of the file it made, which is then uploaded and
    // deleted as usual.
    writerHeld->complete(written.front());
    runUntilDone(first);
    EXPECT_EQ(describe(first.result()), "uploaded");
    // Still one after the first run has ended, so the skipped call left no upload to be made
    // later.
    EXPECT_EQ(uploads(), 1);
    EXPECT_FALSE(fs::exists(written.front()));
}

}  // namespace
}  // namespace bramet
