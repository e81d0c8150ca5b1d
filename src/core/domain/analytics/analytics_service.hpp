#pragma once

// The usage-analytics client as the rest of the app sees it. `track` and
// `trackDaily` never throw and never wait; an upload they start runs in the
// background. Main thread only.

#include <chrono>
#include <optional>
#include <string>

#include "core/domain/analytics/analytics_vocabulary.hpp"
#include "core/utils/task.hpp"

namespace bramet {

// What this install has already reported (kept in the preferences).
struct AnalyticsLocalState {
    bool firstRunSent = false;
    std::optional<std::string> installDay;     // local yyyy-mm-dd
    std::optional<std::string> lastDailyOpen;  // local yyyy-mm-dd
    bool firstSongSent = false;

    friend bool operator==(const AnalyticsLocalState&, const AnalyticsLocalState&) = default;
};

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    virtual bool isEnabled() const = 0;
    // Switching off drops everything still queued.
    virtual Task<> setEnabled(bool enabled) = 0;
    virtual void track(AnalyticsEvent event, AnalyticsProperties properties = {}) = 0;
    // At most once per local day for the same event and property values.
    virtual void trackDaily(AnalyticsEvent event, AnalyticsProperties properties = {}) = 0;
    virtual Task<> flush() = 0;
    virtual Task<AnalyticsLocalState> readLocalState() = 0;
    virtual Task<> writeLocalState(AnalyticsLocalState state) = 0;
    // An empty or absent language leaves the current one.
    virtual void updateContext(std::optional<std::string> language) = 0;
};

// Records nothing; the switch and the local state live in memory only.
class NoopAnalyticsService final : public AnalyticsService {
public:
    bool isEnabled() const override { return _enabled; }
    Task<> setEnabled(bool enabled) override {
        _enabled = enabled;
        co_return;
    }
    void track(AnalyticsEvent, AnalyticsProperties) override {}
    void trackDaily(AnalyticsEvent, AnalyticsProperties) override {}
    Task<> flush() override { co_return; }
    Task<AnalyticsLocalState> readLocalState() override { co_return _state; }
    Task<> writeLocalState(AnalyticsLocalState state) override {
        _state = std::move(state);
        co_return;
    }
    void updateContext(std::optional<std::string>) override {}

private:
    bool _enabled = true;
    AnalyticsLocalState _state;
};

// The local calendar day of a moment, yyyy-mm-dd.
std::string localDayOf(std::chrono::system_clock::time_point moment);

}  // namespace bramet
