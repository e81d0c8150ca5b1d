/*
 * Loads the data of the statistics screen and publishes each piece as an observable that holds
 * loading, data or failure. The constructor starts all requests, and each answer fills its own
 * observable, so one failing query does not hold back the others. Daily usage is watched, while
 * the top scores are asked for again whenever the range changes. Answers may arrive after the
 * screen is gone, so the callbacks share the _alive flag and check it before they touch a member.
 */
#include "features/stats/presentation/stats_providers.hpp"

#include "features/stats/data/play_session_repository.hpp"

namespace bramet {

namespace {

// Sets `target` from an answer unless the screen has gone meanwhile.
template <typename T>
std::function<void(Outcome<T>)> into(std::shared_ptr<bool> alive, Observable<AsyncValue<T>>& target) {
    // The target is a member of the screen state and is captured by reference. The shared flag
    // outlives that state, so it can be read first to tell whether the reference still holds.
    return [alive, &target](Outcome<T> outcome) {
        if (!*alive) return;
        if (outcome.ok()) {
            target.set(AsyncValue<T>::data(std::move(outcome.value())));
        } else {
            target.set(AsyncValue<T>::failure(outcome.error()));
        }
    };
}

}  // namespace

const Provider<StatsRangeNotifier> statsRangeProvider{
    "statsRange", [](ProviderScope&) { return std::make_shared<StatsRangeNotifier>(); }};

StatsScreenState::StatsScreenState(std::shared_ptr<PlaySessionRepository> store, StatsRangeNotifier& range, Now now)
    : _store(std::move(store)), _range(range), _now(std::move(now)) {
    auto alive = _alive;
    // Only whether there is any session matters here, so the count is reduced to a bool. The store
    // must not be null, as it is used from here on without a check.
    _store->countSessions([alive, this](Outcome<std::int64_t> outcome) {
        if (!*alive) return;
        if (outcome.ok()) {
            _hasHistory.set(AsyncValue<bool>::data(outcome.value() > 0));
        } else {
            _hasHistory.set(AsyncValue<bool>::failure(outcome.error()));
        }
    });
    _dailySubscription = _store->watchDailyUsage(into(alive, _daily));

    const auto bounds = monthBoundsAt(_now());
    // An empty optional means "not answered yet", which differs from an answer that failed. Shared
    // ownership keeps both slots alive until the last callback has run.
    auto current = std::make_shared<std::optional<Outcome<std::chrono::seconds>>>();
    auto previous = std::make_shared<std::optional<Outcome<std::chrono::seconds>>>();
    // Runs after each of the two answers and does nothing until both are in, so their order does
    // not matter. If both fail, the current month's error is the one reported.
    auto both = [alive, this, current, previous] {
        if (!*alive || !*current || !*previous) return;
        if (!(*current)->ok() || !(*previous)->ok()) {
            _month.set(AsyncValue<MonthTotals>::failure((*current)->ok() ? (*previous)->error() : (*current)->error()));
            return;
        }
        _month.set(AsyncValue<MonthTotals>::data({(*current)->value(), (*previous)->value()}));
    };
    _store->getTotalDuration(bounds.currentFirst, bounds.currentLast,
                             [current, both](Outcome<std::chrono::seconds> o) {
                                 current->emplace(std::move(o));
                                 both();
                             });
    _store->getTotalDuration(bounds.previousFirst, bounds.previousLast,
                             [previous, both](Outcome<std::chrono::seconds> o) {
                                 previous->emplace(std::move(o));
                                 both();
                             });
    _store->getUsageByDevice(into(alive, _devices));
    _store->getUsageByHour(into(alive, _hours));
    loadTopScores();
    _rangeConnection = _range.signalChanged().connect([this](const StatsRange&) { loadTopScores(); });
}

StatsScreenState::~StatsScreenState() {
    *_alive = false;
    // The range notifier is only referenced and can outlive this object, so its handler, which
    // captures this, has to be removed.
    _rangeConnection.disconnect();
}

void StatsScreenState::loadTopScores() {
    // Raised before the request goes out. If the range changes twice quickly, requests 2 and 3 are
    // under way; when answer 2 arrives the counter is 3 and it is dropped, even if it comes last.
    const int generation = ++_topGeneration;
    // Hands the value held so far to the loading state.
    _top.set(AsyncValue<std::vector<ScoreUsage>>::loading(_top.get().value()));
    auto alive = _alive;
    // The callback tests the flag before the generation, because _topGeneration is a member and
    // must not be read once the state is gone.
    _store->getTopScores(statsRangeFrom(_range.get(), _now()),
                         [alive, this, generation](Outcome<std::vector<ScoreUsage>> outcome) {
                             // A newer range asked meanwhile: this answer is stale.
                             if (!*alive || generation != _topGeneration) return;
                             if (outcome.ok()) {
                                 _top.set(AsyncValue<std::vector<ScoreUsage>>::data(std::move(outcome.value())));
                             } else {
                                 _top.set(AsyncValue<std::vector<ScoreUsage>>::failure(outcome.error()));
                             }
                         });
}

}  // namespace bramet
