#pragma once

// The holders of the statistics screen. The range of the top songs lives as
// long as the app (it survives leaving and reopening the screen); the rest
// are made per visit by StatsScreenState, so each visit reads the history
// afresh and only the daily usage follows changes while the screen is open.
// Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include <sigc++/connection.h>
#include "features/songs/data/score_repository.hpp"
#include "features/stats/domain/stats_summary.hpp"

namespace bramet {

class PlaySessionRepository;

class StatsRangeNotifier : public Observable<StatsRange> {
public:
    StatsRangeNotifier() : Observable<StatsRange>(StatsRange::last30Days) {}
};
extern const Provider<StatsRangeNotifier> statsRangeProvider;

using MonthTotals = std::pair<std::chrono::seconds, std::chrono::seconds>;  // (current, previous)

class StatsScreenState {
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    StatsScreenState(std::shared_ptr<PlaySessionRepository> store, StatsRangeNotifier& range, Now now);
    ~StatsScreenState();
    StatsScreenState(const StatsScreenState&) = delete;
    StatsScreenState& operator=(const StatsScreenState&) = delete;

    Observable<AsyncValue<bool>>& hasPlayHistory() { return _hasHistory; }
    Observable<AsyncValue<std::vector<DailyUsage>>>& dailyUsage() { return _daily; }
    Observable<AsyncValue<MonthTotals>>& monthComparison() { return _month; }
    Observable<AsyncValue<std::vector<ScoreUsage>>>& topScores() { return _top; }
    Observable<AsyncValue<std::vector<DeviceUsage>>>& deviceUsage() { return _devices; }
    Observable<AsyncValue<std::vector<HourlyUsage>>>& hourlyUsage() { return _hours; }
    StatsRangeNotifier& range() { return _range; }

private:
    void loadTopScores();

    std::shared_ptr<PlaySessionRepository> _store;
    StatsRangeNotifier& _range;
    Now _now;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    int _topGeneration = 0;
    Observable<AsyncValue<bool>> _hasHistory{AsyncValue<bool>::loading()};
    Observable<AsyncValue<std::vector<DailyUsage>>> _daily{AsyncValue<std::vector<DailyUsage>>::loading()};
    Observable<AsyncValue<MonthTotals>> _month{AsyncValue<MonthTotals>::loading()};
    Observable<AsyncValue<std::vector<ScoreUsage>>> _top{AsyncValue<std::vector<ScoreUsage>>::loading()};
    Observable<AsyncValue<std::vector<DeviceUsage>>> _devices{AsyncValue<std::vector<DeviceUsage>>::loading()};
    Observable<AsyncValue<std::vector<HourlyUsage>>> _hours{AsyncValue<std::vector<HourlyUsage>>::loading()};
    StreamSubscription _dailySubscription;
    sigc::connection _rangeConnection;
};

}  // namespace bramet
