/*
 * Drives CoverRequestDiscipline through scripted HTTP answers and a clock that moves only when the
 * test or a fake wait moves it. A test queues answers, starts a lookup and then checks the result,
 * the recorded waits, the requests sent and the log lines. Together the tests fix the limits on a
 * lookup: up to three attempts with growing waits, a deadline over all of them, a pause after
 * repeated archive failures, and a gap between MusicBrainz requests. Queued answers are used in
 * order and the clock is shared, so each step of a test builds on the ones before.
 */
#include "core/data/services/cover_request_discipline.hpp"

#include "core/logging/app_logger.hpp"
#include "fake_cover_tools.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

using test::FakeTime;
using test::ScriptedHttpClient;
using std::chrono::seconds;

// Holds what one lookup ended with: the response, or the CoverArtException it raised. Tests check
// which of the two is set.
struct RequestOutcome {
    std::optional<HttpResponse> response;
    std::optional<CoverArtException> error;
};

class CoverRequestDisciplineTest : public ::testing::Test {
protected:
    // The client and the discipline's tools both refer to the same clock, so a slow answer and a
    // wait add up on one time line. That is why time is declared before them.
    CoverRequestDisciplineTest() : client(time), discipline(client, time.tools()) {
    }

    RequestOutcome run(bool circuit, SystemTime deadline) {
        CoverRequestOptions options;
        options.useCircuitBreaker = circuit;
        auto task = discipline.getWithRetry("https://caa.test/x", deadline, circuit ? "cover_art_archive" : "musicbrainz",
                                            options);
        // No event loop is needed: the fake delay and the scripted client give finished tasks, so
        // the whole lookup, retries included, has run by the time getWithRetry returns.
        EXPECT_TRUE(task.done());
        RequestOutcome outcome;
        try {
            outcome.response = task.result();
        } catch (const CoverArtException& error) {
            outcome.error = error;
        }
        return outcome;
    }
    // The usual budget, 45 s from the fake clock's present reading, which may already have moved
    // in the same test.
    RequestOutcome run(bool circuit = false) { return run(circuit, time.current + seconds(45)); }

    RequestOutcome caaFailingThreeTimes() {
        // Three answers feed the three attempts of one lookup, so a call counts as one failed
        // archive request, not three.
        for (int i = 0; i < 3; ++i) client.push(503);
        return run(true);
    }

    FakeTime time;
    ScriptedHttpClient client;
    CoverRequestDiscipline discipline;
    test::LogCapture capture;
};

TEST_F(CoverRequestDisciplineTest, RetriesPassingFailuresWithBackoffAndJitter) {
    // The fake returns this for any bound. The waits below are therefore 1000 + 250 and 3000 + 250
    // ms.
    time.randomValue = 250;
    client.push(503);
    client.push(503);
    client.push(200, {}, "ok");
    auto outcome = run();
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->body, "ok");
    EXPECT_EQ(time.waits, (std::vector<Milliseconds>{Milliseconds(1250), Milliseconds(3250)}));
    // The jitter is drawn anew for each wait, both times with the bound 250.
    EXPECT_EQ(time.randomBounds, (std::vector<int>{250, 250}));
    const auto logs = capture.lines();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "[CoverArt] cover_retry source=musicbrainz status=503 wait_ms=1250 attempt=1"),
              logs.end());
}

TEST_F(CoverRequestDisciplineTest, NonRetryableStatusesReturnAtOnce) {
    for (int status : {501, 400, 403, 404}) {
        // Emptied for each status, so a count of 1 means that this status was not retried.
        client.sent.clear();
        client.push(status);
        auto outcome = run();
        ASSERT_TRUE(outcome.response) << status;
        EXPECT_EQ(outcome.response->status, status);
        EXPECT_EQ(client.sent.size(), 1u) << status;
    }
    EXPECT_TRUE(time.waits.empty());
}

TEST_F(CoverRequestDisciplineTest, HonoursRetryAfterInSecondsAndAsDate) {
    struct Case {
        const char* name;
        std::function<std::string()> header;
        Milliseconds expectedWait;
    } cases[] = {
        {"seconds", [] { return std::string("2"); }, Milliseconds(2000)},
        {"date ahead", [this] { return std::string(); }, Milliseconds(10000)},
        {"date past", [] { return std::string("Wed, 21 Oct 2015 07:28:00 GMT"); }, Milliseconds(0)},
    };
    for (const auto& c : cases) {
        time.waits.clear();
        // The empty string marks the case whose date has to be worked out from the clock, which
        // earlier cases have already moved.
        std::string header = c.header();
        if (header.empty()) {
            // An HTTP date ten seconds after the fake clock's now.
            auto at = std::chrono::system_clock::to_time_t(time.current + seconds(10));
            char buffer[64];
            // The format has whole seconds only. The clock stands on a whole second here, its
            // start plus the 2 s wait of the first case, so nothing is cut off and the wait comes
            // out as exactly 10000 ms.
            std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&at));
            header = buffer;
        }
        client.push(429, {{"Retry-After", header}});
        // Answers the retry; the lookup succeeds only if it really asks again after the 429.
        client.push(200);
        auto outcome = run();
        ASSERT_TRUE(outcome.response) << c.name;
        // A date in the past must lead to an immediate retry without calling delay at all, not to
        // a recorded wait of zero.
        if (c.expectedWait == Milliseconds(0)) {
            EXPECT_TRUE(time.waits.empty()) << c.name;
        } else {
            EXPECT_EQ(time.waits, (std::vector<Milliseconds>{c.expectedWait})) << c.name;
        }
    }
    EXPECT_EQ(discipline.parseRetryAfter(std::string("soon")), std::nullopt);
    EXPECT_EQ(discipline.parseRetryAfter(std::nullopt), std::nullopt);
}

TEST_F(CoverRequestDisciplineTest, AWaitThatReachesTheDeadlineSpendsTheBudgetAtOnce) {
    // The server asks for 120 s but the budget ends in 45 s. Waiting would be pointless, so the
    // lookup fails at once with the clock unmoved.
    client.push(503, {{"Retry-After", "120"}});
    auto outcome = run();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message(), "Cover lookup time budget exhausted");
    EXPECT_EQ(outcome.error->type(), CoverArtErrorType::networkError);
    EXPECT_TRUE(time.waits.empty());
    EXPECT_EQ(client.sent.size(), 1u);
    const auto logs = capture.lines();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "[CoverArt] cover_budget_exhausted"), logs.end());

    // A deadline equal to now already counts as spent: the lookup fails before its first request,
    // and the sent count stays at 1.
    auto spent = run(false, time.current);
    ASSERT_TRUE(spent.error);
    EXPECT_EQ(spent.error->message(), "Cover lookup time budget exhausted");
    EXPECT_EQ(client.sent.size(), 1u);
}

TEST_F(CoverRequestDisciplineTest, RequestTimeoutIsCutAtTheDeadline) {
    client.push(200);
    run(false, time.current + seconds(10));
    client.push(200);
    run(false, time.current + seconds(45));
    ASSERT_EQ(client.sent.size(), 2u);
    // The timeout is the smaller of 15 s and the time left: 10 s left gives 10000 ms, 45 s left
    // gives 15000 ms.
    EXPECT_EQ(client.sent[0].timeout, Milliseconds(10000));
    EXPECT_EQ(client.sent[1].timeout, Milliseconds(15000));
}

TEST_F(CoverRequestDisciplineTest, TransportFailuresOnEveryAttemptRaiseTheirErrors) {
    struct Case {
        HttpErrorKind kind;
        const char* message;
    } cases[] = {
        {HttpErrorKind::timeout, "Cover request timed out"},
        {HttpErrorKind::socket, "Cover service is unreachable"},
        {HttpErrorKind::client, "Cover service is unreachable"},
    };
    for (const auto& c : cases) {
        // One error for each of the three attempts. The script is then empty again, so no step
        // leaks into the next case.
        for (int i = 0; i < 3; ++i) client.pushError(c.kind);
        auto outcome = run();
        ASSERT_TRUE(outcome.error) << c.message;
        EXPECT_EQ(outcome.error->message(), c.message);
        EXPECT_EQ(outcome.error->statusCode(), std::nullopt);
        EXPECT_EQ(outcome.error->retryAfter(), std::nullopt);
    }
    // A failure that passes is retried like a status.
    client.pushError(HttpErrorKind::socket);
    client.push(200);
    EXPECT_TRUE(run().response);
}

TEST_F(CoverRequestDisciplineTest, RetryableStatusOnEveryAttemptCarriesStatusAndRetryAfter) {
    for (int i = 0; i < 3; ++i) client.push(502, {{"Retry-After", "1"}});
    auto outcome = run();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message(), "Temporary cover service failure");
    // After the last attempt the status and its Retry-After, "1" read as 1000 ms, travel in the
    // exception so that the caller can plan a later try.
    EXPECT_EQ(outcome.error->statusCode(), 502);
    EXPECT_EQ(outcome.error->retryAfter(), Milliseconds(1000));
    EXPECT_EQ(outcome.error->toString(), "CoverArtException(CoverArtErrorType.networkError): Temporary cover service failure");
}

TEST_F(CoverRequestDisciplineTest, CircuitOpensAfterThreeFailedArchiveRequestsAndClosesAfterThePause) {
    // The first two failed lookups only raise the count. The answers carry no Retry-After and the
    // circuit is still closed, so the error names no waiting time.
    EXPECT_EQ(caaFailingThreeTimes().error->retryAfter(), std::nullopt);
    EXPECT_EQ(caaFailingThreeTimes().error->retryAfter(), std::nullopt);
    auto third = caaFailingThreeTimes();
    ASSERT_TRUE(third.error);
    // The third failure opens the circuit, and the error now carries the pause of 300 s although
    // no header asked for it.
    EXPECT_EQ(third.error->retryAfter(), Milliseconds(300000));
    const auto logs = capture.lines();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "[CoverArt] cover_circuit_open duration_ms=300000"), logs.end());

    auto sentBefore = client.sent.size();
    time.advance(seconds(100));
    auto paused = run(true);
    ASSERT_TRUE(paused.error);
    EXPECT_EQ(paused.error->message(), "Cover service temporarily paused");
    // 100 s of the 300 s have passed, so 200 s are left. The unchanged sent count below shows that
    // the lookup was refused before reaching the client.
    EXPECT_EQ(paused.error->retryAfter(), Milliseconds(200000));
    EXPECT_EQ(client.sent.size(), sentBefore);

    // MusicBrainz requests are never refused by the circuit.
    client.push(200);
    EXPECT_TRUE(run(false).response);

    // 100 s and 200 s make exactly 300 s since the opening, so this also tests the boundary: the
    // archive is asked again at the very end of the pause.
    time.advance(seconds(200));
    client.push(503);
    client.push(503);
    client.push(503);
    auto afterPause = run(true);
    EXPECT_EQ(afterPause.error->retryAfter(), std::nullopt);  // the count started again
    EXPECT_EQ(discipline.caaFailures(), 1);
}

TEST_F(CoverRequestDisciplineTest, GoodArchiveAnswerResetsTheCountAndMusicBrainzNeverCounts) {
    caaFailingThreeTimes();
    caaFailingThreeTimes();
    // A 404 is a proper answer from the archive, so it clears the two failures counted so far.
    client.push(404);
    EXPECT_TRUE(run(true).response);
    EXPECT_EQ(discipline.caaFailures(), 0);
    // Three lookups of three attempts each. That would be enough to open the circuit if
    // MusicBrainz failures counted.
    for (int i = 0; i < 9; ++i) client.push(503);
    run(false);
    run(false);
    run(false);
    EXPECT_EQ(discipline.caaFailures(), 0);
}

TEST_F(CoverRequestDisciplineTest, MusicBrainzRequestsKeepOneSecondApart) {
    auto deadline = time.current + seconds(45);
    CoverRequestOptions options;
    // The two hooks work as a pair: the one before an attempt waits until the gap is over, the one
    // after an attempt starts the gap anew from the response.
    options.beforeAttempt = [this, deadline] { return discipline.waitForMusicBrainz(deadline); };
    options.afterAttempt = [this] { discipline.holdMusicBrainzAfterResponse(); };
    // The first request takes 2.5 s: the next may start only 1 s after it ended.
    client.push(200, {}, {}, Milliseconds(2500));
    client.push(200);
    client.push(200);
    auto first = discipline.getWithRetry("https://mb.test/a", deadline, "musicbrainz", options);
    auto second = discipline.getWithRetry("https://mb.test/b", deadline, "musicbrainz", options);
    auto third = discipline.getWithRetry("https://mb.test/c", deadline, "musicbrainz", options);
    ASSERT_TRUE(first.done() && second.done() && third.done());
    ASSERT_EQ(client.sent.size(), 3u);
    // Measured from start to start: 2500 ms for the request plus the 1000 ms gap. The second
    // request takes no time, so the next distance is the gap alone.
    EXPECT_EQ(client.sent[1].at - client.sent[0].at, Milliseconds(3500));
    EXPECT_EQ(client.sent[2].at - client.sent[1].at, Milliseconds(1000));
}

// A back-off wait that ends after the lookup's owner was torn down must not
// resume the lookup: it would send a retry through a discipline that no
// longer exists.
TEST(CoverRequestDisciplineTeardown, AWaitEndingAfterTeardownResumesNothing) {
    FakeTime time;
    ScriptedHttpClient client(time);
    client.push(503);
    Completer<void> backOff;
    CoverRequestTools tools = time.tools();
    // Hands out a task that the test finishes itself, so the lookup stays suspended in its
    // back-off wait instead of running on at once.
    tools.delay = [&backOff](Milliseconds) { return backOff.task(); };
    // Held by pointer so that it can be destroyed while the lookup is still waiting.
    auto discipline = std::make_unique<CoverRequestDiscipline>(client, tools);

    auto lookup = discipline->getWithRetry("https://caa.test/x", time.current + seconds(45), "musicbrainz", {});
    ASSERT_EQ(client.sent.size(), 1u);
    // The order matters: the discipline goes first and the wait ends afterwards, so a resumed
    // lookup would run on a destroyed object.
    discipline.reset();
    backOff.complete();

    EXPECT_EQ(client.sent.size(), 1u);
    // The lookup stays unfinished for good, with neither a result nor an error.
    EXPECT_FALSE(lookup.done());
}

}  // namespace
}  // namespace bramet
