/*
 * Runs the HTTP requests of a cover lookup under one deadline and turns their failures into
 * CoverArtException. A lookup takes its deadline once from deadlineFromNow and hands it to
 * getWithRetry, which checks the circuit, sends up to three attempts and waits between them
 * through waitBeforeRetry and waitWithinBudget. Callers can hook spacing around each attempt with
 * beforeAttempt and afterAttempt. The next MusicBrainz slot, the failure count and the circuit's
 * end time are members shared by concurrent lookups, so they are changed on the main thread
 * without a lock.
 */
#include "core/data/services/cover_request_discipline.hpp"

#include "core/data/network/main_loop_wait.hpp"
#include "core/utils/only_while_alive.hpp"
#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"

#include <fmt/format.h>
#include <libsoup/soup.h>

#include <charconv>
#include <random>

namespace bramet {

namespace {

constexpr std::string_view kCoverRequestDisciplineTag = "CoverArt";

// Time-outs, rate limiting and server-side trouble may pass, so these are tried again. Any other
// status, 404 included, counts as a final answer and goes back to the caller as a normal response.
bool isRetryableStatus(int status) {
    return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

long long millisBetween(SystemTime from, SystemTime to) {
    return std::chrono::duration_cast<Milliseconds>(to - from).count();
}

}  // namespace

std::string_view coverArtErrorTypeName(CoverArtErrorType type) {
    return type == CoverArtErrorType::networkError ? "networkError" : "storageError";
}

std::string CoverArtException::toString() const {
    return fmt::format("CoverArtException(CoverArtErrorType.{}): {}", coverArtErrorTypeName(_type), what());
}

CoverRequestTools CoverRequestTools::defaults() {
    // Held by shared pointer because std::function copies its target: copies of the tools then
    // draw from one generator instead of each repeating the same sequence.
    auto generator = std::make_shared<std::mt19937>(std::random_device{}());
    return {
        .now = [] { return std::chrono::system_clock::now(); },
        .delay = [](Milliseconds wait) { return mainLoopDelay(wait); },
        .random = [generator](int bound) { return std::uniform_int_distribution<int>(0, bound)(*generator); },
    };
}

CoverRequestDiscipline::CoverRequestDiscipline(HttpClient& client, CoverRequestTools tools,
                                               CoverArtResilienceConfig config)
    : _client(client), _tools(std::move(tools)), _config(config) {}

void CoverRequestDiscipline::throwBudgetExhausted() const {
    AppLogger::warning("cover_budget_exhausted", kCoverRequestDisciplineTag);
    throw CoverArtException(CoverArtErrorType::networkError, "Cover lookup time budget exhausted");
}

void CoverRequestDiscipline::ensureWithinBudget(SystemTime deadline) const {
    if (!(_tools.now() < deadline)) throwBudgetExhausted();
}

// Refuses a wait that would reach the deadline at once instead of sleeping first: with 10 s left,
// a wait of 10 s throws immediately. A zero or negative wait returns without looking at the
// deadline.
Task<void> CoverRequestDiscipline::waitWithinBudget(Milliseconds wait, SystemTime deadline) {
    if (wait <= Milliseconds(0)) co_return;
    if (!(_tools.now() + wait < deadline)) throwBudgetExhausted();
    Task<void> waited = onlyWhileAlive(_tools.delay(wait), _alive);
    co_await waited;
}

Task<void> CoverRequestDiscipline::waitForMusicBrainz(SystemTime deadline) {
    SystemTime current = _tools.now();
    // The later of now and the reserved slot. With a 1000 ms interval, a lookup at 0 ms goes at
    // once and reserves 1000; a second at 200 ms takes slot 1000, waits 800 ms and moves the
    // reservation to 2000. The reservation stays even when the wait below throws for lack of
    // budget.
    SystemTime slot = (_musicBrainzNextSlot && *_musicBrainzNextSlot > current) ? *_musicBrainzNextSlot : current;
    // Reserved before waiting, so concurrent lookups line up one interval apart.
    _musicBrainzNextSlot = slot + _config.musicBrainzInterval;
    co_await waitWithinBudget(std::chrono::duration_cast<Milliseconds>(slot - current), deadline);
}

// Counts the interval again from the moment of the call, so a slow reply still leaves a full gap
// after it. The slot only moves later here; pulling it back would hand out times that waiting
// lookups have already reserved.
void CoverRequestDiscipline::holdMusicBrainzAfterResponse() {
    SystemTime earliest = _tools.now() + _config.musicBrainzInterval;
    if (!_musicBrainzNextSlot || *_musicBrainzNextSlot < earliest) _musicBrainzNextSlot = earliest;
}

std::optional<Milliseconds> CoverRequestDiscipline::parseRetryAfter(const std::optional<std::string>& value) const {
    if (!value) return std::nullopt;
    std::string trimmed = text::trim(*value);
    // Only digits count as a number of seconds, so "120" gives 120000 ms; a sign or any other
    // character sends the text to the date parser below.
    if (!trimmed.empty() && trimmed.find_first_not_of("0123456789") == std::string::npos) {
        long long seconds = 0;
        auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), seconds);
        // A number too long to hold is no usable wait.
        if (error != std::errc() || seconds > 100LL * 365 * 24 * 3600) return std::nullopt;
        // The limit of 100 years above keeps this product, and the later sum with the current
        // time, within 64 bits.
        return Milliseconds(seconds * 1000);
    }
    GDateTime* date = soup_date_time_new_from_http_string(value->c_str());
    if (date == nullptr) return std::nullopt;
    auto at = SystemTime(std::chrono::duration_cast<SystemTime::duration>(
        std::chrono::seconds(g_date_time_to_unix(date)) + std::chrono::microseconds(g_date_time_get_microsecond(date))));
    g_date_time_unref(date);
    auto left = std::chrono::duration_cast<Milliseconds>(at - _tools.now());
    return left > Milliseconds(0) ? left : Milliseconds(0);
}

// Counts requests that used up all their attempts, not single attempts: with a threshold of 3, the
// third such request in a row opens the circuit. Returns the pause when it opened, so that the
// caller can report it as the time to wait, and nothing below the threshold.
std::optional<Milliseconds> CoverRequestDiscipline::recordCaaFailure() {
    ++_caaFailures;
    if (_caaFailures < _config.failureThreshold) return std::nullopt;
    _circuitOpenUntil = _tools.now() + _config.circuitPause;
    AppLogger::warning(fmt::format("cover_circuit_open duration_ms={}", _config.circuitPause.count()), kCoverRequestDisciplineTag);
    return _config.circuitPause;
}

// While the circuit is open, throws with the time left: 100 s into a 300 s pause, retryAfter is
// 200000 ms. The first call after the pause closes it and clears the count, so it again takes a
// full threshold of failures to open.
void CoverRequestDiscipline::throwIfCircuitOpen() {
    if (!_circuitOpenUntil) return;
    SystemTime current = _tools.now();
    if (current < *_circuitOpenUntil) {
        throw CoverArtException(CoverArtErrorType::networkError, "Cover service temporarily paused", std::nullopt,
                                std::chrono::duration_cast<Milliseconds>(*_circuitOpenUntil - current));
    }
    _circuitOpenUntil.reset();
    _caaFailures = 0;
}

Task<void> CoverRequestDiscipline::waitBeforeRetry(int index, SystemTime deadline, const std::string& source,
                                                   std::optional<int> statusCode,
                                                   std::optional<Milliseconds> retryAfter) {
    // The server's Retry-After replaces back-off and jitter altogether. Otherwise index 0 waits
    // 1000 to 1250 ms and index 1 waits 3000 to 3250 ms with the default configuration; the array
    // has just these two entries, one for each gap between three attempts.
    Milliseconds wait = retryAfter ? *retryAfter
                                   : _config.retryBackoff[index] +
                                         Milliseconds(_tools.random(static_cast<int>(_config.maxJitter.count())));
    AppLogger::warning(fmt::format("cover_retry source={} status={} wait_ms={} attempt={}", source,
                                   statusCode ? std::to_string(*statusCode) : std::string("transport"), wait.count(),
                                   index + 1),
                       kCoverRequestDisciplineTag);
    co_await waitWithinBudget(wait, deadline);
}

// Text and options are taken by value so that the coroutine owns them across its suspensions. The
// circuit is checked once, before the first attempt, not again between retries.
Task<HttpResponse> CoverRequestDiscipline::getWithRetry(std::string url, SystemTime deadline, std::string source,
                                                        CoverRequestOptions options) {
    if (options.useCircuitBreaker) throwIfCircuitOpen();
    constexpr int attempts = 3;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (!(_tools.now() < deadline)) throwBudgetExhausted();
        // Runs before the time left is measured, so whatever it waits is taken off this attempt's
        // time-out.
        if (options.beforeAttempt) co_await options.beforeAttempt();

        // Never past the deadline, never longer than one request may take.
        auto left = std::chrono::duration_cast<Milliseconds>(deadline - _tools.now());
        Milliseconds timeout = std::min(left, _config.requestTimeout);
        SystemTime sent = _tools.now();
        HttpRequest request;
        request.url = url;
        request.headers = options.headers;
        // The hook may have used up the last of the budget, leaving zero or less; the request
        // still gets a positive time-out of 1 ms.
        request.timeout = std::max(timeout, Milliseconds(1));
        request.maxBodyBytes = options.maxBodyBytes;
        request.allowRedirect = options.allowRedirect;
        // Named, not a temporary inside the co_await: g++ 12 destroys such
        // temporaries twice.
        Task<HttpResponse> pending = onlyWhileAlive(_client.get(std::move(request)), _alive);
        std::optional<HttpResponse> response;
        // Kept for after the handler, because co_await is not allowed inside a catch block and the
        // retry has to wait.
        std::optional<HttpError> failure;
        try {
            response = co_await pending;
        } catch (const HttpError& error) {
            failure = error;
        }
        // Runs after a reply and after an HttpError alike, and before any retry wait, so spacing
        // set here also covers failed attempts.
        if (options.afterAttempt) options.afterAttempt();

        if (response) {
            AppLogger::debug(fmt::format("cover_request source={} status={} attempt={} elapsed_ms={}", source,
                                         response->status, attempt, millisBetween(sent, _tools.now())),
                             kCoverRequestDisciplineTag);
            if (!isRetryableStatus(response->status)) {
                if (options.useCircuitBreaker) {
                    // Any final status proves that the server answers, so failures count towards
                    // the threshold only when they follow one another.
                    _caaFailures = 0;
                    _circuitOpenUntil.reset();
                }
                co_return std::move(*response);
            }
            auto retryAfter = parseRetryAfter(response->header("Retry-After"));
            if (attempt == attempts) {
                std::optional<Milliseconds> pause;
                if (options.useCircuitBreaker) pause = recordCaaFailure();
                // A freshly opened circuit outranks the server's own hint, since calls before its
                // end would be refused anyway.
                throw CoverArtException(CoverArtErrorType::networkError, "Temporary cover service failure",
                                        response->status, pause ? pause : retryAfter);
            }
            co_await waitBeforeRetry(attempt - 1, deadline, source, response->status, retryAfter);
            continue;
        }

        const bool timedOut = failure->kind() == HttpErrorKind::timeout;
        const char* reason = timedOut ? "timeout" : failure->kind() == HttpErrorKind::socket ? "socket" : "client";
        if (attempt == attempts) {
            std::optional<Milliseconds> pause;
            if (options.useCircuitBreaker) pause = recordCaaFailure();
            throw CoverArtException(CoverArtErrorType::networkError,
                                    timedOut ? "Cover request timed out" : "Cover service is unreachable",
                                    std::nullopt, pause);
        }
        AppLogger::warning(fmt::format("cover_retry source={} reason={} attempt={}", source, reason, attempt), kCoverRequestDisciplineTag);
        co_await waitBeforeRetry(attempt - 1, deadline, source, std::nullopt, std::nullopt);
        AppLogger::debug(fmt::format("cover_transport_error type={}", failure->typeName()), kCoverRequestDisciplineTag);
    }
    throw CoverArtException(CoverArtErrorType::networkError, "Cover service is unreachable");
}

}  // namespace bramet
