// A task of the database worker hands its answer on without a copy when it
// is awaited by move (the own state file's text is megabytes, the keys to
// upload thousands), and still gives it to a plain await.

#include "features/sync/data/sync_database_task.hpp"

#include <gtest/gtest.h>

#include "core/data/database_test_support.hpp"
#include "core/data/network/main_loop_wait.hpp"

namespace bramet {
namespace {

struct CountedCopies {
    static inline int copies = 0;
    std::string text;
    explicit CountedCopies(std::string t) : text(std::move(t)) {}
    CountedCopies(const CountedCopies& other) : text(other.text) { ++copies; }
    CountedCopies(CountedCopies&&) noexcept = default;
    CountedCopies& operator=(const CountedCopies& other) {
        text = other.text;
        ++copies;
        return *this;
    }
    CountedCopies& operator=(CountedCopies&&) noexcept = default;
};

Task<std::string> syncTaskTakeByMove(AppDatabase& db) {
    auto asking = syncDatabaseTask(db, [](DatabaseSession& s) {
        return CountedCopies(s.select("SELECT 'the answer' AS a").front().readText("a"));
    });
    CountedCopies taken = co_await std::move(asking);
    co_return taken.text;
}

Task<std::string> syncTaskReadTwice(AppDatabase& db) {
    auto asking = syncDatabaseTask(db, [](DatabaseSession&) { return CountedCopies("kept"); });
    CountedCopies first = co_await asking;
    CountedCopies again = co_await asking;
    co_return first.text + " " + again.text;
}

TEST(SyncDatabaseTask, AnAnswerAwaitedByMoveIsTakenAndAPlainAwaitStillReadsIt) {
    test::LibraryFile lib;
    auto db = lib.openMain();

    CountedCopies::copies = 0;
    auto moving = syncTaskTakeByMove(*db);
    runUntilDone(moving);
    EXPECT_EQ(moving.result(), "the answer");
    EXPECT_EQ(CountedCopies::copies, 0);

    auto reading = syncTaskReadTwice(*db);
    runUntilDone(reading);
    EXPECT_EQ(reading.result(), "kept kept");
}

}  // namespace
}  // namespace bramet
