// The restore points through the app's real engine, over a storage in
// memory: a run of the bound service writes the day's point, the engine
// lists the points and reads a point's songs, and going back to a point
// brings deleted songs back with the controller's round in between. The
// restorer's expected failures come back as the engine's problem values.

#include <algorithm>
#include <chrono>

#include "app/providers/bound_sync_engine.hpp"
#include "app/providers/sync_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/sync/data/sync_restore_points.hpp"
#include "features/sync/data/sync_service.hpp"
#include "support/fake_sync_storage.hpp"
#include "support/main_loop_pump.hpp"
#include "support/settings_test_fixture.hpp"

namespace bramet::settings_test {
namespace {

constexpr const char* kBoundPointsBlackbird = "11111111-1111-4111-8111-111111111111";
constexpr const char* kBoundPointsYesterday = "22222222-2222-4222-8222-222222222222";

// Fixture that puts the bound engine over a FakeSyncStorage held by the test, so that a test can
// both drive the engine and make the storage refuse a call. The engine is null until
// startOverMemory() has run, so that call comes first in a test.
class BoundRestorePointsTest : public SettingsScreensTest {
protected:
    // Set in the constructor, so the flag is in place before a test gets to start().
    BoundRestorePointsTest() { boundSync = true; }
    std::shared_ptr<test::FakeSyncStorage> storage = std::make_shared<test::FakeSyncStorage>();
    std::shared_ptr<BoundSyncEngine> engine;

    void startOverMemory() {
        // The override has to go in with start(), before the engine is made from the scope. The
        // engine then works on the very storage object the tests arm with failNext().
        start({syncStorageProvider.overrideWithValue(storage)});
        engine = makeBoundSyncEngine(scope());
    }
    // Pumps the main loop until the task ends and hands back its result. A failed task is recorded
    // as a test failure and answered with T{}, so T must be default constructible and the test
    // goes on; callers check the value before using it.
    template <typename T>
    T finish(Task<T> task) {
        EXPECT_TRUE(waitFor([&] { return task.done(); }));
        if (task.failed()) {
            try {
                // Called for its throw alone: result() rethrows what the task failed with, which
                // is how the message gets into the test's output.
                task.result();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            return T{};
        }
        return task.result();
    }
    void addSong(const std::string& uuid, const std::string& title) {
        const auto t = std::chrono::system_clock::now();
        Score song({.uuid = uuid, .title = title, .artist = "The Beatles",
                    .content = TextContent{"{title: " + title + "}\n[C]La la\n"}, .createdAt = t, .updatedAt = t});
        bool saved = false;
        scope().get(scoreRepositoryProvider).saveScore(song, [&](auto) { saved = true; });
        // A failed ASSERT returns from this helper but not from the test that called it. The wait
        // also keeps `saved` alive while the callback may still write to it.
        ASSERT_TRUE(waitFor([&] { return saved; }));
    }
    // Deletes in the repository's two steps: deleteSong() answers with a PendingDeletion, and
    // commitDeletion() takes that to finish the job. The outcome must be checked before value() is
    // read for the second step.
    void deleteSong(const std::string& uuid) {
        auto& repo = scope().get(scoreRepositoryProvider);
        std::optional<Outcome<PendingDeletion>> deleted;
        repo.deleteSong(uuid, [&](Outcome<PendingDeletion> d) { deleted.emplace(std::move(d)); });
        ASSERT_TRUE(waitFor([&] { return deleted.has_value(); }));
        ASSERT_TRUE(deleted->ok()) << deleted->errorMessage();
        bool committed = false;
        repo.commitDeletion(deleted->value(), [&](auto) { committed = true; });
        ASSERT_TRUE(waitFor([&] { return committed; }));
    }
    // Titles are sorted, so comparisons do not hang on the order the repository gives. A failed
    // read comes out as an empty list, which the tests notice because they compare with lists that
    // have at least one title.
    std::vector<std::string> titles() {
        std::optional<Outcome<std::vector<Song>>> read;
        scope().get(scoreRepositoryProvider).getAllSongs([&](Outcome<std::vector<Song>> songs) {
            read.emplace(std::move(songs));
        });
        EXPECT_TRUE(waitFor([&] { return read.has_value(); }));
        std::vector<std::string> out;
        if (!read || !read->ok()) return out;
        for (const auto& song : read->value()) out.push_back(song.title);
        std::sort(out.begin(), out.end());
        return out;
    }
    // One run of the bound service; the day's point is written at its end.
    SyncReport run() {
        return finish(engine->syncNow([](const SyncProgress&) {}, [] { return false; }));
    }
    // Expects exactly one listed point and returns it. A refused listing (no value) and an empty
    // one both give nullopt, after a recorded failure, so a test must check the result before
    // dereferencing it.
    std::optional<SyncVersion> onlyPoint() {
        auto listed = finish(engine->listVersions());
        EXPECT_TRUE(listed.has_value());
        // value_or turns a missing listing into an empty one, so the size can be read in either
        // case: it is then 0 and the expectation fails without touching an absent value.
        EXPECT_EQ(listed.value_or(std::vector<SyncVersion>{}).size(), 1u);
        if (!listed || listed->empty()) return std::nullopt;
        return listed->front();
    }
    // The controller's round as the engine gets it: a run of the same engine.
    SyncRestoreRoundRunner realRound(int* rounds) {
        // `engine = engine` copies the shared pointer into the lambda, which therefore does not
        // depend on the fixture. `rounds` is a plain pointer, so the caller's counter must outlive
        // the runner.
        return [engine = engine, rounds] {
            ++*rounds;
            return boundPointsRound(engine);
        };
    }
    // A static coroutine taking the engine by value: the parameter is kept in the coroutine's
    // frame, so the engine stays alive across the co_await. A coroutine lambda would reach its
    // captures through the lambda object, which may be gone by then.
    static Task<SyncRestoreRound> boundPointsRound(std::shared_ptr<BoundSyncEngine> engine) {
        auto running = engine->syncNow([](const SyncProgress&) {}, [] { return false; });
        SyncReport report = co_await running;
        // Only the report is set; the round's other members keep their defaults, unlike the
        // hand-made rounds further down that set a problem.
        co_return SyncRestoreRound{.report = std::move(report)};
    }
};

TEST_F(BoundRestorePointsTest, ARunWritesTheDaysPointOnceAndTheEngineListsIt) {
    startOverMemory();
    addSong(kBoundPointsBlackbird, "Blackbird");
    const SyncReport first = run();
    ASSERT_TRUE(first.version.has_value()) << "the service's daily hook is the bound points'";
    ASSERT_EQ(storage->filesIn(SyncRestorePoints::kFolder).size(), 1u);
    const auto point = onlyPoint();
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->name(), *first.version);

    // The library has changed since the first point, so a second run without a version cannot be
    // put down to there being nothing new to keep.
    addSong(kBoundPointsYesterday, "Yesterday");
    const SyncReport second = run();
    EXPECT_FALSE(second.version.has_value()) << "one point a day, checked by the same points the engine lists";
    EXPECT_EQ(storage->filesIn(SyncRestorePoints::kFolder).size(), 1u);
    EXPECT_EQ(scope().get(syncRestorePointsProvider).builds(), 1) << "one set of points for the service and the engine";

    // A listing the storage refuses is none, not an empty list.
    storage->failNext(test::FakeSyncStorage::Op::list, "rete assente", true, 1,
                      std::string(SyncRestorePoints::kFolder));
    // finish() would record a failure if the task threw, so this line also checks that the refusal
    // arrives as an ordinary answer without a value.
    EXPECT_FALSE(finish(engine->listVersions()).has_value());
}

TEST_F(BoundRestorePointsTest, APointsSongsOrTheProblemThatStopsTheirReading) {
    startOverMemory();
    addSong(kBoundPointsBlackbird, "Blackbird");
    addSong(kBoundPointsYesterday, "Yesterday");
    run();
    const auto listedPoint = onlyPoint();
    ASSERT_TRUE(listedPoint.has_value());
    const SyncVersion point = *listedPoint;
    // Deleted after the run, so the point still holds both songs while the library has one. That
    // difference is what missingNow is checked against.
    deleteSong(kBoundPointsYesterday);

    struct Case {
        const char* what;
        std::function<void()> arrange;
        // No value means the songs must be read; a value means the reading must stop with that
        // problem.
        std::optional<SyncRestoreProblem> problem;
    };
    const std::vector<Case> cases = {
        {"read", [] {}, std::nullopt},
        {"download refused",
         [&] { storage->failNext(test::FakeSyncStorage::Op::download, "rete assente", false, 3, point.name()); },
         SyncRestoreProblem::network},
    };
    for (const auto& c : cases) {
        // Arms the storage just before the call it is meant for. The plain read comes first, while
        // no refusal is pending.
        c.arrange();
        const SyncVersionSongs answer = finish(engine->versionSongs(point));
        EXPECT_EQ(answer.problem, c.problem) << c.what;
        EXPECT_EQ(answer.songs.has_value(), !c.problem.has_value()) << c.what << ": exactly one of the two";
        if (!answer.songs) continue;
        ASSERT_EQ(answer.songs->size(), 2u) << c.what;
        for (const auto& song : *answer.songs) {
            // Blackbird is in the point and in the library, so missingNow must be false; Yesterday
            // is in the point but was deleted, so it must be true.
            EXPECT_EQ(song.missingNow, song.uuid == kBoundPointsYesterday) << song.title;
        }
    }
}

TEST_F(BoundRestorePointsTest, GoingBackBringsTheSongsBackThroughTheControllersRound) {
    startOverMemory();
    addSong(kBoundPointsBlackbird, "Blackbird");
    addSong(kBoundPointsYesterday, "Yesterday");
    run();
    const auto listedPoint = onlyPoint();
    ASSERT_TRUE(listedPoint.has_value());
    const SyncVersion point = *listedPoint;
    deleteSong(kBoundPointsYesterday);
    // Pins the state before the restore, so that a second title found afterwards can only have
    // come back through it.
    ASSERT_EQ(titles(), (std::vector<std::string>{"Blackbird"}));

    std::vector<SyncRestoreStep> steps;
    int rounds = 0;
    // The step callback and the runner write to `steps` and `rounds` while finish() pumps, so both
    // locals are declared before the call.
    const SyncRestoreAttempt attempt = finish(engine->restoreVersion(
        point, std::nullopt, [&](SyncRestoreStep step) { steps.push_back(step); }, realRound(&rounds)));
    ASSERT_FALSE(attempt.problem.has_value()) << attempt.text;
    ASSERT_TRUE(attempt.beforeName.has_value());
    EXPECT_TRUE(SyncVersion::tryParse(*attempt.beforeName).has_value()) << *attempt.beforeName;
    EXPECT_EQ(titles(), (std::vector<std::string>{"Blackbird", "Yesterday"}));
    EXPECT_EQ(rounds, 2) << "a run before the write and the closing one";
    // Only the two ends of the step list are pinned; the steps in between may change without
    // breaking this test. front() and back() need a list that is not empty.
    EXPECT_EQ(steps.front(), SyncRestoreStep::syncing);
    EXPECT_EQ(steps.back(), SyncRestoreStep::publishing);
    // The before-restore point is among the listed ones, so the restore can be undone.
    const auto listed = finish(engine->listVersions());
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(std::any_of(listed->begin(), listed->end(),
                            [&](const SyncVersion& v) { return v.name() == *attempt.beforeName; }));
}

TEST_F(BoundRestorePointsTest, ARestoresFailuresAreTheAttemptsProblemAndTheLibraryStaysAsItWas) {
    startOverMemory();
    addSong(kBoundPointsBlackbird, "Blackbird");
    addSong(kBoundPointsYesterday, "Yesterday");
    run();
    const auto listedPoint = onlyPoint();
    ASSERT_TRUE(listedPoint.has_value());
    const SyncVersion point = *listedPoint;
    deleteSong(kBoundPointsYesterday);

    struct Case {
        const char* what;
        // What the engine gets when it asks for a round. The first two cases answer with a ready
        // task carrying a problem, so no run takes place; the third runs a real round and fails
        // later, at the download.
        SyncRestoreRoundRunner round;
        std::function<void()> arrange;
        SyncRestoreProblem problem;
        const char* detail;  // in the attempt's detail; empty: not checked
    };
    // Needed by realRound() and captured by address, so it is declared before the cases; its count
    // is not checked here.
    int rounds = 0;
    const std::vector<Case> cases = {
        {"the round is not authorized",
         [] {
             return readyTask(SyncRestoreRound{.problem = SyncRestoreProblem::permission, .detail = "notAuthorized"});
         },
         [] {}, SyncRestoreProblem::permission, "notAuthorized"},
        {"no round can run",
         [] { return readyTask(SyncRestoreRound{.problem = SyncRestoreProblem::notReady, .detail = "disabled"}); },
         [] {}, SyncRestoreProblem::notReady, "disabled"},
        {"the point cannot be downloaded", realRound(&rounds),
         [&] { storage->failNext(test::FakeSyncStorage::Op::download, "rete assente", false, 3, point.name()); },
         SyncRestoreProblem::network, ""},
    };
    for (const auto& c : cases) {
        c.arrange();
        const SyncRestoreAttempt attempt = finish(engine->restoreVersion(point, std::nullopt, {}, c.round));
        ASSERT_TRUE(attempt.problem.has_value()) << c.what;
        EXPECT_EQ(*attempt.problem, c.problem) << c.what;
        EXPECT_FALSE(attempt.beforeName.has_value()) << c.what;
        EXPECT_FALSE(attempt.text.empty()) << c.what;
        // Looks at the first character: an empty detail starts with the terminating zero and is
        // skipped, while "disabled" starts with 'd' and is searched for.
        if (*c.detail) {
            EXPECT_NE(attempt.detail.find(c.detail), std::string::npos) << c.what << ": " << attempt.detail;
        }
        // Checked after each case, and it is also what lets the cases share one library: the next
        // one starts from the same single song.
        EXPECT_EQ(titles(), (std::vector<std::string>{"Blackbird"})) << c.what << ": nothing written";
    }
}

}  // namespace
}  // namespace bramet::settings_test
