#pragma once

// The one request routine of the cover lookup: a time budget per lookup, a
// time-out per request, three attempts with back-off, the server's
// Retry-After, one second between MusicBrainz requests (their rate limit) and
// a circuit breaker that pauses Cover Art Archive requests after repeated
// failures. Its state is shared by every lookup of the app run. Main thread
// only; clock, waits and randomness are injected.

#include "core/data/network/http_client.hpp"
#include "core/data/services/cover_art_service.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bramet {

using SystemTime = std::chrono::system_clock::time_point;
using Milliseconds = std::chrono::milliseconds;

struct CoverArtResilienceConfig {
    Milliseconds lookupBudget{45000};
    Milliseconds requestTimeout{15000};
    Milliseconds retryBackoff[2] = {Milliseconds(1000), Milliseconds(3000)};
    Milliseconds maxJitter{250};
    Milliseconds musicBrainzInterval{1000};
    int failureThreshold = 3;
    Milliseconds circuitPause{300000};
};

struct CoverRequestTools {
    std::function<SystemTime()> now;
    std::function<Task<void>(Milliseconds)> delay;
    // A whole number from 0 to the bound, inclusive.
    std::function<int(int bound)> random;

    // Wall clock, GLib timers and a seeded generator.
    static CoverRequestTools defaults();
};

struct CoverRequestOptions {
    HttpHeaders headers;
    std::function<Task<void>()> beforeAttempt;
    std::function<void()> afterAttempt;
    bool useCircuitBreaker = false;
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    std::function<bool(std::string_view)> allowRedirect;
};

class CoverRequestDiscipline {
public:
    CoverRequestDiscipline(HttpClient& client, CoverRequestTools tools, CoverArtResilienceConfig config = {});

    // The answer of the first attempt whose status is not retryable; raises
    // CoverArtException (networkError) for everything listed in the class note.
    Task<HttpResponse> getWithRetry(std::string url, SystemTime deadline, std::string source,
                                    CoverRequestOptions options);

    void ensureWithinBudget(SystemTime deadline) const;
    Task<void> waitWithinBudget(Milliseconds wait, SystemTime deadline);
    Task<void> waitForMusicBrainz(SystemTime deadline);
    void holdMusicBrainzAfterResponse();

    // Seconds, or an HTTP date (time until it, zero once past); none otherwise.
    std::optional<Milliseconds> parseRetryAfter(const std::optional<std::string>& value) const;

    SystemTime now() const { return _tools.now(); }
    SystemTime deadlineFromNow() const { return _tools.now() + _config.lookupBudget; }
    const CoverArtResilienceConfig& config() const { return _config; }
    int caaFailures() const { return _caaFailures; }

private:
    Task<void> waitBeforeRetry(int index, SystemTime deadline, const std::string& source,
                               std::optional<int> statusCode, std::optional<Milliseconds> retryAfter);
    std::optional<Milliseconds> recordCaaFailure();
    void throwIfCircuitOpen();
    [[noreturn]] void throwBudgetExhausted() const;

    HttpClient& _client;
    CoverRequestTools _tools;
    CoverArtResilienceConfig _config;
    std::optional<SystemTime> _musicBrainzNextSlot;
    int _caaFailures = 0;
    std::optional<SystemTime> _circuitOpenUntil;
    // Waits and replies resume their lookups only while this lives.
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};

}  // namespace bramet
