// The settings holder over the real store and a real library file.

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "core/data/database_test_support.hpp"
#include "features/settings/data/sqlite_app_settings_repository.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;

AppSettings readBack(const test::LibraryFile& file) {
    auto db = file.openMain();
    SqliteAppSettingsRepository repo(*db);
    std::optional<AppSettings> value;
    repo.get([&](std::optional<AppSettings> v, std::exception_ptr) { value = std::move(v); });
    EXPECT_TRUE(pumpUntil(nullptr, [&] { return value.has_value(); }));
    return value.value_or(AppSettings::defaults());
}

TEST(AppSettingsPersistence, ChangeAndQuitWithinTheDelayIsStillSaved) {
    test::LibraryFile file;
    {
        auto db = file.openMain();
        auto repo = std::make_shared<SqliteAppSettingsRepository>(*db);
        test::FakeTimerSource timers;
        auto notifier = std::make_unique<AppSettingsNotifier>(repo, timers, &DateTime::nowLocal);
        ASSERT_TRUE(pumpUntil(nullptr, [&] { return notifier->state().get().hasData(); }));
        notifier->updateThemeMode(AppThemeMode::dark);
        notifier->updateLocaleCode("es");
        timers.advance(120ms);
        notifier.reset();  // quitting: the holder goes first, then the database closes
        repo.reset();
        db.reset();        // runs the queued write before closing the file
    }
    auto stored = readBack(file);
    EXPECT_EQ(stored.themeMode, AppThemeMode::dark);
    EXPECT_EQ(stored.localeCode, "es");
}

TEST(AppSettingsPersistence, DelayedSaveReachesTheFile) {
    test::LibraryFile file;
    auto db = file.openMain();
    auto repo = std::make_shared<SqliteAppSettingsRepository>(*db);
    test::FakeTimerSource timers;
    AppSettingsNotifier notifier(repo, timers, &DateTime::nowLocal);
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return notifier.state().get().hasData(); }));
    notifier.updateDefaultFontSize(19.0);
    timers.advance(300ms);
    std::optional<AppSettings> stored;
    repo->get([&](std::optional<AppSettings> v, std::exception_ptr) { stored = std::move(v); });
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return stored.has_value(); }));
    EXPECT_EQ(stored->defaultFontSize, 19.0);
}

// The row is written on the database's worker: while the worker is busy the
// holder's saves return at once (a screen never waits for the file), and they
// reach the file in the order they were made.
TEST(AppSettingsPersistence, SavesRunOnTheWorkerInCallOrder) {
    test::LibraryFile file;
    auto db = file.openMain();
    auto repo = std::make_shared<SqliteAppSettingsRepository>(*db);
    test::FakeTimerSource timers;
    AppSettingsNotifier notifier(repo, timers, &DateTime::nowLocal);
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return notifier.state().get().hasData(); }));

    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    std::thread::id worker;
    bool heldDone = false;
    db->runThen(
        [held, &worker](DatabaseSession&) {
            worker = std::this_thread::get_id();
            held.wait();
            return 0;
        },
        [&heldDone](auto) { heldDone = true; });
    notifier.updateDefaultFontSize(20.0);
    timers.advance(300ms);  // the first save, after the rest
    notifier.updateDefaultFontSize(24.0);
    notifier.flushPendingSave();  // the second, as leaving the screen does
    EXPECT_EQ(notifier.state().get().value()->defaultFontSize, 24.0) << "held at once";
    release.set_value();
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return heldDone; }));
    EXPECT_NE(worker, std::this_thread::get_id());

    std::optional<AppSettings> stored;
    repo->get([&](std::optional<AppSettings> v, std::exception_ptr) { stored = std::move(v); });
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return stored.has_value(); }));
    EXPECT_EQ(stored->defaultFontSize, 24.0) << "the later save is the one kept";
}

}  // namespace
}  // namespace bramet
