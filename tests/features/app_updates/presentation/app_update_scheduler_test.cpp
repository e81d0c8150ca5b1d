// The store-update check on the real root: after the first frame, again
// when the window comes back after being iconified, and held while a song
// shows until it is left.

#include "core/presentation/app_lifecycle.hpp"
#include "features/app_updates/presentation/app_updates_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "support/settings_test_fixture.hpp"

namespace bramet::settings_test {
namespace {

constexpr const char* kSong = "11111111-1111-4111-8111-111111111111";

// Counts the checks that get through to the gateway. The default status it answers with leads to
// no message, which the last expectation of the test relies on.
class CountingGateway final : public AppUpdateGateway {
public:
    int checks = 0;
    Task<AppUpdateStatus> check() override {
        ++checks;
        return readyTask(AppUpdateStatus{});
    }
    Task<void> completeUpdate() override { return readyTask(); }
};

TEST_F(SettingsScreensTest, TheStoreUpdateCheckRunsAfterTheFirstFrameAndOnEveryReturnButNeverOverASong) {
    auto gateway = std::make_shared<CountingGateway>();
    start({appUpdateServiceProvider.overrideWithValue(std::make_shared<AppUpdateService>(gateway))});
    // The check waits for the first frame, so the count has to be waited for.
    ASSERT_TRUE(waitFor([&] { return gateway->checks == 1; }));
    auto& lifecycle = scope().get(appLifecycleProvider);
    lifecycle.iconifiedChanged(true);
    lifecycle.iconifiedChanged(false);
    // Iconified, restored and focused make one return: the count goes from 1 to 2, not to 3.
    lifecycle.focusChanged(true);
    settle();
    EXPECT_EQ(gateway->checks, 2);

    bool saved = false;
    auto t = std::chrono::system_clock::time_point{};
    // The song is saved first so that the score route has something to show.
    scope().get(scoreRepositoryProvider)
        .saveScore(Score({.uuid = kSong, .title = "Song", .artist = "A", .content = TextContent{"[G]La\n"},
                          .createdAt = t, .updatedAt = t}),
                   [&](auto) { saved = true; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    router().push(std::string("/score/") + kSong);
    settle();
    // Losing and regaining focus is a return too, but with the song open its check is held and the
    // count stays at 2.
    lifecycle.focusChanged(false);
    lifecycle.focusChanged(true);
    settle();
    EXPECT_EQ(gateway->checks, 2) << "waits while the song shows";
    // Leaving the song is enough to release the held check; no further window event is sent.
    router().back();
    settle();
    EXPECT_EQ(gateway->checks, 3) << "run once the song is left";
    EXPECT_TRUE(snack().empty()) << "this desktop's store never has an update";
}

}  // namespace
}  // namespace bramet::settings_test
