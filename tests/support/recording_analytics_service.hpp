#pragma once

// An analytics service that keeps what it is asked, for tests of the code
// that reports: every track and trackDaily call in order, the flushes, the
// language, and the local state in memory.

#include <optional>
#include <string>
#include <vector>

#include "core/domain/analytics/analytics_service.hpp"

namespace bramet::test {

struct RecordedEvent {
    AnalyticsEvent event;
    AnalyticsProperties properties;
    bool daily = false;
};

class RecordingAnalyticsService final : public AnalyticsService {
public:
    bool isEnabled() const override { return enabled; }
    Task<> setEnabled(bool value) override {
        enabled = value;
        co_return;
    }
    void track(AnalyticsEvent event, AnalyticsProperties properties) override {
        if (enabled) events.push_back({event, std::move(properties), false});
    }
    void trackDaily(AnalyticsEvent event, AnalyticsProperties properties) override {
        if (enabled) events.push_back({event, std::move(properties), true});
    }
    Task<> flush() override {
        ++flushes;
        co_return;
    }
    Task<AnalyticsLocalState> readLocalState() override { co_return localState; }
    Task<> writeLocalState(AnalyticsLocalState state) override {
        localState = std::move(state);
        co_return;
    }
    void updateContext(std::optional<std::string> value) override {
        if (value && !value->empty()) language = *value;
    }

    // The names of the recorded events, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.emplace_back(wireName(e.event));
        return out;
    }

    bool enabled = true;
    std::vector<RecordedEvent> events;
    int flushes = 0;
    std::optional<std::string> language;
    AnalyticsLocalState localState;
};

// "key=value" pairs of a property list, in order, for readable comparisons.
inline std::vector<std::string> propertyTexts(const AnalyticsProperties& properties) {
    std::vector<std::string> out;
    for (const auto& [key, value] : properties) out.push_back(std::string(wireName(key)) + "=" + value);
    return out;
}

}  // namespace bramet::test
