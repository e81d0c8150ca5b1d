/*
 * Drives the cover lookups for single versions, the batch and the retry scheduler against a real
 * song library, with only the cover service and the clock replaced. The fixture wires them
 * together: settings feed the gate, the family asks the gate and the requests before it goes to
 * the coordinator, and the batch and the scheduler use that same coordinator. The service records
 * each title it is asked for, so the tests can prove that a lookup did not happen. Work finishes
 * on the main loop, which a test must pump before it reads a result.
 */
#include <gtest/gtest.h>
#include <sigc++/connection.h>

#include <deque>
#include <map>

#include "core/data/preferences/json_preferences_store.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/songs/data/score_repository_cover_access.hpp"
#include "features/covers/presentation/batch_cover_fetch_notifier.hpp"
#include "features/covers/presentation/cover_art_fetch.hpp"
#include "features/covers/presentation/cover_art_retry_scheduler.hpp"

namespace bramet {
namespace {

// Answers by title: a cover, nothing, or a network failure; with `hold`
// every lookup waits until the test answers it.
class ScriptedCoverService : public CoverArtService {
public:
    enum class Answer { found, notFound, offline };

    Task<std::optional<CoverArtResult>> fetchCoverArt(std::optional<std::string>, std::string title,
                                                      std::string coverName) override {
        // Recorded before the hold is looked at, so a lookup that is still waiting counts as a
        // call.
        calls.push_back(title);
        Completer<std::optional<CoverArtResult>> done;
        if (hold) {
            // The answer is fixed when the call comes in, so a later change to the script does not
            // reach a held lookup. The stored completer finishes the same task that is returned
            // below.
            held.push_back({done, answerFor(title), coverName});
        } else {
            finish(done, answerFor(title), coverName);
        }
        return done.task();
    }
    Task<std::optional<int>> fetchDurationSec(std::optional<std::string>, std::string title) override {
        durationCalls.push_back(title);
        Completer<std::optional<int>> done;
        done.complete(std::optional<int>());
        return done.task();
    }
    Task<std::vector<CoverArtCandidate>> searchCoverCandidates(std::optional<std::string>, std::string) override {
        Completer<std::vector<CoverArtCandidate>> done;
        done.complete(std::vector<CoverArtCandidate>{});
        return done.task();
    }
    Task<std::optional<CoverArtResult>> downloadCoverArt(std::string, std::string) override {
        Completer<std::optional<CoverArtResult>> done;
        done.complete(std::optional<CoverArtResult>());
        return done.task();
    }
    void deleteCoverArt(const std::string&) override {}

    Answer answerFor(const std::string& title) const {
        auto it = script.find(title);
        // A title missing from the script is not found, so tests list only the titles that should
        // behave otherwise.
        return it == script.end() ? Answer::notFound : it->second;
    }
    // Being offline fails the task with an exception, while not found completes it with an empty
    // optional. The code under test relies on that difference to tell a lookup worth repeating
    // from a final answer.
    static void finish(Completer<std::optional<CoverArtResult>>& done, Answer answer, const std::string& name) {
        if (answer == Answer::offline) {
            done.fail(std::make_exception_ptr(CoverArtException(CoverArtErrorType::networkError, "offline")));
        } else if (answer == Answer::found) {
            done.complete(std::optional<CoverArtResult>(CoverArtResult{"/covers/" + name + ".jpg", std::nullopt}));
        } else {
            done.complete(std::optional<CoverArtResult>());
        }
    }
    // Releases the oldest lookup first, an order the cancellation test depends on. At least one
    // lookup must be held, because front() on an empty deque is undefined.
    void releaseOne() {
        auto h = held.front();
        held.pop_front();
        finish(h.done, h.answer, h.name);
    }

    struct Held {
        Completer<std::optional<CoverArtResult>> done;
        Answer answer;
        std::string name;
    };
    std::map<std::string, Answer> script;
    std::vector<std::string> calls;
    std::vector<std::string> durationCalls;
    bool hold = false;
    std::deque<Held> held;
};

// The number is padded to twelve digits, so 1 ends in 000000000001. The prefix has 24 characters,
// which makes 36 in all and fits the buffer with its terminator.
std::string uuidOf(int i) {
    char text[40];
    std::snprintf(text, sizeof text, "6f1d1a52-3c1e-4d8e-9f55-%012d", i);
    return text;
}

class CoverHoldersTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared below, and later ones keep using earlier
    // ones. Moving a declaration can hand a constructor an object that does not exist yet.
    CoverHoldersTest()
        : preferences(std::make_shared<JsonPreferencesStore>(lib.file.folder() / "prefs")),
          store(preferences),
          access(*lib.repo),
          coordinator(access, store, service, [this] { return now; }),
          gate(settings),
          family(access, coordinator, requests, gate) {}

    // The song is called "song1" for 1, but the tests ask by version, whose uuid comes from uuidOf
    // with the same number.
    void addSong(int i, const std::string& title, std::optional<std::string> artist = "Band",
                 std::optional<std::string> cover = std::nullopt) {
        auto id = lib.addSong({.uuid = "song" + std::to_string(i), .title = title, .artist = artist, .cover = cover});
        lib.addVersion(id, {.uuid = uuidOf(i)});
    }
    template <typename T>
    T resultOf(const Task<T>& task) {
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return task.done(); }));
        return task.result();
    }
    void loadSettings(bool show, bool autoFetch) {
        AppSettings s;
        s.showCovers = show;
        s.autoFetchCovers = autoFetch;
        settings.set(AsyncValue<AppSettings>::data(s));
    }

    test::ScoreLibrary lib;
    std::shared_ptr<JsonPreferencesStore> preferences;
    KeyValueCoverArtRetryStore store;
    ScoreRepositoryCoverAccess access;
    ScriptedCoverService service;
    DateTime now = test::utcTime(1'750'000'000'000);
    CoverArtRetryCoordinator coordinator;
    // Starts as loading, so a test has to set the settings itself before any automatic lookup can
    // go on.
    Observable<AsyncValue<AppSettings>> settings{AsyncValue<AppSettings>::loading()};
    AutoFetchGate gate;
    CoverArtAutoFetchRequests requests;
    CoverArtFetchFamily family;
};

TEST_F(CoverHoldersTest, OneVersionIsFetchedOnlyWhenAskedAndOnceTheSettingsAllowIt) {
    addSong(1, "Asked");
    addSong(2, "Not asked");
    addSong(3, "Has one", "Band", "/covers/own.jpg");
    service.script["Asked"] = ScriptedCoverService::Answer::found;
    requests.request(uuidOf(1));

    // Before the settings are known nothing leaves the app.
    auto asked = family.get(uuidOf(1));
    test::pumpPending(nullptr);
    EXPECT_FALSE(asked.done());
    EXPECT_TRUE(service.calls.empty());
    loadSettings(true, true);
    const auto found = resultOf(asked);
    EXPECT_EQ(found.status, CoverArtAttemptStatus::success);
    EXPECT_EQ(service.calls, std::vector<std::string>{"Asked"});

    EXPECT_EQ(resultOf(family.get(uuidOf(2))).status, CoverArtAttemptStatus::skipped);
    // Version 3 was never requested, yet it succeeds with the cover it already has and without a
    // call to the service.
    const auto own = resultOf(family.get(uuidOf(3)));
    EXPECT_EQ(own, (CoverArtAttemptResult{CoverArtAttemptStatus::success, "/covers/own.jpg"}));
    EXPECT_EQ(resultOf(family.get("no-such-version")).status, CoverArtAttemptStatus::skipped);
    EXPECT_EQ(service.calls.size(), 1u);
    // Kept until invalidated.
    family.get(uuidOf(1));
    EXPECT_EQ(service.calls.size(), 1u);
}

TEST_F(CoverHoldersTest, SettingsThatFailedOrSayOffFetchNothing) {
    addSong(1, "Asked");
    requests.request(uuidOf(1));
    // Unreadable settings count as an answer: the lookup ends as skipped instead of waiting like
    // it does while they load.
    settings.set(AsyncValue<AppSettings>::error("unreadable"));
    EXPECT_EQ(resultOf(family.get(uuidOf(1))).status, CoverArtAttemptStatus::skipped);
    loadSettings(true, false);
    // The family keeps the first result. Without this the second get would return the old skip and
    // prove nothing about the new settings.
    family.invalidate(uuidOf(1));
    EXPECT_EQ(resultOf(family.get(uuidOf(1))).status, CoverArtAttemptStatus::skipped);
    EXPECT_TRUE(service.calls.empty());
}

TEST_F(CoverHoldersTest, TheBatchCountsFoundDeferredAndNotFound) {
    // The first letter picks the scripted answer: six found, two offline and two not found.
    const char* titles[] = {"f1", "f2", "f3", "f4", "f5", "f6", "d1", "d2", "n1", "n2"};
    for (int i = 0; i < 10; ++i) {
        addSong(i, titles[i]);
        const char kind = titles[i][0];
        service.script[titles[i]] = kind == 'f'   ? ScriptedCoverService::Answer::found
                                    : kind == 'd' ? ScriptedCoverService::Answer::offline
                                                  : ScriptedCoverService::Answer::notFound;
    }
    // Neither a missing artist nor one made of spaces makes a candidate, so the total stays at 10
    // although the library has 12 songs.
    addSong(20, "No artist", std::nullopt);
    addSong(21, "Blank artist", std::string("   "));
    BatchCoverFetchNotifier batch(*lib.repo, coordinator);
    std::vector<BatchCoverFetchState> seen;
    sigc::connection c = batch.state().signalChanged().connect([&](const BatchCoverFetchState& s) { seen.push_back(s); });
    batch.fetchAll();
    batch.fetchAll();  // still reading its candidates: nothing
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return batch.value().status == BatchFetchStatus::completed; }));
    EXPECT_EQ(service.calls.size(), 10u);
    // The first state published already carries the full total, so listeners do not see a running
    // batch of unknown size.
    EXPECT_EQ(seen.front(), (BatchCoverFetchState{.status = BatchFetchStatus::running, .total = 10}));
    const BatchCoverFetchState last = batch.value();
    // All ten are processed, but 6 + 2 is only 8: just one of the two unsuccessful pairs goes into
    // the fail count.
    EXPECT_EQ(last, (BatchCoverFetchState{.status = BatchFetchStatus::completed,
                                          .total = 10,
                                          .processedCount = 10,
                                          .successCount = 6,
                                          .failCount = 2}));
    EXPECT_EQ(toString(last.status), "BatchFetchStatus.completed");
    c.disconnect();
}

TEST_F(CoverHoldersTest, ACancelledBatchTakesNothingMoreAndNeverPublishesIntoTheNextOne) {
    for (int i = 0; i < 8; ++i) addSong(i, "Song " + std::to_string(i));
    service.hold = true;
    BatchCoverFetchNotifier batch(*lib.repo, coordinator);
    batch.fetchAll();
    // Eight songs are waiting, yet only two lookups run at a time. Each release makes room for the
    // next one.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return service.held.size() == 2; }));
    batch.fetchAll();  // running: nothing
    for (int i = 0; i < 3; ++i) {
        service.releaseOne();
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return batch.value().processedCount == i + 1; }));
    }
    batch.cancel();
    EXPECT_EQ(batch.value().status, BatchFetchStatus::cancelled);
    EXPECT_EQ(batch.value().processedCount, 3);
    // Three lookups answered and two still held make 5 calls at this point.
    const std::size_t callsAtCancel = service.calls.size();

    // A new batch starts before the old lookups end; their answers count nowhere.
    batch.fetchAll();
    // The two old lookups are still held, so four means that the new batch has started its own
    // two.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return service.held.size() == 4; }));
    EXPECT_EQ(batch.value(), (BatchCoverFetchState{.status = BatchFetchStatus::running, .total = 8}));
    service.releaseOne();  // the cancelled batch's two lookups
    service.releaseOne();
    test::pumpPending(nullptr);
    EXPECT_EQ(batch.value().processedCount, 0);
    EXPECT_EQ(service.calls.size(), callsAtCancel + 2);  // only the new batch's two
    service.releaseOne();
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return batch.value().processedCount == 1; }));
    // Lookups are still held here, so the batch is cancelled instead of being run to its end.
    batch.cancel();
}

TEST_F(CoverHoldersTest, TheSchedulerRunsOneCheckPerBurstOfResumesAndRespectsTheSettings) {
    addSong(1, "Retry me");
    service.script["Retry me"] = ScriptedCoverService::Answer::found;
    // The entry carries the time the fixture's clock returns, and the check takes it up without
    // the clock being moved.
    store.put(CoverArtRetryEntry{uuidOf(1), 1, now});
    bool libraryLoaded = false;
    CoverArtRetryScheduler scheduler({gate, coordinator, family,
                                      [&]() -> Task<void> {
                                          libraryLoaded = true;
                                          co_return;
                                      },
                                      nullptr});
    int invalidations = 0;
    // Adds 1 only for an empty uuid, the signal that no single version is meant. Invalidations of
    // a named version add 0.
    sigc::connection c = family.signalInvalidated().connect([&](const std::string& u) { invalidations += u.empty(); });
    loadSettings(true, false);
    scheduler.schedule();
    test::pumpPending(nullptr);
    // The check counts as run although it stops at the settings, before it loads the library.
    EXPECT_EQ(scheduler.checksRun(), 1);
    EXPECT_TRUE(service.calls.empty());  // automatic covers off
    EXPECT_FALSE(libraryLoaded);

    loadSettings(true, true);
    scheduler.schedule();  // two resumes in quick succession
    scheduler.schedule();
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return libraryLoaded; }));
    test::pumpPending(nullptr);
    // One check from before plus one for both resumes gives 2; a check for each resume would give
    // 3.
    EXPECT_EQ(scheduler.checksRun(), 2);
    EXPECT_EQ(service.calls, std::vector<std::string>{"Retry me"});
    EXPECT_EQ(invalidations, 1);
    c.disconnect();
}

}  // namespace
}  // namespace bramet

namespace bramet {
namespace {

// The check hands the backfill a "still mounted" predicate that shares the
// scheduler's flag: finishing the check must leave that flag to the
// scheduler (a sanitizer or valgrind flags the release at the end otherwise).
TEST_F(CoverHoldersTest, ACheckWithTheDurationBackfillAsksOnceAndEndsCleanly) {
    addSong(1, "Long song");
    loadSettings(true, true);
    int lookups = 0;
    DurationBackfill backfill(
        [&](std::optional<std::string>, std::string) -> Task<std::optional<int>> {
            ++lookups;
            co_return 200;
        },
        access, preferences);
    // Held by pointer so that the test can end the scheduler at a chosen moment and still pump the
    // main loop afterwards.
    auto scheduler = std::make_unique<CoverArtRetryScheduler>(CoverArtRetryScheduler::Dependencies{
        gate, coordinator, family, []() -> Task<void> { co_return; }, &backfill});
    scheduler->schedule();
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return lookups == 1; }));
    test::pumpPending(nullptr);
    // A resume once the first check is over runs a second one; the song was
    // asked about already.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return !scheduler->busy(); }));
    // Scheduled only when the first check is over, because a resume during it could be merged into
    // the same burst.
    scheduler->schedule();
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return !scheduler->busy(); }));
    EXPECT_EQ(scheduler->checksRun(), 2);
    EXPECT_EQ(lookups, 1);
    // Anything the scheduler left on the main loop runs in the pump that follows, when the
    // scheduler is already gone.
    scheduler.reset();
    test::pumpPending(nullptr);
}

}  // namespace
}  // namespace bramet
