#pragma once

// The start-up report (first run, the daily open with coarse library sizes)
// and the songs-added report (imports and the first song of a library). Each
// report catches its own failures and logs them; a switched-off service makes
// every report return at once. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/domain/analytics/analytics_service.hpp"
#include "core/domain/analytics/import_attribution.hpp"

namespace bramet {

class AnalyticsReporter {
public:
    struct Sources {
        // Songs that are not deleted.
        std::function<Task<std::int64_t>()> countSongs;
        std::function<Task<std::int64_t>()> countSetlists;
        std::function<Task<bool>()> syncEnabled;
        std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
    };

    AnalyticsReporter(std::shared_ptr<AnalyticsService> analytics, Sources sources);
    ~AnalyticsReporter() { *_alive = false; }
    AnalyticsReporter(const AnalyticsReporter&) = delete;
    AnalyticsReporter& operator=(const AnalyticsReporter&) = delete;

    Task<> appStarted();
    // Starts the report and returns at once; nothing for a count of 0.
    void songsAdded(std::int64_t count, ImportVia via, bool isImport = true, ImportOrigin origin = ImportOrigin::none,
                    std::optional<ShareFrom> shareFrom = std::nullopt);
    // The editor stored a new song, with the attribution it took (if any).
    void editorSongAdded(const std::optional<ImportAttribution>& attribution);

    // The running songs-added reports (tests wait for them).
    Task<> lastSongsAddedReport() const { return _last; }

private:
    Task<> songsAddedReport(std::int64_t count, ImportVia via, bool isImport, ImportOrigin origin,
                            std::optional<ShareFrom> shareFrom);

    std::shared_ptr<AnalyticsService> _analytics;
    Sources _sources;
    Task<> _last;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
