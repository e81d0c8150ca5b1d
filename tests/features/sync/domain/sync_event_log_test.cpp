// The sync event log: 15 entries newest first, and the Italian line of
// each event with its shortened first error and count of the others.

#include "features/sync/domain/sync_event_log.hpp"

#include <gtest/gtest.h>

#include "features/sync/domain/sync_time_text.hpp"
#include "zone_for_test.hpp"

namespace bramet {
namespace {

// Builds sync events at fixed times, pushes them onto a log or turns them into their Italian line,
// and compares the result with literal values. Tests that read a clock time create a ZoneForTest
// first and build local times through the helper here, so the expected hours are plain literals.
// Run events take their details from a SyncReport passed by address, and the last two tests look
// at how such a report fills an event and how a long error is cut. The log is a plain vector of
// events that each push returns anew.
DateTime eventLocal(int hour, int minute, int second) {
    return localDateTimeOf({.year = 2026, .month = 5, .day = 4, .hour = hour, .minute = minute, .second = second});
}

TEST(SyncEventLog, KeepsTheFifteenNewestFirstWithoutChangingTheOldLog) {
    // The log starts empty and takes 16 pushes at 0, 1000, up to 15000 ms. One more than the limit
    // makes the event at 0 fall off, so the front is 15000 and the back is 1000.
    std::vector<SyncEvent> log;
    for (int i = 0; i < 16; ++i)
        log = pushSyncEvent(log, SyncEvent::connection(DateTime::fromMillisecondsSinceEpoch(i * 1000), i % 2 == 0));
    ASSERT_EQ(log.size(), 15u);
    EXPECT_EQ(log.front().at, DateTime::fromMillisecondsSinceEpoch(15000));
    EXPECT_EQ(log.back().at, DateTime::fromMillisecondsSinceEpoch(1000));

    // The push must work on a copy: log is compared with its earlier value after a further event
    // has gone in. In the new log that event takes index 0, so the former front moves to index 1
    // while the size stays 15.
    const auto before = log;
    const auto after = pushSyncEvent(log, SyncEvent::lifecycle(DateTime::fromMillisecondsSinceEpoch(99000), true));
    EXPECT_EQ(log, before);
    EXPECT_EQ(after.size(), 15u);
    EXPECT_EQ(after[1], before[0]);
}

TEST(SyncEventLog, LifecycleAndConnectionLines) {
    ZoneForTest zone;
    // Minute 3 and second 7 have one digit, so the expected 14:03:07 also checks the padding with
    // zeros.
    const DateTime at = eventLocal(14, 3, 7);
    EXPECT_EQ(describeSyncEvent(SyncEvent::lifecycle(at, false)), "14:03:07 app in pausa");
    EXPECT_EQ(describeSyncEvent(SyncEvent::lifecycle(at, true)), "14:03:07 app in primo piano");
    EXPECT_EQ(describeSyncEvent(SyncEvent::connection(at, false)), "14:03:07 rete persa");
    EXPECT_EQ(describeSyncEvent(SyncEvent::connection(at, true)), "14:03:07 rete tornata");
    EXPECT_EQ(formatSyncSeconds(eventLocal(9, 5, 0)), "09:05:00");
    // A UTC value reads in local time too.
    EXPECT_EQ(formatSyncSeconds(eventLocal(9, 5, 0).toUtc()), "09:05:00");
}

TEST(SyncEventLog, RunLines) {
    ZoneForTest zone;
    const DateTime end = eventLocal(14, 3, 7);
    const DateTime start = eventLocal(14, 3, 5);
    // Two errors on either side of the length limit: 60 characters, and 57 plus 4, which makes 61.
    // The different letters show where the cut falls, since no z may remain in the line.
    const std::string sixty(60, 'x');
    const std::string sixtyOne = std::string(57, 'y') + "zzzz";

    // One merged id gives "uniti 1", the blob counts 0 and 2 give "blob giù 0 su 2", and a set
    // uploadedState gives "stato caricato". Of three failures the first is written out and the
    // other two become "(+2)".
    SyncReport full;
    full.merged = {"state-b"};
    full.downloadedBlobs = 0;
    full.uploadedBlobs = 2;
    full.uploadedState = "state-a-2";
    full.failures = {"Errore uno", "due", "tre"};

    // The counts choose singular or plural, as in "1 etichetta" and "3 canzoni", and fields left
    // at zero do not appear in the line. Both summaries are set, so the line must carry them one
    // after the other, the first link before the merged twins.
    SyncReport linked;
    linked.firstLink = JoinSummary{.canzoni = 3, .etichette = 1};
    linked.twinsMerged = JoinSummary{.canzoni = 1, .scalette = 2};

    SyncReport oneError;
    oneError.failures = {sixty};

    SyncReport longError;
    longError.failures = {sixtyOne};

    struct Case {
        const char* name;
        SyncEvent event;
        std::string line;
    };
    // Between them the rows cover a run with and without a start, a reason and a report. An absent
    // reason reads as "manuale", and a null report gives zero counts and an unchanged state, with
    // the error coming from the extra list alone.
    const std::vector<Case> cases = {
        {"a full run", SyncEvent::round(end, start, SyncAutoReason::localChange, true, true, &full),
         "14:03:07 giro (automatico: modifica locale) dalle 14:03:05, app primo piano → primo piano, uniti 1, "
         "blob giù 0 su 2, stato caricato, errori: Errore uno (+2)"},
        {"summaries in lower case, by hand, into the background",
         SyncEvent::round(end, start, std::nullopt, true, false, &linked),
         "14:03:07 giro (manuale) dalle 14:03:05, app primo piano → secondo piano, uniti 0, blob giù 0 su 0, "
         "stato invariato, primo collegamento: 3 canzoni già presenti, 1 etichetta, unito 1 brano doppio, 2 scalette"},
        {"an error of 60 characters stays whole, no count for one",
         SyncEvent::round(end, start, SyncAutoReason::news, false, false, &oneError),
         "14:03:07 giro (automatico: novità da Drive) dalle 14:03:05, app secondo piano → secondo piano, uniti 0, "
         "blob giù 0 su 0, stato invariato, errori: " +
             sixty},
        {"an error of 61 characters is cut to 57 and three dots",
         SyncEvent::round(end, start, SyncAutoReason::pendingFiles, true, true, &longError),
         "14:03:07 giro (automatico: file attesi) dalle 14:03:05, app primo piano → primo piano, uniti 0, "
         "blob giù 0 su 0, stato invariato, errori: " +
             std::string(57, 'y') + "..."},
        {"no start time: the end time after dalle; failed before a report",
         SyncEvent::round(end, std::nullopt, SyncAutoReason::opening, true, true, nullptr, {"rete giù"}),
         "14:03:07 giro (automatico: apertura) dalle 14:03:07, app primo piano → primo piano, uniti 0, "
         "blob giù 0 su 0, stato invariato, errori: rete giù"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, as all rows share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeSyncEvent(c.event), c.line);
    }
}

TEST(SyncEventLog, ARunEventTakesItsCountsFromTheReportAndAddsTheExtraErrors) {
    SyncReport report;
    report.merged = {"a", "b"};
    report.downloadedBlobs = 4;
    report.uploadedBlobs = 1;
    report.failures = {"uno"};
    const auto event =
        SyncEvent::round(DateTime::fromMillisecondsSinceEpoch(2), DateTime::fromMillisecondsSinceEpoch(1),
                         SyncAutoReason::leaving, true, false, &report, {"due"});
    // The counts are copied from the report: two merged ids become 2, and the blob numbers pass
    // through. Since uploadedState, firstLink and twinsMerged were left unset, the state flag is
    // false and there is no summary.
    EXPECT_EQ(event.kind, SyncEventKind::round);
    EXPECT_EQ(event.mergedCount, 2);
    EXPECT_EQ(event.blobsDown, 4);
    EXPECT_EQ(event.blobsUp, 1);
    EXPECT_FALSE(event.stateUploaded);
    EXPECT_FALSE(event.joinSummary);
    // The order matters because the line shows the first error in words: those of the report come
    // before the extra ones.
    EXPECT_EQ(event.errors, (std::vector<std::string>{"uno", "due"}));
    EXPECT_FALSE(event.text);
}

TEST(SyncEventLog, ACutNeverSplitsACharacter) {
    // 56 letters and then accented ones: the 57th character is two bytes.
    std::string error = std::string(56, 'a');
    // Ten more letters bring the error to 66 characters, over the limit, but 76 bytes. A cut after
    // 57 bytes would leave half of the first accented letter; a cut after 57 characters keeps it
    // whole.
    for (int i = 0; i < 10; ++i) error += "è";
    SyncReport report;
    report.failures = {error};
    const auto line = describeSyncEvent(
        SyncEvent::round(DateTime::fromMillisecondsSinceEpoch(0), std::nullopt, std::nullopt, true, true, &report));
    // Searching for the shortened error alone keeps the test independent of the time zone, which
    // is not set here.
    EXPECT_NE(line.find(std::string(56, 'a') + "è..."), std::string::npos) << line;
}

}  // namespace
}  // namespace bramet
