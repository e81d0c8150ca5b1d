// The run report: what makes a run unclean, and its Italian text form with
// each part only when it applies, in its fixed order.

#include "features/sync/domain/sync_report.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// The two tests that use this wait depend only on how many there are: one makes a run unclean, two
// print as "in attesa: 2".
PendingWait reportWait() { return PendingWait("score", "v1", "content", "k", "2024-01-01T00:00:00.000Z"); }

TEST(SyncReport, CleanUnlessSomethingWentWrong) {
    struct Case {
        const char* name;
        SyncReport report;
        bool clean;
    };
    // Each case sets only the fields under test and leaves the rest at their defaults. The size of
    // a big deletion does not count by itself: 40 songs with no backup flag and no error is still
    // clean, and only the error text turns it unclean. Being stopped or disconnected does not
    // count either.
    const std::vector<Case> cases = {
        {"empty", {}, true},
        {"stopped only", {.stopped = true}, true},
        {"disconnected only", {.forgottenBy = ForgottenEntry(true, Hlc(1, 0, "b"), "b")}, true},
        {"a big deletion that was backed up", {.bigDeletion = 40, .bigDeletionBackedUp = true}, true},
        {"a big deletion without a backup error", {.bigDeletion = 40}, true},
        {"merged, uploaded, a version", {.merged = {"a"}, .uploadedState = "s", .version = "v"}, true},
        {"one failure line", {.failures = {"[file] x: boom"}}, false},
        {"one unreadable file", {.unreadable = {"state-b"}}, false},
        {"one pending wait", {.pending = {reportWait()}}, false},
        {"a newer format", {.formatTooNew = true}, false},
        {"an id collision", {.deviceIdCollision = true}, false},
        {"an unsupported value", {.unsupported = "x"}, false},
        {"a failed big-deletion backup", {.bigDeletion = 40, .bigDeletionBackupError = "disk"}, false},
        {"a failed twin backup", {.twinBackupError = "disk"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.report.clean(), c.clean);
    }
}

TEST(SyncReport, TextFormNamesWhatHappened) {
    // The counts and the state name are printed even when nothing happened, with null for a
    // missing state; the later parts appear only when set.
    EXPECT_EQ(SyncReport{}.toString(),
              "SyncReport(uniti: [], scaricati: 0 stati 0 blob, caricati: 0 blob, stato: null, cancellati: 0)");

    // Used for both the first link and the twins. The expected text calls summary.toString() for
    // these parts, so this test fixes where they stand, not how they are worded.
    const JoinSummary summary{.canzoni = 2, .versioni = 3};
    // Designated initializers must follow the order of declaration, which is not the order of the
    // text: failures are set after bigDeletion here but printed well before it, and the version
    // comes before the first link.
    const SyncReport full{
        .merged = {"a.json.gz", "b.json.gz"},
        .downloadedStates = 2,
        .downloadedBlobs = 5,
        .uploadedBlobs = 7,
        .uploadedState = "mine.json.gz",
        .deletedStates = 1,
        .unreadable = {"bad.json.gz"},
        .formatTooNew = true,
        .deviceIdCollision = true,
        .pending = {reportWait(), reportWait()},
        .stopped = true,
        .firstLink = summary,
        .twinsMerged = summary,
        .twinBackupError = "niente spazio",
        .bigDeletion = 30,
        .failures = {"carica blob x: 500", "[file] scarica y: rete"},
        .unsupported = "kind z",
        .forgottenBy = ForgottenEntry(true, Hlc(5, 0, "dev-b"), "dev-b"),
        .forgottenStatesDeleted = 4,
        .version = "2024-01-01-1200~dev~abc~1-0.json.gz",
    };
    // The big deletion has neither the flag nor an error here, so its backup reads "non riuscito:
    // null".
    EXPECT_EQ(full.toString(),
              "SyncReport(uniti: [a.json.gz, b.json.gz], scaricati: 2 stati 5 blob, caricati: 7 blob, stato: "
              "mine.json.gz, cancellati: 1, illeggibili: [bad.json.gz], formatTooNew, deviceIdCollision, in attesa: "
              "2, fermato, guasti: [carica blob x: 500, [file] scarica y: rete], non supportato: kind z, scollegato "
              "da dev-b, stati di scollegati cancellati: 4, versione: 2024-01-01-1200~dev~abc~1-0.json.gz, primo "
              "collegamento: " +
                  summary.toString() + ", doppioni uniti: " + summary.toString() +
                  ", backup dei doppioni non riuscito: niente spazio, cancellazione grossa: 30 canzoni, backup non "
                  "riuscito: null)");

    // With the flag set the part ends in "backup fatto"; the next check has an error instead, and
    // that text takes the place of null.
    EXPECT_EQ((SyncReport{.bigDeletion = 12, .bigDeletionBackedUp = true}).toString(),
              "SyncReport(uniti: [], scaricati: 0 stati 0 blob, caricati: 0 blob, stato: null, cancellati: 0, "
              "cancellazione grossa: 12 canzoni, backup fatto)");
    EXPECT_EQ((SyncReport{.bigDeletion = 12, .bigDeletionBackupError = "disco pieno"}).toString(),
              "SyncReport(uniti: [], scaricati: 0 stati 0 blob, caricati: 0 blob, stato: null, cancellati: 0, "
              "cancellazione grossa: 12 canzoni, backup non riuscito: disco pieno)");
}

// The phases compare by their order in the enum, so a phase added or moved there must keep the
// order of a run.
TEST(SyncProgress, PhasesInRunOrder) {
    EXPECT_LT(SyncProgressPhase::checking, SyncProgressPhase::downloading);
    EXPECT_LT(SyncProgressPhase::downloading, SyncProgressPhase::uploading);
    EXPECT_LT(SyncProgressPhase::uploading, SyncProgressPhase::finishing);
    EXPECT_EQ((SyncProgress{SyncProgressPhase::downloading, 2, 5}).toString(), "SyncProgress(downloading, 2/5)");
    // A default progress is the first phase at 0 of 0, so a run that has not counted anything yet
    // needs no special value.
    EXPECT_EQ(SyncProgress{}, (SyncProgress{SyncProgressPhase::checking, 0, 0}));
}

}  // namespace
}  // namespace bramet
