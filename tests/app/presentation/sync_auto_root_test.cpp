// Automatic sync between two running apps on their own data folders and
// the same account at the fake Google, with no button pressed: a song
// added in the second library goes up by itself after the change's pause,
// and the first app, which has no change of its own, takes it in after its
// next light check finds the news; its home list then shows the song.

#include "support/second_library.hpp"
#include "support/settings_test_fixture.hpp"

#include "app/presentation/sync_auto_runner_binding.hpp"
#include "app/providers/sync_providers.hpp"
#include "core/providers/sync_holds_provider.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/library/presentation/score_library_list.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "sync_fake_google_overrides.hpp"

namespace bramet::settings_test {
namespace {

using fake::FakeGoogle;

class SyncAutoRootTest : public SettingsScreensTest {
protected:
    SyncAutoRootTest() { boundSync = true; }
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
    void addSong(ProviderScope& in, const std::string& uuid, const std::string& title) {
        const auto t = std::chrono::system_clock::now();
        Score song({.uuid = uuid, .title = title, .artist = "The Beatles",
                    .content = TextContent{"{title: " + title + "}\n[C]La la\n"}, .createdAt = t, .updatedAt = t});
        bool saved = false;
        in.get(scoreRepositoryProvider).saveScore(song, [&](auto) { saved = true; });
        ASSERT_TRUE(waitFor([&] { return saved; }));
    }
    void enable(SyncController& controller) {
        ASSERT_TRUE(waitFor([&] { return controller.value().loaded; }));
        auto enabling = controller.enable();
        ASSERT_TRUE(waitFor([&] { return enabling.done(); }));
        ASSERT_EQ(enabling.result().status, SyncRunStatus::done) << enabling.result().message.value_or("");
    }
    bool homeShows(const std::string& title) {
        auto* list = findNamed<ScoreLibraryList>(root(), "library_list");
        if (!list) return false;
        for (const auto& song : list->view().sorted) {
            if (song.title() == title) return true;
        }
        return false;
    }

    test::FakeBrowser secondBrowser;
    std::shared_ptr<test::MemoryRefreshTokenStore> secondKeyring = std::make_shared<test::MemoryRefreshTokenStore>();
    test::SecondLibrary second{[this](const std::function<bool()>& condition) { return waitFor(condition); }};
};

TEST_F(SyncAutoRootTest, ASongAddedInAnotherLibraryArrivesAfterTheLightCheck) {
    setAppDataDirectoryOverride(dir.path());
    start(googleOverrides(keyring, browser));
    addSong(scope(), "11111111-1111-4111-8111-111111111111", "Blackbird");
    auto& first = scope().get(syncControllerProvider);
    enable(first);
    ASSERT_NO_FATAL_FAILURE(second.startOnline(googleOverrides(secondKeyring, secondBrowser)));
    auto& other = second.sync();
    ASSERT_TRUE(waitFor([&] { return !first.value().running && !other.value().running; }));
    ASSERT_TRUE(waitFor([&] { return homeShows("Blackbird"); }));
    const int firstEvents = static_cast<int>(first.value().events.size());

    addSong(second.scope(), "33333333-3333-4333-8333-333333333333", "Michelle");
    // The second app sends it by itself, after the change's pause.
    ASSERT_TRUE(waitFor([&] {
        return other.value().lastReason == SyncAutoReason::localChange && !other.value().running &&
               other.value().lastReportAt.has_value();
    })) << other.value().error.value_or("");
    // The first app finds the news at its next light check and takes it in.
    ASSERT_TRUE(waitFor([&] { return homeShows("Michelle"); })) << first.value().error.value_or("");
    ASSERT_TRUE(waitFor([&] { return !first.value().running; }));
    std::string log;
    for (const auto& e : first.value().events) log += describeSyncEvent(e) + "\n";
    EXPECT_EQ(first.value().lastReason, SyncAutoReason::news) << log;
    EXPECT_GT(static_cast<int>(first.value().events.size()), firstEvents);
    EXPECT_TRUE(scope().get(syncHoldsProvider).openReasons().empty());
    shoot("sync_auto_arrived_en_light");
}

TEST(SyncConnectionKindsTest, TheMonitorsAnswerIsOnlineUnlessThereIsNoRoute) {
    EXPECT_TRUE(syncOnlineOf(syncConnectionKindsOf(NetworkKind::wifi)));
    EXPECT_TRUE(syncOnlineOf(syncConnectionKindsOf(NetworkKind::metered)));
    EXPECT_FALSE(syncOnlineOf(syncConnectionKindsOf(NetworkKind::none)));
}

}  // namespace
}  // namespace bramet::settings_test
