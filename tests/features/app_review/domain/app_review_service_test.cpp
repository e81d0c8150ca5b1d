/*
 * Exercises the rules that decide when a review is requested and what is stored around it. A
 * recorded outing or song goes through the store, and a count that is high enough raises a request
 * with the listeners; askIfPending then takes the request to the gateway. A dialog that was shown
 * resets the counts and stores the time. Store and gateway are fakes whose tasks finish at once,
 * so no main loop is needed, and the clock is a plain variable.
 */
#include "features/app_review/domain/app_review_service.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace bramet {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

const Time kNow = Time(std::chrono::milliseconds(1'800'000'000'000));
constexpr auto kDay = std::chrono::hours(24);

// Keeps the state in a public field, so that tests can set it beforehand and look at it
// afterwards. A failed write leaves both the state and the write count as they were.
class MemoryPromptStore final : public AppReviewPromptStore {
public:
    AppReviewPromptState state;
    bool failReads = false;
    bool failWrites = false;
    int writes = 0;

    Task<AppReviewPromptState> read() override {
        if (failReads) return failed<AppReviewPromptState>();
        return readyTask(AppReviewPromptState(state));
    }
    Task<void> write(AppReviewPromptState next) override {
        if (failWrites) return failed<void>();
        state = next;
        ++writes;
        return readyTask();
    }

private:
    // Gives a task that has already failed, as a store with a broken disk would, without throwing
    // from the call itself.
    template <typename T>
    static Task<T> failed() {
        Completer<T> c;
        c.fail(std::make_exception_ptr(std::runtime_error("disk full")));
        return c.task();
    }
};

// Counts a call before it answers or fails, so asked also includes failed attempts.
class AnsweringGateway final : public AppReviewGateway {
public:
    explicit AnsweringGateway(bool answer) : answer(answer) {}
    bool answer;
    bool fail = false;
    int asked = 0;
    Task<bool> requestReview() override {
        ++asked;
        if (fail) {
            Completer<bool> c;
            c.fail(std::make_exception_ptr(std::runtime_error("no dialog")));
            return c.task();
        }
        return readyTask(bool(answer));
    }
};

// The service is declared after the gateway, store and clock value it is built from, since members
// are initialised in that order. Its clock and listener hold the address of this object, so a Rig
// must not be copied or moved.
struct Rig {
    std::shared_ptr<MemoryPromptStore> store = std::make_shared<MemoryPromptStore>();
    std::shared_ptr<AnsweringGateway> gateway = std::make_shared<AnsweringGateway>(true);
    Time now = kNow;
    AppReviewService service{gateway, store, [this] { return now; }};
    int requests = 0;
    Rig() {
        service.listenToRequests([this] { ++requests; });
    }
    // Reading the result rethrows a failure stored in the task, so a failed call cannot pass
    // unnoticed.
    void run(Task<void> task) {
        ASSERT_TRUE(task.done());
        task.result();
    }
};

// Both limits are inclusive: 10 minutes and three songs count, while one second less or one song
// less does not, however high the other value is.
TEST(AppReviewServiceTest, OnlyALongEnoughOutingWithEnoughSongsCounts) {
    struct Case {
        const char* name;
        std::chrono::milliseconds length;
        int songs;
        int expected;
    } cases[] = {
        {"9 min 59 s, ten songs", 9min + 59s, 10, 0},
        {"exactly 10 min, three songs", 10min, 3, 1},
        {"two hours, the same two songs", 2h, 2, 0},
        {"twenty minutes, no song", 20min, 0, 0},
    };
    for (const auto& c : cases) {
        Rig r;
        r.run(r.service.recordLiveOuting(c.length, c.songs));
        EXPECT_EQ(r.store->state.qualifyingOutings, c.expected) << c.name;
        EXPECT_EQ(r.store->writes, c.expected) << c.name << ": an outing that does not count writes nothing";
    }
}

// What one more record raises, from what is stored.
TEST(AppReviewServiceTest, ARecordRaisesARequestOnlyWhenTheCountIsReachedAndAskingIsAllowed) {
    // Three outings or ten songs are enough on their own. Even then a request needs fewer than
    // three earlier asks and at least 120 days since the last one. A last ask in the future gives
    // a negative age, which is below 120 days and so blocks the request.
    enum class Record { outing, song };
    struct Case {
        const char* name;
        AppReviewPromptState stored;
        Record record;
        bool raised;
    } cases[] = {
        {"empty preferences, first song", {}, Record::song, false},
        {"the second outing", {.qualifyingOutings = 1}, Record::outing, false},
        {"the third outing", {.qualifyingOutings = 2}, Record::outing, true},
        {"the ninth song", {.addedSongs = 8}, Record::song, false},
        {"the tenth song", {.addedSongs = 9}, Record::song, true},
        {"asked three times already", {.qualifyingOutings = 5, .addedSongs = 20, .askCount = 3}, Record::outing, false},
        {"asked twice, long ago", {.qualifyingOutings = 2, .lastAskedAt = kNow - 400 * kDay, .askCount = 2},
         Record::outing, true},
        {"last asked 119 days ago", {.qualifyingOutings = 3, .lastAskedAt = kNow - 119 * kDay, .askCount = 1},
         Record::outing, false},
        {"last asked 120 days ago", {.qualifyingOutings = 3, .lastAskedAt = kNow - 120 * kDay, .askCount = 1},
         Record::outing, true},
        {"last asked in the future", {.qualifyingOutings = 3, .lastAskedAt = kNow + kDay, .askCount = 1},
         Record::outing, false},
    };
    for (const auto& c : cases) {
        Rig r;
        r.store->state = c.stored;
        // The outing is just long enough to count, so either branch adds exactly one to its own
        // counter.
        r.run(c.record == Record::outing ? r.service.recordLiveOuting(10min, 3) : r.service.recordSongAdded());
        EXPECT_EQ(r.requests == 1, c.raised) << c.name;
        EXPECT_EQ(r.service.hasPendingRequest(), c.raised) << c.name;
        const auto& s = r.store->state;
        EXPECT_EQ(s.qualifyingOutings + s.addedSongs, c.stored.qualifyingOutings + c.stored.addedSongs + 1) << c.name;
        // Raising a request does not touch the ask count or the last date; those change when a
        // dialog has been shown.
        EXPECT_EQ(s.askCount, c.stored.askCount) << c.name;
        EXPECT_EQ(s.lastAskedAt, c.stored.lastAskedAt) << c.name;
    }
}

// The first ask clears the pending request, so the second finds nothing to do and the gateway is
// called once.
TEST(AppReviewServiceTest, AShownDialogStartsANewCountAndAskingTwiceAsksOnce) {
    Rig r;
    r.store->state = {.addedSongs = 9, .lastAskedAt = kNow - 200 * kDay, .askCount = 1};
    r.run(r.service.recordSongAdded());
    ASSERT_TRUE(r.service.hasPendingRequest());
    // Moving the clock between raising and asking shows that the stored time is that of the ask.
    r.now = kNow + 1h;
    r.run(r.service.askIfPending());
    r.run(r.service.askIfPending());
    EXPECT_EQ(r.gateway->asked, 1);
    EXPECT_EQ(r.store->state, (AppReviewPromptState{.qualifyingOutings = 0, .addedSongs = 0,
                                                    .lastAskedAt = kNow + 1h, .askCount = 2}));
    // The next request needs ten new songs and 120 days.
    r.store->state.addedSongs = 9;
    // This is the tenth song again, but the clock still stands at the moment of the last ask, so
    // the 120 days hold the request back.
    r.run(r.service.recordSongAdded());
    EXPECT_FALSE(r.service.hasPendingRequest());
}

// With this gateway no dialog is shown, so the counts stay and no ask is recorded. The pending
// request is still cleared, and since 11 is also past the limit of ten, the next song raises a new
// one.
TEST(AppReviewServiceTest, WithTheDesktopGatewayNothingIsStoredAndTheEleventhSongAsksAgain) {
    auto store = std::make_shared<MemoryPromptStore>();
    AppReviewService service(std::make_shared<NoAppReviewGateway>(), store, [] { return kNow; });
    int requests = 0;
    service.listenToRequests([&] { ++requests; });
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(service.recordSongAdded().done());
    EXPECT_EQ(requests, 1) << "the tenth song";
    EXPECT_TRUE(service.askIfPending().done());
    EXPECT_FALSE(service.hasPendingRequest());
    EXPECT_EQ(store->state, (AppReviewPromptState{.addedSongs = 10})) << "a dialog not shown changes nothing";
    EXPECT_TRUE(service.recordSongAdded().done());
    EXPECT_EQ(requests, 2) << "the eleventh song";
    EXPECT_EQ(store->state.addedSongs, 11);
}

// Two outings are stored, so one more would raise a request if the store worked. With a failing
// write the new count is known but not saved, and the listeners must still hear nothing.
TEST(AppReviewServiceTest, AFailingStoreNeitherCountsNorRaisesNorFails) {
    for (bool failReads : {true, false}) {
        Rig r;
        r.store->state = {.qualifyingOutings = 2};
        r.store->failReads = failReads;
        r.store->failWrites = !failReads;
        auto task = r.service.recordLiveOuting(1h, 10);
        ASSERT_TRUE(task.done());
        EXPECT_FALSE(task.failed());
        EXPECT_EQ(r.requests, 0);
        EXPECT_EQ(r.store->state.qualifyingOutings, 2);
    }
}

// A failed ask is not kept for another try, and the three outings stay stored because no dialog
// was shown.
TEST(AppReviewServiceTest, AFailingGatewayReachesTheCallerWithTheRequestAlreadyCleared) {
    Rig r;
    r.store->state = {.qualifyingOutings = 2};
    r.run(r.service.recordLiveOuting(1h, 4));
    r.gateway->fail = true;
    auto asking = r.service.askIfPending();
    ASSERT_TRUE(asking.done());
    EXPECT_TRUE(asking.failed());
    EXPECT_FALSE(r.service.hasPendingRequest());
    EXPECT_EQ(r.store->state.qualifyingOutings, 3);
}

// The second song raises a request while the first is still pending, which brings requests to 2.
// The third comes after dispose and must leave it there. Listening after dispose gives the handle
// 0.
TEST(AppReviewServiceTest, EveryListenerHearsARequestUntilDisposed) {
    Rig r;
    int second = 0;
    const int handle = r.service.listenToRequests([&] { ++second; });
    r.store->state = {.addedSongs = 9};
    r.run(r.service.recordSongAdded());
    EXPECT_EQ(r.requests, 1);
    EXPECT_EQ(second, 1);
    r.service.stopListening(handle);
    r.run(r.service.recordSongAdded());
    EXPECT_EQ(second, 1);
    r.service.dispose();
    r.run(r.service.recordSongAdded());
    EXPECT_EQ(r.requests, 2);
    EXPECT_EQ(r.service.listenToRequests([] {}), 0);
}

}  // namespace
}  // namespace bramet
