/*
 * Checks which usage events an AnalyticsReporter sends, in which order and with which properties,
 * and what it remembers between calls. A fake library answers its questions on counts, sync and
 * time from plain fields, and a recording service keeps the events. A test thus sets fields, calls
 * the reporter and compares what was recorded. The last test covers the short-lived note on where
 * an import came from, driven by a clock that the test moves by hand.
 */
#include "core/domain/analytics/analytics_reporter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/recording_analytics_service.hpp"

namespace bramet {
namespace {

using test::propertyTexts;
using test::RecordingAnalyticsService;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A library whose sizes the test sets; answers at once.
struct Library {
    std::int64_t songs = 0;
    std::int64_t setlists = 0;
    bool sync = false;
    bool failCount = false;
    // Noon on 10 March 2026 in UTC. With the time zone set by the fixture, the local day is
    // written 2026-03-10.
    std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + std::chrono::hours(12);

    // The callbacks hold a pointer to this object and read its fields when called, so later
    // changes to a field are seen by the reporter. The object must stay in place for as long as
    // the reporter may call them.
    AnalyticsReporter::Sources sources() {
        AnalyticsReporter::Sources s;
        s.countSongs = [this]() -> Task<std::int64_t> {
            // The co_return below makes the lambda a coroutine, so the exception is raised inside
            // the task, as a failing database query would do it.
            if (failCount) throw std::runtime_error("database is locked");
            co_return songs;
        };
        s.countSetlists = [this]() -> Task<std::int64_t> { co_return setlists; };
        s.syncEnabled = [this]() -> Task<bool> { co_return sync; };
        s.clock = [this] { return now; };
        return s;
    }
};

class AnalyticsReporterTest : public ::testing::Test {
protected:
    // Days are written in local time, so the zone is pinned to keep the expected dates the same on
    // every machine. tzset makes the C library read the variable again.
    void SetUp() override { setenv("TZ", "UTC", 1), tzset(); }
    // Raises the count before reporting, so that a count taken by the reporter already includes
    // the new songs: 3 added to an empty library are reported at a count of 3.
    void added(std::int64_t count, ImportVia via, ImportOrigin origin = ImportOrigin::none) {
        library.songs += count;
        reporter.songsAdded(count, via, true, origin);
    }

    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    Library library;
    // Declared after the library, whose address its sources hold, and so destroyed before it.
    AnalyticsReporter reporter{analytics, library.sources()};
};

TEST_F(AnalyticsReporterTest, AFirstStartOnAnEmptyLibraryReportsTheFirstRunThenTheDailyOpen) {
    reporter.appStarted();
    EXPECT_THAT(analytics->names(), ElementsAre("first_run", "daily_open"));
    EXPECT_THAT(propertyTexts(analytics->events[1].properties), ElementsAre("songs=0", "setlists=0", "age=0", "sync=0"));
    EXPECT_EQ(analytics->localState, (AnalyticsLocalState{true, "2026-03-10", "2026-03-10", false}));

    // The same day again: nothing; eight days later: the age bucket moves.
    reporter.appStarted();
    EXPECT_EQ(analytics->events.size(), 2u);
    // Eight days on, the age lands in 7-29 and the 3 setlists in 2-5. Only one event is added, as
    // the first run has already been reported.
    library.now += std::chrono::days(8);
    library.setlists = 3;
    library.sync = true;
    reporter.appStarted();
    ASSERT_EQ(analytics->events.size(), 3u);
    EXPECT_THAT(propertyTexts(analytics->events[2].properties), ElementsAre("songs=0", "setlists=2-5", "age=7-29", "sync=1"));
}

TEST_F(AnalyticsReporterTest, AnExistingLibraryIsNeverAFirstRunNorAFirstSong) {
    library.songs = 40;
    reporter.appStarted();
    EXPECT_THAT(analytics->names(), ElementsAre("daily_open"));
    EXPECT_THAT(propertyTexts(analytics->events[0].properties)[0], "songs=15-49");
    // With 40 songs at the first start the flag is set at once, without an event. That is why the
    // import below brings import_done alone.
    EXPECT_TRUE(analytics->localState.firstSongSent);
    added(3, ImportVia::fileChordpro, ImportOrigin::generic);
    EXPECT_THAT(analytics->names(), ElementsAre("daily_open", "import_done"));
}

TEST_F(AnalyticsReporterTest, TheFirstImportIntoAnEmptyLibraryIsAlsoTheFirstSong) {
    reporter.appStarted();
    // Clears the events but not the reporter's saved state, so the indexes below start at the
    // import.
    analytics->events.clear();
    added(3, ImportVia::fileChordpro, ImportOrigin::generic);
    EXPECT_THAT(analytics->names(), ElementsAre("import_done", "first_song_added"));
    EXPECT_THAT(propertyTexts(analytics->events[0].properties), ElementsAre("via=file_chordpro", "n=2-10", "origin=generic"));
    EXPECT_THAT(propertyTexts(analytics->events[1].properties), ElementsAre("via=file_chordpro", "origin=generic", "age=0"));
    // The library now holds 6 songs and the first one has been reported, so only the import is
    // sent.
    added(3, ImportVia::fileChordpro, ImportOrigin::generic);
    EXPECT_THAT(analytics->names(), ElementsAre("import_done", "first_song_added", "import_done"));
}

TEST_F(AnalyticsReporterTest, TheEditorReportsAnImportOnlyWithAnAttribution) {
    reporter.appStarted();
    analytics->events.clear();
    library.songs = 1;
    // Without an attribution the song counts as typed in by hand: it may be the first song, but it
    // is no import.
    reporter.editorSongAdded(std::nullopt);
    EXPECT_THAT(analytics->names(), ElementsAre("first_song_added"));
    EXPECT_THAT(propertyTexts(analytics->events[0].properties), ElementsAre("via=manual", "origin=none", "age=0"));
    library.songs = 2;
    reporter.editorSongAdded(ImportAttribution{ImportVia::chordie, ImportOrigin::none});
    // An attribution that says manual is treated like none, so the list still ends with the single
    // import_done from chordie.
    reporter.editorSongAdded(ImportAttribution{ImportVia::manual});
    EXPECT_THAT(analytics->names(), ElementsAre("first_song_added", "import_done"));
    EXPECT_THAT(propertyTexts(analytics->events[1].properties), ElementsAre("via=chordie", "n=1", "origin=none"));
}

TEST_F(AnalyticsReporterTest, ASwitchedOffServiceOrAFailingLibraryRecordsNothing) {
    analytics->enabled = false;
    reporter.appStarted();
    added(2, ImportVia::folder);
    EXPECT_THAT(analytics->events, IsEmpty());
    // The state stays untouched too, so a later start with the service on is still a first start.
    EXPECT_EQ(analytics->localState, AnalyticsLocalState{});

    analytics->enabled = true;
    library.failCount = true;
    test::LogCapture log;
    // The failing count does not escape from the call: it ends up as one line in the log, and no
    // event is sent on partial data.
    reporter.appStarted();
    EXPECT_THAT(analytics->events, IsEmpty());
    EXPECT_THAT(log.linesTagged("Analytics"), ElementsAre("appStarted failed: database is locked"));
}

TEST(ImportAttribution, IsTakenOnceAndOnlyWithinTwoMinutes) {
    std::chrono::steady_clock::time_point now{};
    ImportAttributionNotifier notifier([&] { return now; });
    EXPECT_EQ(notifier.take(), std::nullopt);
    struct Case {
        std::chrono::milliseconds after;
        bool taken;
    };
    // The limit is inclusive: 120 seconds is still taken, one millisecond more is not.
    for (const auto& c : std::vector<Case>{{std::chrono::seconds(119), true},
                                           {std::chrono::seconds(120), true},
                                           {std::chrono::milliseconds(120'001), false},
                                           {std::chrono::seconds(121), false}}) {
        ImportAttribution attribution{ImportVia::mobilesheets, ImportOrigin::mobilesheets};
        notifier.begin(attribution);
        // The clock runs on from case to case. Only the time since the latest begin counts, so the
        // cases do not disturb each other.
        now += c.after;
        EXPECT_EQ(notifier.take().has_value(), c.taken) << c.after.count();
        EXPECT_EQ(notifier.take(), std::nullopt);  // nothing is pending afterwards
        EXPECT_EQ(notifier.pending(), std::nullopt);
    }
}

}  // namespace
}  // namespace bramet
