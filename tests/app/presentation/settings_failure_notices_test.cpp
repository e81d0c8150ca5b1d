// A failed read or save of the app settings is told to the user on the real
// root, with a Retry for a save; before, only a log line said it. The root
// stands in a shown window, and Retry is pressed through the X server.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "features/settings/data/app_settings_repository.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_thread_io_watch.hpp"
#include "support/offline_cover_art.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;

class ScriptedSettings final : public AppSettingsRepository {
public:
    std::deque<GetDone> gets;
    std::deque<Done> saves;
    void get(GetDone done) override { gets.push_back(std::move(done)); }
    void save(AppSettings, Done done) override { saves.push_back(std::move(done)); }
    void saveDeviceIdentity(std::string, std::string, Done done) override { done(nullptr); }
};

std::exception_ptr diskFull() { return std::make_exception_ptr(std::runtime_error("database or disk is full")); }

TEST(SettingsFailureNotices, AFailedReadAndAFailedSaveAreToldWithRetry) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    test::MainThreadIoWatch watch;
    auto repo = std::make_shared<ScriptedSettings>();
    test::FakeTimerSource timers;
    auto scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
        appSettingsProvider.overrideWith([&](ProviderScope&) {
            return std::make_shared<AppSettingsNotifier>(repo, timers, [] { return DateTime::local({}); });
        }),
        test::offlineCoverArt(),
    });
    auto root = std::make_unique<AppRoot>(*scope);
    Gtk::Window window;
    window.set_default_size(400, 720);
    window.add(root->widget());
    window.show_all();
    test::pumpIdle();
    auto& snacks = scope->get(snackBarHostProvider);
    auto& settings = scope->get(appSettingsProvider);

    // The start-up read fails.
    ASSERT_EQ(repo->gets.size(), 1u);
    auto first = std::move(repo->gets.front());
    repo->gets.pop_front();
    first(std::nullopt, diskFull());
    test::pumpIdle();
    EXPECT_EQ(snacks.currentText(), "Your settings could not be read. Changes you make now may not be kept.");
    snacks.current()->close();
    test::pumpIdle();

    // A change reads again; this time it answers, and the save of the change fails.
    settings.updateSortPreference(false, "artist");
    ASSERT_EQ(repo->gets.size(), 1u);
    auto second = std::move(repo->gets.front());
    repo->gets.pop_front();
    second(AppSettings::defaults().copyWith({.localeCode = "it"}), nullptr);  // the app speaks Italian
    test::pumpIdle();
    timers.advance(AppSettingsNotifier::saveDelay);
    ASSERT_EQ(repo->saves.size(), 1u);
    auto save = std::move(repo->saves.front());
    repo->saves.pop_front();
    save(diskFull());
    test::pumpIdle();
    EXPECT_EQ(snacks.currentText(), "Impossibile salvare le impostazioni: la modifica vale solo finché non chiudi l'app.");
    test::writeWindowPng(window, "settings_failure", "save_failed_it_narrow");

    // Retry writes the held record again.
    auto* retry = test::findNamedWidget<Gtk::Button>(snacks, "snack_bar_action");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->get_label(), "Riprova");
    ASSERT_TRUE(test::clickAt(*retry));
    ASSERT_EQ(repo->saves.size(), 1u);
    repo->saves.front()(nullptr);
    repo->saves.clear();

    window.remove();
    root.reset();
    scope.reset();
}

// A preference (a hint seen, a remembered choice) is stored off the main loop,
// so no caller hears of a failed write: the root tells it, and Retry stores it.
TEST(SettingsFailureNotices, AFailedPreferenceWriteIsToldAndRetryStoresIt) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    test::MainThreadIoWatch watch;
    test::TempDir temp;
    // The app-data folder's place is taken by a file: the folder cannot be made.
    const auto blocker = temp.path() / "data";
    std::ofstream(blocker) << "x";
    const auto folder = blocker / "bramet";
    auto repo = std::make_shared<ScriptedSettings>();
    test::FakeTimerSource timers;
    auto scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
        appSettingsProvider.overrideWith([&](ProviderScope&) {
            return std::make_shared<AppSettingsNotifier>(repo, timers, [] { return DateTime::local({}); });
        }),
        preferencesStoreProvider.overrideWith(
            [&](ProviderScope& s) { return makeWatchedPreferencesStore(s, folder); }),
        test::offlineCoverArt(),
    });
    auto root = std::make_unique<AppRoot>(*scope);
    Gtk::Window window;
    window.set_default_size(900, 700);
    window.add(root->widget());
    window.show_all();
    test::pumpIdle();
    ASSERT_EQ(repo->gets.size(), 1u);
    repo->gets.front()(AppSettings::defaults().copyWith({.localeCode = "es"}), nullptr);  // the app speaks Spanish
    repo->gets.clear();
    test::pumpIdle();
    auto& snacks = scope->get(snackBarHostProvider);
    auto& store = scope->get(preferencesStoreProvider);

    store.setBool("listen_hint_seen", true);
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return !snacks.currentText().empty(); }));
    EXPECT_EQ(snacks.currentText(),
              "No se pudieron guardar tus ajustes: el cambio dura solo hasta que cierres la app.");
    EXPECT_EQ(store.getBool("listen_hint_seen"), true) << "the change lasts in memory";
    test::writeWindowPng(window, "settings_failure", "preference_failed_es_wide");

    // The folder can be made now: Retry stores the change that failed.
    std::filesystem::remove(blocker);
    auto* retry = test::findNamedWidget<Gtk::Button>(snacks, "snack_bar_action");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->get_label(), "Reintentar");
    ASSERT_TRUE(test::clickAt(*retry));
    const auto file = folder / "preferences.json";
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return std::filesystem::exists(file); }));
    std::ifstream in(file);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("\"listen_hint_seen\":true"), std::string::npos) << stored;

    window.remove();
    root.reset();
    scope.reset();
}

}  // namespace
}  // namespace bramet
