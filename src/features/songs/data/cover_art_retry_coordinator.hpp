#pragma once

// Runs the cover lookup of one version, stores what it found, and keeps
// versions whose lookup failed on the network in the retry queue with a
// growing wait. Concurrent callers asking for one version share its lookup.
// Main thread only.

#include "core/data/services/cover_art_retry_store.hpp"
#include "core/utils/enum_names.hpp"
#include "core/data/services/cover_art_service.hpp"
#include "features/songs/data/cover_art_score_access.hpp"

#include <array>
#include <chrono>
#include <functional>
#include <map>

namespace bramet {

struct CoverArtRetryPolicy {
    static constexpr std::array<std::chrono::seconds, 6> delays = {
        std::chrono::seconds(60),   std::chrono::seconds(300),   std::chrono::seconds(900),
        std::chrono::seconds(3600), std::chrono::seconds(21600), std::chrono::seconds(86400)};

    static CoverArtRetryEntry nextEntry(const std::string& scoreUuid, const std::optional<CoverArtRetryEntry>& previous,
                                        const DateTime& now, std::optional<std::chrono::milliseconds> retryAfter);
};

enum class CoverArtAttemptStatus { success, skipped, notFound, deferred };

template <>
struct EnumNames<CoverArtAttemptStatus> {
    static constexpr std::string_view typeName = "CoverArtAttemptStatus";
    static constexpr std::array<std::string_view, 4> names{"success", "skipped", "notFound", "deferred"};
};

// "CoverArtAttemptStatus.success"
std::string toString(CoverArtAttemptStatus status);

struct CoverArtAttemptResult {
    CoverArtAttemptStatus status = CoverArtAttemptStatus::skipped;
    std::optional<std::string> coverPath;  // only with success

    bool operator==(const CoverArtAttemptResult&) const = default;
};

struct CoverArtRetryRunResult {
    int successCount = 0;
    bool operator==(const CoverArtRetryRunResult&) const = default;
};

class CoverArtRetryCoordinator {
public:
    CoverArtRetryCoordinator(CoverArtScoreAccess& repository, CoverArtRetryStore& store, CoverArtService& service,
                             std::function<DateTime()> now = [] { return DateTime::nowUtc(); });

    // Errors other than network failures of the cover service reach the caller.
    Task<CoverArtAttemptResult> fetchForScore(Score score, bool force = false);
    // Works off at most three due entries, earliest first.
    Task<CoverArtRetryRunResult> retryDue();

private:
    Task<CoverArtAttemptResult> fetchOne(Score score);
    Task<bool> scheduleRetry(std::string uuid, std::optional<std::chrono::milliseconds> retryAfter);
    bool isWaitingForRetry(const std::string& uuid);
    std::optional<CoverArtRetryEntry> entryOf(const std::string& uuid);

    CoverArtScoreAccess& _repository;
    CoverArtRetryStore& _store;
    CoverArtService& _service;
    std::function<DateTime()> _now;
    std::map<std::string, Task<CoverArtAttemptResult>> _inFlight;
};

}  // namespace bramet
