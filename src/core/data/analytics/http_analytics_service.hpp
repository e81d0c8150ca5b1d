#pragma once

// The working analytics client: events queue on the device (at most 500,
// kept in the preferences across restarts), go to the collector in batches
// of 50, and the daily events are counted once per local day. Preference
// reads and writes run on one serial worker, in call order; the collector is
// reached through the shared HTTP client. Main thread only.
//
// A flush removes the events it sent by identity, so events added (or pushed
// out by the 500 limit) while a batch is in flight are never lost or sent twice.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/data/network/http_client.hpp"
#include "core/data/preferences/preferences_store.hpp"
#include "core/domain/analytics/analytics_service.hpp"
#include "core/utils/serial_worker.hpp"

namespace bramet {

namespace analytics_keys {
inline constexpr std::string_view enabled = "analytics_enabled";
inline constexpr std::string_view queue = "analytics_queue";
inline constexpr std::string_view monthKey = "analytics_month_key";
inline constexpr std::string_view monthId = "analytics_month_id";
inline constexpr std::string_view dailySeen = "analytics_daily_seen";
inline constexpr std::string_view firstRunSent = "analytics_first_run_sent";
inline constexpr std::string_view installDay = "analytics_install_day";
inline constexpr std::string_view lastDailyOpen = "analytics_last_daily_open";
inline constexpr std::string_view firstSongSent = "analytics_first_song_sent";
}  // namespace analytics_keys

class HttpAnalyticsService final : public AnalyticsService {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr std::size_t maxQueued = 500;
    static constexpr std::size_t batchSize = 50;
    static constexpr int eventsPerFlush = 20;

    // What the preferences hold at start, read off the main thread.
    struct Stored {
        bool enabled = true;
        std::deque<std::string> queue;  // event objects as JSON texts, oldest first
        std::optional<std::string> monthKey;
        std::optional<std::string> monthId;
        std::map<std::string, std::string> dailySeen;
    };
    // Any thread. A corrupt queue or daily map reads as empty.
    static Stored readStored(PreferencesStore& preferences);

    struct Options {
        Clock clock = [] { return std::chrono::system_clock::now(); };
        std::chrono::milliseconds timeout{10000};
        // Where preference reads and writes run; a thread of its own by default.
        std::shared_ptr<SerialWorker> worker;
    };

    HttpAnalyticsService(std::shared_ptr<HttpClient> client, std::string endpoint, std::string language,
                         std::shared_ptr<PreferencesStore> preferences, std::string version, Stored stored,
                         Options options);
    ~HttpAnalyticsService() override;
    HttpAnalyticsService(const HttpAnalyticsService&) = delete;
    HttpAnalyticsService& operator=(const HttpAnalyticsService&) = delete;

    bool isEnabled() const override { return _enabled; }
    Task<> setEnabled(bool enabled) override;
    void track(AnalyticsEvent event, AnalyticsProperties properties = {}) override;
    void trackDaily(AnalyticsEvent event, AnalyticsProperties properties = {}) override;
    Task<> flush() override;
    Task<AnalyticsLocalState> readLocalState() override;
    Task<> writeLocalState(AnalyticsLocalState state) override;
    void updateContext(std::optional<std::string> language) override;

    const std::string& sessionId() const { return _sessionId; }
    const std::string& language() const { return _language; }
    std::size_t queuedCount() const { return _queue.size(); }
    bool isFlushing() const { return _flushing; }
    // Resolves when every preference job posted so far has run (tests, exit).
    Task<> settled();

private:
    struct Queued {
        std::uint64_t id;
        std::string json;
    };

    std::string monthIdFor(const std::string& monthKey);
    void saveQueue();
    // Runs `job` on the worker; a failure is logged with `failurePrefix`.
    void write(std::string failurePrefix, std::function<void(PreferencesStore&)> job, std::function<void()> done = {});
    Task<int> send(std::string body);

    std::shared_ptr<HttpClient> _client;
    std::string _endpoint;
    std::string _language;
    std::shared_ptr<PreferencesStore> _preferences;
    std::string _version;
    Options _options;
    std::string _sessionId;
    bool _enabled;
    bool _flushing = false;
    int _sinceFlush = 0;
    std::optional<std::string> _storedMonthKey;
    std::optional<std::string> _storedMonthId;
    std::optional<std::pair<std::string, std::string>> _monthCache;
    std::map<std::string, std::string> _dailySeen;
    std::deque<Queued> _queue;
    std::uint64_t _nextId = 1;
    std::shared_ptr<std::uint64_t> _queueWriteGeneration = std::make_shared<std::uint64_t>(0);
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// 8 characters drawn uniformly from A-Z, a-z and 0-9 by the system's secure
// random source.
std::string makeAnalyticsId();

}  // namespace bramet
