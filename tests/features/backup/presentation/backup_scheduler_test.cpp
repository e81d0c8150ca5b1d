// Automatic backups: when a backup is due, and the real root making one when
// the window comes back from being iconified.

#include "support/settings_test_fixture.hpp"

#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>

#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "l10n/app_messages_provider.hpp"

#include "core/presentation/app_lifecycle.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/domain/models/backup_info.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"
#include "features/backup/presentation/widgets/backup_scheduler.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/data/cloud/public_library_copy_service.hpp"
#include "support/log_capture.hpp"

namespace bramet::settings_test {
namespace {

DateTime plusMinutes(const DateTime& t, int minutes) {
    return DateTime::local(t.instant() + std::chrono::minutes(minutes));
}

TEST(BackupSchedulerDueTest, EachDayOfTheIntervalCounts23Hours) {
    const DateTime last = *localDateTime(2025, 3, 4, 9, 0, 0);
    struct Case {
        int days;
        int minutesLater;
        bool due;
    };
    const Case cases[] = {
        {1, 22 * 60 + 59, false}, {1, 23 * 60, true},      {7, 160 * 60 + 59, false},
        {7, 161 * 60, true},      {3, 69 * 60, true},       {1, -60, false},  // a last run in the future
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackupScheduler::isDue(c.days, last, plusMinutes(last, c.minutesLater)), c.due)
            << c.days << " days, " << c.minutesLater << " minutes";
    }
}

class BackupSchedulerTest : public SettingsScreensTest {
protected:
    // Where the wake's last step, the look for a newer backup (cloud backup
    // off here), logged its line; the record count when it has not yet.
    static std::size_t lookLine(const test::LogCapture& log) {
        const auto records = log.records();
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].line.find("cloud_hint_skipped cloud=false") != std::string::npos) return i;
        }
        return records.size();
    }
    static bool looked(const test::LogCapture& log) { return lookLine(log) < log.records().size(); }
    // How many wakes reached their end.
    static int looks(const test::LogCapture& log) {
        int n = 0;
        for (const auto& record : log.records()) n += record.line.find("cloud_hint_skipped cloud=false") != std::string::npos;
        return n;
    }
};

TEST_F(BackupSchedulerTest, AReturnToTheAppBacksUpWhenAutomaticBackupIsOnAndDue) {
    test::LogCapture log;
    auto folder = dir.path();
    start({backupServiceProvider.overrideWith([folder](ProviderScope& scope) {
        return std::make_shared<ZipBackupService>(
            scope.get(appDatabaseProvider),
            ZipBackupServiceOptions{.appDataFolder = folder, .temporaryFolder = folder / "tmp"});
    })});
    // Off at start: nothing was made.
    auto& controller = scope().get(backupProvider);
    auto listed = [&] { return scanBackupFolder(folder / "backups").size(); };
    // The wake at start runs to its end first, so that it is not the one that backs up.
    ASSERT_TRUE(waitFor([&] { return looked(log); }));
    EXPECT_EQ(listed(), 0u);

    settings().updateAutoBackupSettings(true, 1, true, true, true, false);
    auto& lifecycle = scope().get(appLifecycleProvider);
    lifecycle.iconifiedChanged(true);
    lifecycle.iconifiedChanged(false);
    lifecycle.focusChanged(true);
    ASSERT_TRUE(waitFor([&] { return listed() == 1u && controller.value() == BackupState::exportDone; }));
    ASSERT_TRUE(waitFor([&] { return settings().state().get().value()->autoBackupLastRun.has_value(); }));
    EXPECT_FALSE(settings().state().get().value()->autoBackupLastError.has_value());

    // Just made: the next return makes none.
    lifecycle.iconifiedChanged(true);
    lifecycle.iconifiedChanged(false);
    settle();
    EXPECT_EQ(listed(), 1u);
}

TEST_F(BackupSchedulerTest, EveryWakeRunsTheWeeklyCopyAndThenLooksForANewerBackup) {
    // The copy's first question marks when the copy ran; the look logs its own line.
    auto log = std::make_shared<test::LogCapture>();
    auto copyAsked = std::make_shared<std::vector<std::size_t>>();
    start({publicLibraryCopyServiceProvider.overrideWith([log, copyAsked](ProviderScope&) {
        PublicLibraryCopyService::Parts parts;
        parts.libraryOnline = [log, copyAsked] {
            copyAsked->push_back(log->records().size());
            return readyTask(false);
        };
        return std::make_shared<PublicLibraryCopyService>(std::move(parts));
    })});
    // Automatic backup off: the wake at start still ran both.
    ASSERT_TRUE(waitFor([&] { return copyAsked->size() == 1u; }));
    ASSERT_TRUE(waitFor([&] { return looked(*log); }));
    EXPECT_LE(copyAsked->front(), lookLine(*log));

    auto& lifecycle = scope().get(appLifecycleProvider);
    lifecycle.iconifiedChanged(true);
    lifecycle.iconifiedChanged(false);
    lifecycle.focusChanged(true);
    EXPECT_TRUE(waitFor([&] { return copyAsked->size() == 2u; }));
}

TEST_F(BackupSchedulerTest, AReturnDuringAWakeIsFollowedByOneMoreWake) {
    // The start's wake waits in the copy's first question until the test answers it.
    auto log = std::make_shared<test::LogCapture>();
    auto copyAsked = std::make_shared<int>(0);
    Completer<bool> firstAnswer;
    start({publicLibraryCopyServiceProvider.overrideWith([copyAsked, firstAnswer](ProviderScope&) {
        PublicLibraryCopyService::Parts parts;
        parts.libraryOnline = [copyAsked, firstAnswer] {
            return ++*copyAsked == 1 ? firstAnswer.task() : readyTask(false);
        };
        return std::make_shared<PublicLibraryCopyService>(std::move(parts));
    })});
    ASSERT_TRUE(waitFor([&] { return *copyAsked == 1; }));

    // Two returns while it waits: one more wake after it, not two, not none.
    auto& lifecycle = scope().get(appLifecycleProvider);
    for (int i = 0; i < 2; ++i) {
        lifecycle.iconifiedChanged(true);
        lifecycle.iconifiedChanged(false);
        lifecycle.focusChanged(true);
    }
    settle();
    EXPECT_EQ(*copyAsked, 1);
    firstAnswer.complete(false);
    ASSERT_TRUE(waitFor([&] { return looks(*log) == 2; }));
    settle();
    EXPECT_EQ(*copyAsked, 2);
    EXPECT_EQ(looks(*log), 2);
}

TEST_F(BackupSchedulerTest, OnlyComingBackToTheFrontFromIconifiedWakes) {
    auto log = std::make_shared<test::LogCapture>();
    start();
    ASSERT_TRUE(waitFor([&] { return looks(*log) == 1; }));

    // Each sequence of window events, from the front; whether it wakes.
    struct Case {
        const char* what;
        std::vector<std::pair<char, bool>> events;  // 'f' focus, 'i' iconified
        bool wakes;
    };
    const Case cases[] = {
        // A restore as the desktop reports it: the focus goes with the
        // iconify and comes back only after the window shows again.
        {"restored, focus after", {{'f', false}, {'i', true}, {'i', false}, {'f', true}}, true},
        {"restored, focus kept", {{'i', true}, {'i', false}}, true},
        {"another window had the focus", {{'f', false}, {'f', true}}, false},
        {"shown again, never in front", {{'f', false}, {'i', true}, {'i', false}}, false},
        // The return left pending by the case before.
        {"then brought to the front", {{'f', true}}, true},
    };
    auto& lifecycle = scope().get(appLifecycleProvider);
    for (const auto& c : cases) {
        const int expected = looks(*log) + (c.wakes ? 1 : 0);
        for (const auto& [kind, on] : c.events) {
            if (kind == 'f') {
                lifecycle.focusChanged(on);
            } else {
                lifecycle.iconifiedChanged(on);
            }
        }
        if (c.wakes) {
            EXPECT_TRUE(waitFor([&] { return looks(*log) >= expected; })) << c.what;
        }
        settle();
        EXPECT_EQ(looks(*log), expected) << c.what;
    }
}

}  // namespace
}  // namespace bramet::settings_test

namespace bramet::settings_test {
namespace {

// The wake at start waits for the first frame of the widget it is given:
// a due backup reads and packs the whole library, which must not run beside
// the first screen. Without a widget it runs at once.
TEST_F(BackupSchedulerTest, TheWakeAtStartWaitsForTheFirstFrame) {
    start();
    settle();
    for (const bool withFrame : {true, false}) {
        SCOPED_TRACE(withFrame ? "after the first frame" : "at once");
        int wakes = 0;
        Gtk::OffscreenWindow window;
        Gtk::Label first("first frame");
        window.add(first);
        BackupScheduler scheduler(BackupScheduler::Deps{
            .settings = settings(),
            .controller = scope().get(backupProvider),
            .lifecycle = scope().get(appLifecycleProvider),
            .snackBars = scope().get(snackBarHostProvider),
            .timers = scope().get(timerSourceProvider),
            .messages = scope().get(appMessagesProvider),
            .publicCopy = [&wakes]() -> Task<> {
                ++wakes;
                co_return;
            },
            .firstFrameOf = withFrame ? &first : nullptr});
        settle();
        EXPECT_EQ(wakes, withFrame ? 0 : 1);
        if (!withFrame) continue;
        window.show_all();
        EXPECT_TRUE(waitFor([&] { return wakes == 1; }));
    }
}

}  // namespace
}  // namespace bramet::settings_test
