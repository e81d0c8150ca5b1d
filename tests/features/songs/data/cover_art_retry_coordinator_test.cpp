/*
 * Drives the cover retry coordinator and the duration backfill against in-memory fakes and a fixed
 * clock. FakeScoreAccess holds the scores and FakeCoverArtService plays back queued answers, while
 * the retry queue goes through a JSON preferences store in a temporary folder. A test adds scores,
 * queues answers in the order the lookups will ask for them, runs the code, then checks scores,
 * queue entries, recorded calls and log lines. The fakes return tasks that are already finished,
 * except for a cover lookup while hold is set, so results can be read at once.
 */
#include "features/songs/data/cover_art_retry_coordinator.hpp"

#include "core/data/preferences/json_preferences_store.hpp"
#include "core/logging/app_logger.hpp"
#include "features/songs/data/duration_backfill.hpp"
#include "support/log_capture.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <variant>

namespace bramet {
namespace {

using std::chrono::seconds;

// The defaults give a score with an artist but no cover and no duration, so a lookup has something
// to fill.
Score makeScore(const std::string& uuid, std::string title = "Song", std::optional<std::string> artist = "Band",
                std::optional<std::string> cover = std::nullopt) {
    Score::Fields fields;
    fields.uuid = uuid;
    fields.title = std::move(title);
    fields.artist = std::move(artist);
    fields.coverArtPath = std::move(cover);
    return Score(std::move(fields));
}

// The score repository's part, in memory.
class FakeScoreAccess : public CoverArtScoreAccess {
public:
    Task<std::optional<Score>> getScoreById(std::string uuid) override {
        auto it = scores.find(uuid);
        return readyTask(it == scores.end() ? std::optional<Score>() : std::optional<Score>(it->second));
    }
    Task<bool> fillEmptyDuration(std::string uuid, int durationSec) override {
        auto it = scores.find(uuid);
        // Writes into an empty duration only. A missing score or a value already present gives
        // false and changes nothing.
        bool wrote = it != scores.end() && !it->second.durationSec();
        if (wrote) it->second = it->second.copyWith({.durationSec = durationSec});
        fills.emplace_back(uuid, durationSec);
        return readyTask(wrote);
    }
    Task<void> updateCoverArtPath(std::string uuid, std::string path) override {
        auto it = scores.find(uuid);
        // With ignoreCoverWrites the call still succeeds but the path does not stick, which a
        // caller can learn only by reading the score again.
        if (it != scores.end() && !ignoreCoverWrites) it->second = it->second.copyWith({.coverArtPath = path});
        return readyTask();
    }
    Task<std::vector<Score>> getScoresWithoutDuration() override {
        std::vector<Score> list;
        // Follows the order in which scores were added, not the map's key order, because the tests
        // rely on which song a run reaches first.
        for (const auto& uuid : order) {
            if (scores.count(uuid) != 0 && !scores.at(uuid).durationSec()) list.push_back(scores.at(uuid));
        }
        return readyTask(list);
    }

    // Adding a uuid again would replace the score but list it twice in order, so uuids must be
    // fresh within a test.
    void add(const Score& score) {
        scores.insert_or_assign(score.uuid(), score);
        order.push_back(score.uuid());
    }

    std::map<std::string, Score> scores;
    std::vector<std::string> order;
    std::vector<std::pair<std::string, int>> fills;
    bool ignoreCoverWrites = false;
};

// A cover service answering from a script; a step can be held open to test
// lookups that overlap.
class FakeCoverArtService : public CoverArtService {
public:
    using Answer = std::variant<std::optional<CoverArtResult>, CoverArtException>;

    Task<std::optional<CoverArtResult>> fetchCoverArt(std::optional<std::string>, std::string title,
                                                      std::string coverName) override {
        // Recorded before the hold is looked at, so a lookup that is still open already counts as
        // a call.
        coverCalls.push_back(coverName);
        if (hold) return held.task();
        return answer(next());
    }
    Task<std::optional<int>> fetchDurationSec(std::optional<std::string> artist, std::string title) override {
        durationCalls.push_back(artist.value_or("") + "/" + title);
        // The size after the push is this call's own number, so {2} makes the second call fail.
        if (!durationFailures.empty() && durationFailures.front() == durationCalls.size()) {
            Completer<std::optional<int>> failed;
            failed.fail(std::make_exception_ptr(CoverArtException(CoverArtErrorType::networkError, "offline")));
            return failed.task();
        }
        // The title "Unknown" plays a song whose length the service cannot find; other titles get
        // 200 seconds.
        return readyTask(title == "Unknown" ? std::optional<int>() : std::optional<int>(200));
    }
    Task<std::vector<CoverArtCandidate>> searchCoverCandidates(std::optional<std::string>, std::string) override {
        return readyTask(std::vector<CoverArtCandidate>{});
    }
    Task<std::optional<CoverArtResult>> downloadCoverArt(std::string, std::string) override {
        return readyTask(std::optional<CoverArtResult>());
    }
    void deleteCoverArt(const std::string& coverName) override { deleted.push_back(coverName); }

    Answer next() {
        // An empty script means "nothing found", so a test needs to queue answers only up to the
        // last lookup whose outcome matters.
        if (answers.empty()) return std::optional<CoverArtResult>();
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    static Task<std::optional<CoverArtResult>> answer(const Answer& a) {
        Completer<std::optional<CoverArtResult>> done;
        if (auto* error = std::get_if<CoverArtException>(&a)) {
            // A scripted exception becomes a failed task and is not thrown by the call itself, so
            // the coordinator meets it when it takes the task's result.
            done.fail(std::make_exception_ptr(*error));
        } else {
            done.complete(std::get<std::optional<CoverArtResult>>(a));
        }
        return done.task();
    }

    std::deque<Answer> answers;
    std::vector<std::string> coverCalls;
    std::vector<std::string> durationCalls;
    std::vector<std::size_t> durationFailures;  // 1-based call numbers that fail on the network
    std::vector<std::string> deleted;
    bool hold = false;
    Completer<std::optional<CoverArtResult>> held;
};

CoverArtException networkError(std::optional<int> status = std::nullopt,
                               std::optional<std::chrono::milliseconds> retryAfter = std::nullopt) {
    return CoverArtException(CoverArtErrorType::networkError, "Temporary cover service failure", status, retryAfter);
}

// Gives each test a fresh queue, fakes and clock. Members are built in the order they are
// declared, so dir must stay above preferences, preferences above store, and all of these with
// both fakes above the coordinator. The clock lambda reads now at each call, so assigning now
// would move the coordinator's time.
class CoverArtRetryCoordinatorTest : public ::testing::Test {
protected:
    CoverArtRetryCoordinatorTest()
        : preferences(std::make_shared<JsonPreferencesStore>(dir.path())),
          store(preferences),
          coordinator(repository, store, service, [this] { return now; }) {}

    template <typename T>
    T result(const Task<T>& task) {
        // Work that is still pending here shows up as a failed expectation: with these fakes a run
        // should finish inside the call that started it.
        EXPECT_TRUE(task.done());
        return task.result();
    }
    std::optional<CoverArtRetryEntry> entry(const std::string& uuid) {
        for (auto& e : store.getAll()) {
            if (e.scoreUuid == uuid) return e;
        }
        return std::nullopt;
    }
    bool logged(const std::string& line) const {
        const auto logs = capture.lines();
        // Compares whole lines, so a changed field or space in a log message fails the test.
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }

    test::TempDir dir;
    std::shared_ptr<JsonPreferencesStore> preferences;
    KeyValueCoverArtRetryStore store;
    FakeScoreAccess repository;
    FakeCoverArtService service;
    DateTime now = DateTime::utc(DateTime::Microseconds(std::chrono::seconds(1750000000)));
    CoverArtRetryCoordinator coordinator;
    test::LogCapture capture;
};

TEST_F(CoverArtRetryCoordinatorTest, PolicyWaitsLongerAfterEachFailure) {
    std::optional<CoverArtRetryEntry> previous;
    // Each entry is fed back in as the previous one, so the wait climbs step by step from a minute
    // to a day. The seventh failure stays at 86400 s, which fixes the upper limit.
    const long long expected[] = {60, 300, 900, 3600, 21600, 86400, 86400};
    for (int i = 0; i < 7; ++i) {
        auto next = CoverArtRetryPolicy::nextEntry("u", previous, now, std::nullopt);
        EXPECT_EQ(next.attemptCount, i + 1);
        EXPECT_EQ(next.nextAttemptAt.instant() - now.instant(), seconds(expected[i])) << i;
        previous = next;
    }
    // A requested pause counts only when it is longer than the policy's own step. For a first
    // failure that step is 60 s: 300000 ms wins with 300 s, while 2000 ms loses and the wait stays
    // at 60 s.
    auto paused = CoverArtRetryPolicy::nextEntry("u", std::nullopt, now, std::chrono::milliseconds(300000));
    EXPECT_EQ(paused.nextAttemptAt.instant() - now.instant(), seconds(300));
    auto shorter = CoverArtRetryPolicy::nextEntry("u", std::nullopt, now, std::chrono::milliseconds(2000));
    EXPECT_EQ(shorter.nextAttemptAt.instant() - now.instant(), seconds(60));
    EXPECT_EQ(toString(CoverArtAttemptStatus::notFound), "CoverArtAttemptStatus.notFound");
}

TEST_F(CoverArtRetryCoordinatorTest, StoresFoundCoverAndDuration) {
    repository.add(makeScore("a"));
    // Made 600 s in the past with a first wait of 60 s, this entry fell due 540 s ago, so it does
    // not hold the lookup back.
    store.put(CoverArtRetryPolicy::nextEntry("a", std::nullopt, DateTime::utc(now.instant() - seconds(600)), std::nullopt));
    service.answers.push_back(std::optional<CoverArtResult>(CoverArtResult{"/covers/a.jpg", 215}));
    auto attempt = result(coordinator.fetchForScore(repository.scores.at("a")));
    EXPECT_EQ(attempt, (CoverArtAttemptResult{CoverArtAttemptStatus::success, "/covers/a.jpg"}));
    EXPECT_EQ(repository.scores.at("a").coverArtPath(), "/covers/a.jpg");
    EXPECT_EQ(repository.scores.at("a").durationSec(), 215);
    // A stored cover ends the retries, so the old entry must be gone.
    EXPECT_EQ(entry("a"), std::nullopt);
}

TEST_F(CoverArtRetryCoordinatorTest, OutcomesWithoutAStoredCover) {
    // Only a duration: not found, and the queue entry goes.
    repository.add(makeScore("a"));
    store.put(CoverArtRetryPolicy::nextEntry("a", std::nullopt, DateTime::utc(now.instant() - seconds(600)), std::nullopt));
    service.answers.push_back(std::optional<CoverArtResult>(CoverArtResult{std::nullopt, 180}));
    EXPECT_EQ(result(coordinator.fetchForScore(repository.scores.at("a"))).status, CoverArtAttemptStatus::notFound);
    EXPECT_EQ(repository.scores.at("a").durationSec(), 180);
    EXPECT_EQ(entry("a"), std::nullopt);

    // The path does not stick: the new file is deleted.
    repository.add(makeScore("b"));
    repository.ignoreCoverWrites = true;
    service.answers.push_back(std::optional<CoverArtResult>(CoverArtResult{"/covers/b.jpg", std::nullopt}));
    EXPECT_EQ(result(coordinator.fetchForScore(repository.scores.at("b"))).status, CoverArtAttemptStatus::skipped);
    // The coordinator passes the score's uuid as the cover name, so "b" is the name to delete.
    EXPECT_EQ(service.deleted, (std::vector<std::string>{"b"}));

    // The version went while its lookup ran.
    Score gone = makeScore("c");
    service.answers.push_back(std::optional<CoverArtResult>(CoverArtResult{"/covers/c.jpg", std::nullopt}));
    // gone was never added to the repository, which looks to the coordinator like a version
    // deleted during the lookup.
    EXPECT_EQ(result(coordinator.fetchForScore(gone)).status, CoverArtAttemptStatus::skipped);
    EXPECT_EQ(service.deleted.back(), "c");
}

TEST_F(CoverArtRetryCoordinatorTest, NetworkFailuresDeferWithAGrowingWait) {
    repository.add(makeScore("a"));
    service.answers.push_back(networkError(503));
    EXPECT_EQ(result(coordinator.fetchForScore(repository.scores.at("a"))).status, CoverArtAttemptStatus::deferred);
    EXPECT_EQ(entry("a")->attemptCount, 1);
    EXPECT_EQ(entry("a")->nextAttemptAt.instant() - now.instant(), seconds(60));
    EXPECT_TRUE(logged("[CoverArt] cover_fetch_deferred status=503"));
    EXPECT_TRUE(logged("[CoverArt] cover_retry_scheduled attempt=1 delay_s=60"));

    // Waiting: no lookup without force.
    EXPECT_EQ(result(coordinator.fetchForScore(repository.scores.at("a"))).status, CoverArtAttemptStatus::deferred);
    // Still one call: the entry is due in 60 s, so the coordinator answers deferred without asking
    // the service.
    EXPECT_EQ(service.coverCalls.size(), 1u);

    // Forced: the lookup runs; the circuit's pause is the longer wait.
    service.answers.push_back(networkError(std::nullopt, std::chrono::milliseconds(300000)));
    EXPECT_EQ(result(coordinator.fetchForScore(repository.scores.at("a"), true)).status,
              CoverArtAttemptStatus::deferred);
    EXPECT_EQ(entry("a")->attemptCount, 2);
    // The policy's second step is 300 s and the service asks for 300000 ms, so both lead to this
    // value.
    EXPECT_EQ(entry("a")->nextAttemptAt.instant() - now.instant(), seconds(300));
    EXPECT_TRUE(logged("[CoverArt] cover_fetch_deferred status=transport"));

    // A version that went meanwhile is not kept waiting.
    Score gone = makeScore("gone");
    service.answers.push_back(networkError());
    // The missing score outweighs the network error: the result is skipped, not deferred, and no
    // entry is written for it.
    EXPECT_EQ(result(coordinator.fetchForScore(gone)).status, CoverArtAttemptStatus::skipped);
    EXPECT_EQ(entry("gone"), std::nullopt);
}

TEST_F(CoverArtRetryCoordinatorTest, StorageErrorsReachTheCallerAndLeaveTheQueue) {
    repository.add(makeScore("a"));
    store.put(CoverArtRetryPolicy::nextEntry("a", std::nullopt, DateTime::utc(now.instant() - seconds(600)), std::nullopt));
    service.answers.push_back(CoverArtException(CoverArtErrorType::storageError, "Failed to save cover art: disk"));
    auto task = coordinator.fetchForScore(repository.scores.at("a"));
    // Unlike a network error, a failed save is not turned into a deferred result but comes out of
    // the task. The entry stays in the queue, so a later run can try the cover again.
    EXPECT_THROW(task.result(), CoverArtException);
    EXPECT_TRUE(entry("a").has_value());
}

TEST_F(CoverArtRetryCoordinatorTest, ConcurrentCallersShareOneLookup) {
    repository.add(makeScore("a"));
    service.hold = true;
    auto first = coordinator.fetchForScore(repository.scores.at("a"));
    // The second call overlaps the first because the answer is held open. Force skips the waiting
    // time but not a lookup already running, so both tasks end with the one answer.
    auto second = coordinator.fetchForScore(repository.scores.at("a"), true);
    EXPECT_FALSE(first.done());
    service.held.complete(std::optional<CoverArtResult>(CoverArtResult{"/covers/a.jpg", std::nullopt}));
    EXPECT_EQ(result(first).status, CoverArtAttemptStatus::success);
    EXPECT_EQ(result(second).status, CoverArtAttemptStatus::success);
    EXPECT_EQ(service.coverCalls.size(), 1u);
}

TEST_F(CoverArtRetryCoordinatorTest, RetryRunTakesTheThreeEarliestDueEntries) {
    for (int i = 0; i < 5; ++i) {
        std::string uuid = "v" + std::to_string(i);
        repository.add(makeScore(uuid));
        // v4 is the earliest, v0 the latest.
        store.put({.scoreUuid = uuid, .attemptCount = 1, .nextAttemptAt = DateTime::utc(now.instant() - seconds(10 * (i + 1)))});
    }
    // v0 to v4 fell due between 10 s and 50 s ago. "covered" at 100 s and "deleted" at 200 s come
    // before them, so the first group of three is deleted, covered, v4. "later" is not due yet.
    repository.add(makeScore("covered", "Song", "Band", "/covers/old.jpg"));
    store.put({.scoreUuid = "covered", .attemptCount = 2, .nextAttemptAt = DateTime::utc(now.instant() - seconds(100))});
    store.put({.scoreUuid = "deleted", .attemptCount = 2, .nextAttemptAt = DateTime::utc(now.instant() - seconds(200))});
    store.put({.scoreUuid = "later", .attemptCount = 1, .nextAttemptAt = DateTime::utc(now.instant() + seconds(5))});

    // Used up in lookup order: v4 gets the cover in the first run, v3 the 502 and v2 the empty
    // answer in the second. v1 then finds the script empty, which also means nothing found.
    service.answers.push_back(std::optional<CoverArtResult>(CoverArtResult{"/covers/v4.jpg", std::nullopt}));
    service.answers.push_back(networkError(502));
    service.answers.push_back(std::optional<CoverArtResult>());
    auto run = result(coordinator.retryDue());
    EXPECT_EQ(run.successCount, 1);
    // "deleted" and "covered" were among the three earliest but cost no lookup.
    EXPECT_EQ(service.coverCalls, (std::vector<std::string>{"v4"}));
    EXPECT_EQ(entry("deleted"), std::nullopt);
    EXPECT_EQ(entry("covered"), std::nullopt);
    // Three entries were taken, but processed counts the ones that led to a lookup, hence 1.
    EXPECT_TRUE(logged("[CoverArt] cover_retry_run processed=1 success=1 deferred=0"));

    auto second = result(coordinator.retryDue());
    EXPECT_EQ(second.successCount, 0);
    EXPECT_EQ(service.coverCalls, (std::vector<std::string>{"v4", "v3", "v2", "v1"}));
    EXPECT_TRUE(logged("[CoverArt] cover_retry_run processed=3 success=0 deferred=1"));
    // v0 was due all along but fell outside both groups of three, so it waits for another run.
    EXPECT_TRUE(entry("v0").has_value());
    EXPECT_EQ(entry("v3")->attemptCount, 2);
    EXPECT_TRUE(entry("later").has_value());
}

// Adds the backfill on top of the same fakes. Its lookup is a plain function, bound here to the
// fake service, so durationCalls and durationFailures apply to it. As a member of the derived
// class it is built after the repository and preferences it uses.
class DurationBackfillTest : public CoverArtRetryCoordinatorTest {
protected:
    DurationBackfill backfill{[this](std::optional<std::string> artist, std::string title) {
                                  return service.fetchDurationSec(std::move(artist), std::move(title));
                              },
                              repository, preferences};
};

TEST_F(DurationBackfillTest, AsksOncePerSongAndRemembersIt) {
    repository.add(makeScore("a1", " Song ", "Band"));
    // Outer spaces and letter case do not tell songs apart, so a1 and a2 are one song and share
    // one lookup. The score without an artist is not asked about.
    repository.add(makeScore("a2", "SONG", "band "));
    repository.add(makeScore("b", "Unknown", "Band"));
    repository.add(makeScore("no-artist", "Song", std::nullopt));
    auto filled = result(backfill.run([] { return true; }));
    EXPECT_EQ(filled, 2);
    // The question is asked with the trimmed text of a2, the version read later, and keeps its
    // letter case.
    EXPECT_EQ(service.durationCalls, (std::vector<std::string>{"band/SONG", "Band/Unknown"}));
    EXPECT_EQ(repository.scores.at("a1").durationSec(), 200);
    EXPECT_EQ(repository.scores.at("a2").durationSec(), 200);
    // A remembered key is artist and title in lower case with a zero byte between them. The
    // lengths are given because std::string would otherwise stop at that byte: 4 + 1 + 4 = 9 and 4
    // + 1 + 7 = 12.
    EXPECT_EQ(preferences->getStringList(DurationBackfill::triedKey),
              (std::vector<std::string>{std::string("band\0song", 9), std::string("band\0unknown", 12)}));

    // Found nothing: never asked again.
    EXPECT_EQ(result(backfill.run([] { return true; })), 0);
    // "Unknown" still has no duration and is listed again by the repository; the stored key is
    // what prevents a second question.
    EXPECT_EQ(service.durationCalls.size(), 2u);
}

TEST_F(DurationBackfillTest, NetworkFailureStopsTheRunAndLeavesTheSongUntried) {
    repository.add(makeScore("a", "One", "Band"));
    repository.add(makeScore("b", "Two", "Band"));
    repository.add(makeScore("c", "Three", "Band"));
    service.durationFailures = {2};
    EXPECT_EQ(result(backfill.run([] { return true; })), 1);
    EXPECT_EQ(service.durationCalls.size(), 2u);
    // One is remembered as tried. Two is not, because a network failure says nothing about the
    // song, and Three was never reached.
    EXPECT_EQ(preferences->getStringList(DurationBackfill::triedKey)->size(), 1u);

    // The callback tells the run whether it may go on. It agrees once and then refuses, so this
    // run fills Two and ends before Three.
    int asked = 0;
    EXPECT_EQ(result(backfill.run([&asked] { return ++asked <= 1; })), 1);
    EXPECT_EQ(service.durationCalls.back(), "Band/Two");
    EXPECT_EQ(service.durationCalls.size(), 3u);
}

TEST_F(DurationBackfillTest, HandlesAtMostFortySongsARun) {
    for (int i = 0; i < 45; ++i) repository.add(makeScore("s" + std::to_string(i), "Song " + std::to_string(i), "Band"));
    EXPECT_EQ(result(backfill.run([] { return true; })), 40);
    EXPECT_EQ(service.durationCalls.size(), 40u);
    // The limit applies per run: of 45 songs the first run takes 40 and leaves 5 for this one.
    EXPECT_EQ(result(backfill.run([] { return true; })), 5);
}

TEST_F(DurationBackfillTest, AVersionReadAfterTheRunIsFullStillJoinsItsSong) {
    for (int i = 0; i < 45; ++i) repository.add(makeScore("s" + std::to_string(i), "Song " + std::to_string(i), "Band"));
    repository.add(makeScore("s0-live", "song 0", "band"));
    // s0-live comes after 45 other songs, when the run already has its 40, but it matches "Song 0"
    // once case is ignored. It is filled from that song's lookup, giving 41 durations for 40
    // calls.
    EXPECT_EQ(result(backfill.run([] { return true; })), 41);
    EXPECT_EQ(service.durationCalls.size(), 40u);
    EXPECT_EQ(repository.scores.at("s0-live").durationSec(), 200);
    // s44 is the 45th song, beyond the 40 of this run, so it stays empty.
    EXPECT_FALSE(repository.scores.at("s44").durationSec().has_value());
}

}  // namespace
}  // namespace bramet
