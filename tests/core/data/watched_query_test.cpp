/*
 * Drives AppDatabase's watched queries and one-off runThen work against a real library file, and
 * checks when an answer is due and on which thread it arrives. The query runs on the database's
 * worker, while its outcome waits in a GLib main context until the test thread iterates it. A test
 * therefore writes, waits for the future of that write, and then pumps the context until the
 * expected delivery shows up. Where nothing more should come, settle first lets the worker catch
 * up, so that a late re-run would be seen. The fixture counts query runs and deliveries apart,
 * which tells a query that did not run from a result that was not handed over.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/data/database/app_database.hpp"
#include "database_test_support.hpp"

namespace bramet {
namespace {

using test::LibraryFile;
using test::pumpPending;
using test::pumpUntil;
using test::utcTime;

class WatchedQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A context of the test's own: outcomes posted to it are dispatched only while the test
        // pumps it, so a test decides the moment of delivery.
        context = g_main_context_new();
        db = file.openMain();
    }
    // The order matters: the watch is cancelled while its database still exists, and what is left
    // in the context is dispatched before the last use of the context here gives up its reference.
    void TearDown() override {
        handle.cancel();
        db.reset();
        pumpPending(context);
        g_main_context_unref(context);
    }
    // Waits until every queued statement (and re-run) has been done, then
    // delivers what is ready.
    void settle(AppDatabase& on) {
        // An empty piece of work serves as a barrier: its future is ready only once its turn on
        // the worker has come. The receivers run in the pump that follows, on this thread.
        on.run([](DatabaseSession&) {}).get();
        pumpPending(context);
    }
    // Starts the fixture's single watch, always on the fixture's context whatever the options
    // carry. The query keeps a reference to the database passed in, so that database has to
    // outlive the watch, and a second call replaces the handle of the first.
    void watchSongCount(AppDatabase& on, WatchOptions options = {}) {
        options.context = context;
        handle = on.watch<std::size_t>(
            {"songs"},
            [this, &on](DatabaseSession& s) {
                // Counted on the worker and read by the test thread, hence the atomic. The
                // deliveries vector needs none, as the receiver runs on the thread that pumps.
                ++runs;
                return s.selectAll(on.songsTable()).size();
            },
            [this](Outcome<std::size_t> outcome) {
                deliveries.push_back(outcome.value());
            },
            options);
    }
    // The number makes both id and title, so song(7) is "song-7" with the title "Song 7", and two
    // calls with the same number give the same id. The fixed time keeps the rows equal from run to
    // run.
    SongsTableCompanion song(int i) {
        auto now = utcTime(1709647629120);
        return SongsTableCompanion::insert("song-" + std::to_string(i), "Song " + std::to_string(i), now, now);
    }

    // Declared first and so destroyed last, after the database that was opened from it.
    LibraryFile file;
    GMainContext* context = nullptr;
    std::unique_ptr<AppDatabase> db;
    WatchHandle handle;
    std::atomic<int> runs{0};
    std::vector<std::size_t> deliveries;
};

TEST_F(WatchedQueryTest, ReRunsOnceAfterATransactionOfAThousandInserts) {
    watchSongCount(*db);
    // The first result has to be in before the inserts start, or the first run could already count
    // them and the 0 would be lost.
    ASSERT_TRUE(pumpUntil(context, [&] { return deliveries.size() == 1; }));
    EXPECT_EQ(deliveries.back(), 0u);

    // All the inserts share one transaction, so the watch hears of them once, after the commit: 2
    // runs in total, not 1001.
    db->transaction([&](DatabaseSession& s) {
          for (int i = 0; i < 1000; ++i) s.insert(db->songsTable(), song(i));
      }).get();
    ASSERT_TRUE(pumpUntil(context, [&] { return deliveries.size() == 2; }));
    // Gives a surplus re-run time to happen before the counters are compared.
    settle(*db);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(deliveries, (std::vector<std::size_t>{0, 1000}));
}

TEST_F(WatchedQueryTest, StaysQuietWhenAStatementChangesNothingOrTouchesAnotherTable) {
    db->run([&](DatabaseSession& s) { s.insert(db->songsTable(), song(1)); }).get();
    watchSongCount(*db);
    ASSERT_TRUE(pumpUntil(context, [&] { return deliveries.size() == 1; }));

    // The ids here look like "song-1", so the condition matches no row: the statement names the
    // watched table but changes nothing in it. The typed update below takes the same path with the
    // same condition.
    db->run([](DatabaseSession& s) { s.execute("UPDATE songs SET title = 'x' WHERE id = -1"); }).get();
    db->run([&](DatabaseSession& s) { s.update(db->songsTable(), SongsTableCompanion{.artist = "A"}, "id = -1"); })
        .get();
    // This one does change a row, but in a table the watch does not list.
    db->run([&](DatabaseSession& s) { s.insert(db->tagsTable(), TagsTableCompanion::insert("t", "Tag", 0)); }).get();
    // A rolled-back write sends nothing either.
    auto failed = db->transaction([&](DatabaseSession& s) {
        s.insert(db->songsTable(), song(2));
        throw std::runtime_error("abandon");
    });
    // The exception thrown inside the transaction comes back through its future.
    EXPECT_THROW(failed.get(), std::runtime_error);
    settle(*db);
    // Still one run: the query was not even repeated, which an unchanged result alone would not
    // show.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(deliveries.size(), 1u);

    // A raw delete of every row still counts as a change of its table.
    db->run([](DatabaseSession& s) { s.execute("DELETE FROM songs"); }).get();
    // SQLite can empty a table without visiting its rows when DELETE has no WHERE, and its update
    // hook is then silent. The second delivery, 0 after 1, shows that the watch hears of it all
    // the same.
    ASSERT_TRUE(pumpUntil(context, [&] { return deliveries.size() == 2; }));
    EXPECT_EQ(deliveries.back(), 0u);
}

TEST_F(WatchedQueryTest, TriggerAndCascadeWritesNotifyTheirTables) {
    // Declared before the watch, so it is still alive when the handle that feeds it is destroyed.
    std::vector<std::size_t> dirty;
    auto dirtyWatch = db->watch<std::size_t>(
        {"sync_dirty"}, [&](DatabaseSession& s) { return s.selectAll(db->syncDirtyTable()).size(); },
        [&](Outcome<std::size_t> o) { dirty.push_back(o.value()); }, {.context = context});
    ASSERT_TRUE(pumpUntil(context, [&] { return dirty.size() == 1; }));
    // Only songs is written here. The watch lists sync_dirty alone, so a second delivery can come
    // only from the write that the database itself adds there.
    db->run([&](DatabaseSession& s) { s.insert(db->songsTable(), song(1)); }).get();
    ASSERT_TRUE(pumpUntil(context, [&] { return dirty.size() == 2; }));
    EXPECT_EQ(dirty.back(), 2u);  // the default collection and the new song
}

TEST_F(WatchedQueryTest, MarkerNoticesCanBeSkippedAndDroppedHandlesStopDeliveries) {
    // The predicate judges the whole set of changed tables. A set with the marker in it is turned
    // down although it also names songs, which is what the first notice below tries.
    watchSongCount(*db, {.accepts = [](const TableSet& tables) { return !tables.contains("bramet_metadata_patch"); }});
    ASSERT_TRUE(pumpUntil(context, [&] { return deliveries.size() == 1; }));
    db->notifyUpdates({"songs", "bramet_metadata_patch"});
    settle(*db);
    EXPECT_EQ(runs, 1);
    db->notifyUpdates({"songs"});
    ASSERT_TRUE(pumpUntil(context, [&] { return deliveries.size() == 2; }));

    handle.cancel();
    // This insert would raise the count to 1 and bring a third delivery if the watch were still
    // active.
    db->run([&](DatabaseSession& s) { s.insert(db->songsTable(), song(1)); }).get();
    settle(*db);
    EXPECT_EQ(deliveries.size(), 2u);
}

TEST_F(WatchedQueryTest, ViewerWatchFollowsMainWritesThroughASharedHub) {
    // Waits until the main connection has opened and done a piece of work before a second one
    // opens the same file.
    db->run([](DatabaseSession&) {}).get();
    // The viewer takes over the main database's update hub, so that a write made through one
    // object reaches a watch set on the other.
    auto viewer = file.openViewer({.updates = db->updates()});
    watchSongCount(*viewer);
    ASSERT_TRUE(pumpUntil(context, [&] { return deliveries.size() == 1; }));
    db->run([&](DatabaseSession& s) { s.insert(db->songsTable(), song(1)); }).get();
    ASSERT_TRUE(pumpUntil(context, [&] { return deliveries.size() == 2; }));
    EXPECT_EQ(deliveries.back(), 1u);
    // The query refers to the local viewer, which is gone before TearDown would cancel the watch.
    handle.cancel();
}

TEST_F(WatchedQueryTest, FailuresArriveAsOutcomes) {
    std::vector<std::string> errors;
    // The watch lists a table that exists while its SQL reads one that does not, so the query
    // itself is what fails, and the error text travels in the outcome.
    auto failing = db->watch<int>(
        {"songs"}, [](DatabaseSession& s) { return static_cast<int>(s.select("SELECT * FROM nowhere").size()); },
        [&](Outcome<int> o) { errors.push_back(o.errorMessage()); }, {.context = context});
    ASSERT_TRUE(pumpUntil(context, [&] { return errors.size() == 1; }));
    EXPECT_NE(errors.front().find("no such table"), std::string::npos) << errors.front();

    // Being optional, it tells "no answer yet" from the answer 0, which is what an UPDATE on an
    // empty table gives.
    std::optional<Outcome<std::int64_t>> result;
    db->runThen([](DatabaseSession& s) { return s.execute("UPDATE songs SET title = title"); },
                [&](Outcome<std::int64_t> o) { result = std::move(o); }, context);
    ASSERT_TRUE(pumpUntil(context, [&] { return result.has_value(); }));
    EXPECT_EQ(result->value(), 0);
}

TEST_F(WatchedQueryTest, AnAnswerArrivingAfterTheDatabaseIsGoneIsDropped) {
    // The worker answers, the database object goes, then the main loop runs:
    // the receiver would otherwise reach into the freed database.
    bool answered = false;
    std::promise<void> ran;
    db->runThen(
        [&](DatabaseSession& s) {
            ran.set_value();
            return s.execute("UPDATE songs SET title = title");
        },
        [&](Outcome<std::int64_t>) { answered = true; }, context);
    // Returns as soon as the work has begun, which is too early to say that its answer is posted.
    // The next submission queues behind it and closes that gap.
    ran.get_future().wait();
    db->connection()->submit([](DatabaseSession&) { return 0; }).get();  // the answer is posted
    db.reset();
    test::pumpPending(context);
    EXPECT_FALSE(answered);
}

// Records the thread that lets go of it last.
struct ThreadOfRelease {
    std::mutex* mutex;
    std::thread::id* releasedOn;
    // Runs when the last shared_ptr to the object goes, on whichever thread that happens. The lock
    // is needed because the test thread reads the id that another thread may have written.
    ~ThreadOfRelease() {
        std::lock_guard lock(*mutex);
        *releasedOn = std::this_thread::get_id();
    }
};

TEST_F(WatchedQueryTest, TheWorkIsLetGoOnTheWorkerAndTheAnswerOnTheMainContext) {
    // An answer may hold widgets or other main-thread state, the work what
    // only the worker should touch: each is destroyed where it ran, whether
    // the work succeeded, failed or never started.
    struct Case {
        const char* name;
        bool throws;
        bool refused;  // the connection never opened
    };
    for (const Case& c : {Case{"value", false, false}, Case{"error", true, false}, Case{"no connection", false, true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AppDatabase> on =
            c.refused ? std::make_unique<AppDatabase>(std::make_shared<DatabaseConnection>(DatabaseConnection::Options{
                            .file = [] { return std::filesystem::path("/nonexistent-folder/x/library.sqlite"); }}))
                      : file.openMain();
        std::mutex mutex;
        std::thread::id workReleasedOn;
        std::thread::id answerReleasedOn;
        std::thread::id worker;
        // Uses wait and not get, since get would rethrow the error of a connection that could not
        // open.
        on->run([&](DatabaseSession&) { worker = std::this_thread::get_id(); }).wait();
        if (c.refused) worker = std::thread::id();
        bool answered = false;
        bool ok = false;
        // Held by the two callables alone: a copy kept here could be the
        // last one, let go on this thread whatever the database does.
        on->runThen(
            [workHeld = std::make_shared<ThreadOfRelease>(&mutex, &workReleasedOn),
             throws = c.throws, &worker](DatabaseSession&) {
                worker = std::this_thread::get_id();
                if (throws) throw std::runtime_error("refused");
                return 1;
            },
            [answerHeld = std::make_shared<ThreadOfRelease>(&mutex, &answerReleasedOn), &answered,
             &ok](Outcome<int> o) {
                answered = true;
                ok = o.ok();
            },
            context);
        ASSERT_TRUE(pumpUntil(context, [&] { return answered; }));
        // True for "value" alone: "error" fails by its exception, "no connection" by never
        // starting.
        EXPECT_EQ(ok, !c.throws && !c.refused);
        on->run([](DatabaseSession&) {}).wait();  // the worker is past the work
        pumpPending(context);
        std::lock_guard lock(mutex);
        // A default id would mean that the work had not been released at all, so this check gives
        // the next one its meaning.
        EXPECT_NE(workReleasedOn, std::thread::id());
        EXPECT_NE(workReleasedOn, std::this_thread::get_id());
        if (!c.refused) EXPECT_EQ(workReleasedOn, worker);
        EXPECT_EQ(answerReleasedOn, std::this_thread::get_id());
    }
}

}  // namespace
}  // namespace bramet
