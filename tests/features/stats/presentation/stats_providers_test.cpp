// The statistics screen's holders over a store that answers when told:
// failures become error states (the screen then hides the section or shows
// the empty page), the month pair waits for both totals, and a range chip
// tapped twice quickly keeps only the newest answer.

#include "features/stats/presentation/stats_providers.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>

#include "features/stats/data/play_session_repository.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

// Wraps the error without throwing it, in the form that an Outcome takes for a failed answer.
std::exception_ptr failure() { return std::make_exception_ptr(std::runtime_error("disk I/O error")); }

// Keeps every callback until the test answers it.
class HeldStore : public PlaySessionRepository {
public:
    // Each list is in the order of the requests. Answered callbacks stay in place, so an index
    // keeps naming the same request and a test can answer out of order.
    std::vector<RepositoryDone<std::int64_t>> counts;
    std::vector<RepositoryDone<std::chrono::seconds>> totals;
    // The lower bound is kept beside the callback, so a test can tell a 30-day request from an
    // all-time one.
    std::vector<std::pair<std::optional<Instant>, RepositoryDone<std::vector<ScoreUsage>>>> tops;
    std::vector<RepositoryDone<std::vector<DeviceUsage>>> devices;
    std::vector<RepositoryDone<std::vector<HourlyUsage>>> hours;
    // Room for one listener; empty means that nobody is watching.
    StreamListener<std::vector<DailyUsage>> daily;

    // The writes and bulk reads below drop their callbacks, so they never answer.
    void recordSession(PlaySession, std::optional<std::string>, RepositoryDone<std::monostate>) override {}
    void getAllSessions(RepositoryDone<std::vector<PlaySession>>) override {}
    void getAllDevices(RepositoryDone<std::vector<PlayDevice>>) override {}
    void mergeSessions(std::vector<PlaySession>, std::vector<PlayDevice>, RepositoryDone<std::int64_t>) override {}
    void deleteSessionsBefore(Instant, RepositoryDone<std::int64_t>) override {}
    void countSessions(RepositoryDone<std::int64_t> done) override { counts.push_back(std::move(done)); }
    // The bounds are not recorded: the two month totals can be told apart by their place in the
    // list, not by their dates.
    void getTotalDuration(std::optional<Instant>, std::optional<Instant>,
                          RepositoryDone<std::chrono::seconds> done) override {
        totals.push_back(std::move(done));
    }
    StreamSubscription watchDailyUsage(StreamListener<std::vector<DailyUsage>> listener) override {
        daily = std::move(listener);
        // Ending the subscription clears the listener, which is how a test sees that the watch has
        // stopped. The lambda holds a plain pointer, so the store must outlive the subscription.
        return StreamSubscription([this] { daily = nullptr; });
    }
    void getUsageByHour(RepositoryDone<std::vector<HourlyUsage>> done) override { hours.push_back(std::move(done)); }
    void getUsageByDevice(RepositoryDone<std::vector<DeviceUsage>> done) override {
        devices.push_back(std::move(done));
    }
    void getTopScores(std::optional<Instant> since, RepositoryDone<std::vector<ScoreUsage>> done) override {
        tops.emplace_back(since, std::move(done));
    }
};

// The state under test with what it depends on. The state comes last because it is built from the
// members above; it is therefore also destroyed first, while they still exist.
struct Screen {
    std::shared_ptr<HeldStore> store = std::make_shared<HeldStore>();
    StatsRangeNotifier range;
    // 12 March 2026, 7:20 UTC; the state asks for it through the lambda below, so a test may move
    // it.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::from_time_t(1'773'300'000);
    StatsScreenState state{store, range, [this] { return now; }};
};

TEST(StatsScreenStateTest, FailuresBecomeErrorsAndLoadingShowsNothingYet) {
    Screen s;
    EXPECT_TRUE(s.state.hasPlayHistory().get().isLoading());
    EXPECT_TRUE(s.state.monthComparison().get().isLoading());
    // Building the state already sends the requests, one count and two month totals among them.
    // The sizes are asserted because the answers below index into these lists.
    ASSERT_EQ(s.store->counts.size(), 1u);
    ASSERT_EQ(s.store->totals.size(), 2u);
    s.store->counts[0](Outcome<std::int64_t>(failure()));
    EXPECT_TRUE(s.state.hasPlayHistory().get().hasError()) << "a failing count shows the empty page";
    // These three sections fail one by one, each with its own request, and each must turn into an
    // error of its own.
    s.store->devices[0](Outcome<std::vector<DeviceUsage>>(failure()));
    s.store->hours[0](Outcome<std::vector<HourlyUsage>>(failure()));
    s.store->tops[0].second(Outcome<std::vector<ScoreUsage>>(failure()));
    EXPECT_TRUE(s.state.deviceUsage().get().hasError());
    EXPECT_TRUE(s.state.hourlyUsage().get().hasError());
    EXPECT_TRUE(s.state.topScores().get().hasError());
    // One month total fails: no pair, the line stays empty.
    s.store->totals[0](Outcome<std::chrono::seconds>(std::chrono::seconds(600)));
    EXPECT_TRUE(s.state.monthComparison().get().isLoading()) << "waits for both totals";
    s.store->totals[1](Outcome<std::chrono::seconds>(failure()));
    EXPECT_TRUE(s.state.monthComparison().get().hasError());
    // The daily usage is a stream: an error, then a list again.
    s.store->daily(Outcome<std::vector<DailyUsage>>(failure()));
    EXPECT_TRUE(s.state.dailyUsage().get().hasError());
    // The same listener is called again: an error does not end the watch, and the next list
    // replaces it.
    s.store->daily(Outcome<std::vector<DailyUsage>>(std::vector<DailyUsage>{{"2026-03-12", 60s}}));
    ASSERT_TRUE(s.state.dailyUsage().get().hasData());
    EXPECT_EQ(s.state.dailyUsage().get().value()->size(), 1u);
}

TEST(StatsScreenStateTest, TheNewestRangeWinsAndAnswersAfterTheScreenGoneChangeNothing) {
    // On the heap, so that the test can destroy the screen before its last answers arrive.
    auto s = std::make_unique<Screen>();
    ASSERT_EQ(s->store->tops.size(), 1u);
    EXPECT_TRUE(s->store->tops[0].first.has_value()) << "30 days first";
    // Neither change waits for an answer. Each sends a request of its own, even the return to a
    // range already asked for, so three are open at once.
    s->range.set(StatsRange::allTime);
    s->range.set(StatsRange::last30Days);
    ASSERT_EQ(s->store->tops.size(), 3u);
    EXPECT_FALSE(s->store->tops[1].first.has_value());
    // The third request is the newest and is answered first; the first is never answered.
    s->store->tops[2].second(Outcome<std::vector<ScoreUsage>>(std::vector<ScoreUsage>{{"New", {}, {}, 60s}}));
    // The all-time answer arrives late: dropped.
    s->store->tops[1].second(Outcome<std::vector<ScoreUsage>>(std::vector<ScoreUsage>{{"Old", {}, {}, 90s}}));
    ASSERT_TRUE(s->state.topScores().get().hasData());
    EXPECT_EQ(s->state.topScores().get().value()->front().title, "New");

    // A second owner keeps the store, and with it the open callbacks, alive once the screen is
    // gone.
    auto store = s->store;
    s.reset();
    EXPECT_FALSE(store->daily) << "leaving the screen ends the watch";
    store->counts[0](Outcome<std::int64_t>(std::int64_t{3}));  // must not touch the gone holders
    // With both totals in, the month pair would be complete; finishing it must not reach for the
    // destroyed state.
    store->totals[0](Outcome<std::chrono::seconds>(std::chrono::seconds(1)));
    store->totals[1](Outcome<std::chrono::seconds>(std::chrono::seconds(1)));
}

}  // namespace
}  // namespace bramet::test
