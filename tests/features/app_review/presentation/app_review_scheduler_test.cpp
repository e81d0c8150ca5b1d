// The review prompt on the real root: a raised request is asked 800 ms
// later on a screen that allows it; opening a song in between puts the ask
// off until the song is left. Fake timers, a gateway that answers yes.

#include <stdexcept>

#include "features/app_review/presentation/app_review_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "support/settings_test_fixture.hpp"
#include "support/fake_timer_source.hpp"
#include "support/log_capture.hpp"

namespace bramet::settings_test {
namespace {

using namespace std::chrono_literals;

// The saved song and the route opened in the test must use the same id.
constexpr const char* kSong = "11111111-1111-4111-8111-111111111111";

// Counts each call before answering, so a failed dialog counts as asked too.
class YesGateway final : public AppReviewGateway {
public:
    int asked = 0;
    bool fail = false;
    Task<bool> requestReview() override {
        ++asked;
        if (fail) {
            Completer<bool> c;
            c.fail(std::make_exception_ptr(std::runtime_error("no dialog")));
            return c.task();
        }
        return readyTask(true);
    }
};

// Starts with two outings stored, so the next one that counts reaches the limit of three.
class MemoryPromptStore final : public AppReviewPromptStore {
public:
    AppReviewPromptState state{.qualifyingOutings = 2};
    Task<AppReviewPromptState> read() override { return readyTask(AppReviewPromptState(state)); }
    Task<void> write(AppReviewPromptState next) override {
        state = next;
        return readyTask();
    }
};

class AppReviewSchedulerTest : public SettingsScreensTest {
protected:
    // The base class may skip the test, and then nothing must be started. The overrides are handed
    // to start(), so the root runs from the beginning with the service and timers that the test
    // controls.
    void SetUp() override {
        SettingsScreensTest::SetUp();
        if (IsSkipped()) return;
        start({appReviewServiceProvider.overrideWithValue(service), timerSourceProvider.overrideWithValue(timers)});
    }
    // Twelve minutes and four songs pass the limits for an outing. The request must be pending
    // before the timers move, or the checks for "not asked yet" would prove nothing.
    void thirdOuting() {
        auto recording = service->recordLiveOuting(12min, 4);
        ASSERT_TRUE(recording.done());
        ASSERT_TRUE(service->hasPendingRequest());
    }
    // Saving reports back through a callback, so the test waits for it before it opens the song.
    void addSong() {
        bool done = false;
        auto t = std::chrono::system_clock::time_point{};
        Score s({.uuid = kSong, .title = "Song", .artist = "A", .content = TextContent{"{title: Song}\n[G]La\n"},
                 .createdAt = t, .updatedAt = t});
        scope().get(scoreRepositoryProvider).saveScore(s, [&](auto) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }

    std::shared_ptr<YesGateway> gateway = std::make_shared<YesGateway>();
    std::shared_ptr<MemoryPromptStore> store = std::make_shared<MemoryPromptStore>();
    // The service is built from the gateway and store declared above it, so these members must
    // keep their order. Its clock stands still; the delays in these tests come from the fake
    // timers alone.
    std::shared_ptr<AppReviewService> service = std::make_shared<AppReviewService>(
        gateway, store, [] { return std::chrono::system_clock::time_point(std::chrono::hours(500'000)); });
    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
};

// Stopping at 799 ms and then adding 1 ms pins the delay exactly. The later change of screen shows
// that a request already answered does not start another timer.
TEST_F(AppReviewSchedulerTest, TheThirdOutingIsAskedFor800MsLaterAndCountsAnew) {
    thirdOuting();
    timers->advance(799ms);
    EXPECT_EQ(gateway->asked, 0);
    timers->advance(1ms);
    EXPECT_EQ(gateway->asked, 1);
    EXPECT_EQ(store->state.qualifyingOutings, 0);
    EXPECT_EQ(store->state.askCount, 1);
    timers->advance(5s);
    router().go("/stats");
    timers->advance(5s);
    EXPECT_EQ(gateway->asked, 1) << "nothing pending any more";
}

// The song opens 500 ms into the wait. After it is left the full 800 ms run again, not the
// remaining 300, as the check at 799 ms shows.
TEST_F(AppReviewSchedulerTest, OpeningASongPutsTheAskOffUntilItIsLeft) {
    addSong();
    thirdOuting();
    timers->advance(500ms);
    router().push(std::string("/score/") + kSong);
    settle();
    timers->advance(2s);
    EXPECT_EQ(gateway->asked, 0) << "never over a song";
    router().back();
    settle();
    timers->advance(799ms);
    EXPECT_EQ(gateway->asked, 0);
    timers->advance(1ms);
    EXPECT_EQ(gateway->asked, 1);
}

// The failure ends in one log line instead of reaching the screen. The request is gone by then, so
// moving to another screen does not ask again, but the three outings remain stored.
TEST_F(AppReviewSchedulerTest, AFailingDialogIsLoggedAndNotAskedAgain) {
    test::LogCapture logs;
    gateway->fail = true;
    thirdOuting();
    timers->advance(800ms);
    EXPECT_EQ(gateway->asked, 1);
    ASSERT_EQ(logs.linesTagged("AppReview").size(), 1u);
    EXPECT_EQ(logs.linesTagged("AppReview").front(), "richiesta di recensione fallita: no dialog");
    router().go("/stats");
    timers->advance(1s);
    EXPECT_EQ(gateway->asked, 1);
    EXPECT_EQ(store->state.qualifyingOutings, 3) << "nothing reset";
}

}  // namespace
}  // namespace bramet::settings_test
