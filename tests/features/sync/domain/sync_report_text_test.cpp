// The Italian texts that explain sync: counts, origins, first-link and twin
// summaries, the lines of a run's report, the automation line, the whole
// diagnostic report and the titles of awaited files, as golden texts.

#include "features/sync/domain/sync_report_text.hpp"

#include <gtest/gtest.h>

#include "features/sync/domain/sync_time_text.hpp"
#include "zone_for_test.hpp"

namespace bramet {
namespace {

using std::chrono::seconds;

// Only a count of exactly 1 takes the singular; zero takes the plural, as Italian does.
TEST(SyncReportText, CountsAndIntervals) {
    EXPECT_EQ(syncCountText(1, "canzone", "canzoni"), "1 canzone");
    EXPECT_EQ(syncCountText(2, "canzone", "canzoni"), "2 canzoni");
    EXPECT_EQ(syncCountText(0, "canzone", "canzoni"), "0 canzoni");
    struct Case {
        std::chrono::milliseconds interval;
        const char* text;
    };
    // Below 60 s the text is in seconds, from there on in whole minutes rounded down: 119 s is 1
    // min, not 2.
    for (const Case& c : {Case{seconds(30), "30 s"}, Case{seconds(59), "59 s"}, Case{seconds(60), "1 min"},
                          Case{seconds(119), "1 min"}, Case{seconds(300), "5 min"}}) {
        EXPECT_EQ(describeSyncInterval(c.interval), c.text);
    }
}

TEST(SyncReportText, TimeInLocalDigits) {
    ZoneForTest zone;
    // The 40 seconds are there to show that they are dropped and not rounded up to 09:08.
    const DateTime at = localDateTimeOf({.year = 2025, .month = 3, .day = 5, .hour = 9, .minute = 7, .second = 40});
    EXPECT_EQ(formatSyncTime(at), "05/03/2025 09:07");
    // The same instant handed over in UTC must give the same local digits, so callers need not
    // convert before formatting.
    EXPECT_EQ(formatSyncTime(at.toUtc()), "05/03/2025 09:07");
}

TEST(SyncReportText, Origins) {
    using R = SyncAutoReason;
    // No reason at all means the user started the run. A pull in the library does carry a
    // SyncAutoReason but is still worded as manual, so having a reason is not the same as being
    // automatic.
    const std::vector<std::pair<std::optional<R>, std::string>> cases = {
        {std::nullopt, "manuale"},
        {R::libraryPull, "manuale dalla libreria"},
        {R::opening, "automatico: apertura"},
        {R::foreground, "automatico: ritorno in primo piano"},
        {R::localChange, "automatico: modifica locale"},
        {R::news, "automatico: novità da Drive"},
        {R::pendingFiles, "automatico: file attesi"},
        {R::leaving, "automatico: uscita dall'app"},
    };
    for (const auto& [reason, text] : cases) EXPECT_EQ(describeSyncOrigin(reason), text);
}

// One summary is worded in two ways. The first link says that songs are already present, while the
// twin text opens with a participle that agrees with what was merged: "Unito 1 brano doppio",
// "Uniti 2 brani doppi", "Unite 2 versioni doppie".
TEST(SyncReportText, FirstLinkAndTwinSummaries) {
    struct Case {
        const char* name;
        JoinSummary summary;
        std::string join;
        std::string twin;
    };
    // The parts come in a fixed order: songs or versions, then collections, tags and setlists.
    // Versions are named only when no song is counted, so 2 songs with 5 versions mention just the
    // songs. With neither songs nor versions the twin text drops its participle and is only "2
    // raccolte", while an empty summary gives the general "Uniti doppioni".
    const std::vector<Case> cases = {
        {"nothing", {}, "Primo collegamento: niente da abbinare", "Uniti doppioni"},
        {"3 songs and 1 tag",
         {.canzoni = 3, .etichette = 1},
         "Primo collegamento: 3 canzoni già presenti, 1 etichetta",
         "Uniti 3 brani doppi, 1 etichetta"},
        {"only 2 versions", {.versioni = 2}, "Primo collegamento: 2 versioni", "Unite 2 versioni doppie"},
        {"1 song and 2 setlists",
         {.canzoni = 1, .scalette = 2},
         "Primo collegamento: 1 canzone già presente, 2 scalette",
         "Unito 1 brano doppio, 2 scalette"},
        {"4 versions only", {.versioni = 4}, "Primo collegamento: 4 versioni", "Unite 4 versioni doppie"},
        {"1 version", {.versioni = 1}, "Primo collegamento: 1 versione", "Unite 1 versione doppia"},
        {"songs hide versions; every part in order",
         {.canzoni = 2, .versioni = 5, .etichette = 2, .raccolte = 1, .scalette = 1},
         "Primo collegamento: 2 canzoni già presenti, 1 raccolta, 2 etichette, 1 scaletta",
         "Uniti 2 brani doppi, 1 raccolta, 2 etichette, 1 scaletta"},
        {"no songs or versions", {.raccolte = 2}, "Primo collegamento: 2 raccolte", "2 raccolte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeJoinSummary(c.summary), c.join);
        EXPECT_EQ(describeTwinMergeSummary(c.summary), c.twin);
    }
}

// The report lines give only the number of waits and never the key or the row, so one fixed wait
// is enough here.
PendingWait textWait() { return PendingWait("score", "v1", "content", "k1", "2024-01-01T00:00:00.000Z"); }

TEST(SyncReportText, ReportLines) {
    // The first three lines are there for every run, zeros included; a clean run adds only the
    // closing all-clear.
    const std::vector<std::string> clean = {"Dispositivi uniti: 0", "File scaricati: 0 di stato, 0 di contenuto",
                                            "File caricati: 0 di contenuto, stato invariato", "Tutto allineato."};
    EXPECT_EQ(describeSyncReport(SyncReport{}), clean);

    // A single failure is enough to replace the closing "Tutto allineato." with its own line.
    SyncReport oneFailure{.failures = {"state/b: 500"}};
    EXPECT_EQ(describeSyncReport(oneFailure),
              (std::vector<std::string>{"Dispositivi uniti: 0", "File scaricati: 0 di stato, 0 di contenuto",
                                        "File caricati: 0 di contenuto, stato invariato",
                                        "Errore dello storage: state/b: 500"}));

    // Sets many parts at once to pin the order of their lines, which is not the order of the
    // assignments below: the removed old states, for one, come after both backup lines.
    SyncReport full;
    full.merged = {"b", "c"};
    full.downloadedStates = 3;
    full.downloadedBlobs = 4;
    full.uploadedBlobs = 5;
    full.uploadedState = "state-a";
    full.firstLink = JoinSummary{.canzoni = 1};
    // With versions only, the twin line takes the feminine plural, "Unite 2 versioni doppie"; the
    // same wording is pinned by the summary test above.
    full.twinsMerged = JoinSummary{.versioni = 2};
    full.twinBackupError = "disco pieno";
    // One song checks the singular inside the backup line; the 40 songs further down check the
    // plural.
    full.bigDeletion = 1;
    full.bigDeletionBackupError = "disco pieno";
    full.deletedStates = 2;
    full.pending = {textWait()};
    full.formatTooNew = true;
    full.deviceIdCollision = true;
    // Each unreadable file gets a line of its own, and so does each failure below, whereas the
    // waits are folded into one line with their count.
    full.unreadable = {"state-x", "state-y"};
    full.unsupported = "score.contentType = midi";
    full.failures = {"[file] blobs/k1: 404", "state: 500"};
    // Compared as a whole list, so an extra line fails too. Above all, "Tutto allineato." must not
    // close a run that had problems.
    EXPECT_EQ(describeSyncReport(full),
              (std::vector<std::string>{
                  "Dispositivi uniti: 2",
                  "File scaricati: 3 di stato, 4 di contenuto",
                  "File caricati: 5 di contenuto, stato aggiornato",
                  "Primo collegamento: 1 canzone già presente",
                  "Unite 2 versioni doppie",
                  "Backup prima di unire i brani doppi: non riuscito (disco pieno). L'unione dei doppioni non c'è "
                  "stata, si riprova al giro dopo.",
                  "Backup prima di cancellare 1 canzone: non riuscito (disco pieno). L'unione non c'è stata, si "
                  "riprova al giro dopo.",
                  "Vecchi stati di questo dispositivo tolti: 2",
                  "In attesa di un file: 1. Ciò che lo nomina resta com'era, il resto è allineato; si riprova a ogni "
                  "giro. L'elenco è più sotto, con «Lascia perdere».",
                  "Formato troppo nuovo: un altro dispositivo ha un'app più recente. Qui non si scrive niente finché "
                  "Bramet non viene aggiornato.",
                  "Identificativo doppio: un altro dispositivo usa lo stesso identificativo di questo. Non si carica "
                  "niente.",
                  "File illeggibile: state-x",
                  "File illeggibile: state-y",
                  "Valore non supportato da questa versione: score.contentType = midi",
                  "Errore dello storage: [file] blobs/k1: 404",
                  "Errore dello storage: state: 500",
              }));

    SyncReport backedUp{.bigDeletion = 40, .bigDeletionBackedUp = true};
    // Index 3 is the first line after the three fixed count lines. A backup that succeeded is told
    // to the user but leaves the run clean, so the all-clear still ends the list.
    EXPECT_EQ(describeSyncReport(backedUp)[3], "Backup prima di cancellare 40 canzoni: fatto");
    EXPECT_EQ(describeSyncReport(backedUp).back(), "Tutto allineato.");
}

TEST(SyncReportText, AutomationLine) {
    struct Case {
        const char* name;
        std::optional<SyncAutoStatus> status;
        std::optional<std::string> line;
    };
    // When several conditions hold, one line wins: a hold comes before a stop, a stop before a
    // backoff, and "attivo" is left when none applies. So permission with a 30 s backoff reads as
    // stopped, and the same stop under a hold shows only the hold. No status means automation is
    // off and gives no line at all, rather than an empty one.
    const std::vector<Case> cases = {
        {"off", std::nullopt, std::nullopt},
        {"active", SyncAutoStatus{}, "Automatico: attivo"},
        {"held while backing off and stopped: only the hold",
         SyncAutoStatus{.stopped = SyncStopCause::permission, .held = "editor aperto", .backoff = seconds(60)},
         "Automatico: sospeso (editor aperto)"},
        {"held while backing off", SyncAutoStatus{.held = "editor aperto", .backoff = seconds(60)},
         "Automatico: sospeso (editor aperto)"},
        {"backoff of 120 s", SyncAutoStatus{.backoff = seconds(120)},
         "Automatico: in pausa per errori, prossimo controllo fra 2 min"},
        {"backoff of 30 s", SyncAutoStatus{.backoff = seconds(30)},
         "Automatico: in pausa per errori, prossimo controllo fra 30 s"},
        {"permission", SyncAutoStatus{.stopped = SyncStopCause::permission, .backoff = seconds(30)},
         "Automatico: fermo (permesso mancante)"},
        {"format", SyncAutoStatus{.stopped = SyncStopCause::formatTooNew}, "Automatico: fermo (formato troppo nuovo)"},
        {"collision", SyncAutoStatus{.stopped = SyncStopCause::deviceIdCollision},
         "Automatico: fermo (identificativo doppio)"},
        {"unsupported", SyncAutoStatus{.stopped = SyncStopCause::unsupported},
         "Automatico: fermo (valore non supportato)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeSyncAuto(c.status), c.line);
    }
}

// Pins the whole text, since it is meant to be pasted elsewhere as it is. The lines of the run are
// the same as those describeSyncReport gives, set between the facts about the device and the
// lists.
TEST(SyncReportText, DiagnosticReportWithARun) {
    ZoneForTest zone;
    SyncClipboardReportInput input;
    input.deviceName = "Portatile";
    input.deviceId = "dev-a";
    input.enabled = true;
    input.hasPermission = true;
    // The last error has its own line above the run and does not touch the run's outcome: the
    // report below it still ends in "Tutto allineato."
    input.lastError = "rete giù";
    input.lastReport = SyncReport{.merged = {"b"}, .uploadedState = "state-a"};
    // The time is needed along with the report, or the run is not shown; the reason becomes the
    // "Avviato da" line.
    input.lastRunAt = localDateTimeOf({.year = 2025, .month = 3, .day = 5, .hour = 9, .minute = 7});
    input.lastReason = SyncAutoReason::news;
    input.autoStatus = SyncAutoStatus{};
    // Lines for waits and events arrive already worded. The report only indents them by two spaces
    // under their headings and keeps their order, so the caller must put the newest event first.
    input.pendingLines = {"2 (titoli omessi)"};
    input.eventLines = {"09:07:00 rete tornata", "09:06:00 rete persa"};
    input.stateFiles = std::vector<std::string>{"state-a-1.json.gz", "state-b-4.json.gz"};
    EXPECT_EQ(buildSyncClipboardReport(input),
              "Bramet, sync in prova\n"
              "Dispositivo: Portatile (dev-a)\n"
              "Sync acceso: sì\n"
              "Permesso su Drive: presente\n"
              "Ultimo errore: rete giù\n"
              "Ultimo giro: 05/03/2025 09:07\n"
              "Avviato da: automatico: novità da Drive\n"
              "Dispositivi uniti: 1\n"
              "File scaricati: 0 di stato, 0 di contenuto\n"
              "File caricati: 0 di contenuto, stato aggiornato\n"
              "Tutto allineato.\n"
              "Automatico: attivo\n"
              "In attesa di un file:\n"
              "  2 (titoli omessi)\n"
              "Ultimi giri (dal più recente):\n"
              "  09:07:00 rete tornata\n"
              "  09:06:00 rete persa\n"
              "File di stato visti:\n"
              "  state-a-1.json.gz\n"
              "  state-b-4.json.gz");
}

TEST(SyncReportText, DiagnosticReportWithoutARun) {
    // Left at its defaults to show what each gap looks like: question marks for the name and id, a
    // permission that is "non verificato", and no lines for the last error or the automation.
    SyncClipboardReportInput input;
    // Shared by the three checks below, which differ only in the last line: what is known about
    // the state files.
    const std::string head =
        "Bramet, sync in prova\n"
        "Dispositivo: ? (?)\n"
        "Sync acceso: no\n"
        "Permesso su Drive: non verificato\n"
        "Nessun giro fatto in questa sessione.\n"
        "In attesa di un file:\n"
        "  niente\n"
        "Ultimi giri (dal più recente):\n"
        "  niente\n"
        "File di stato visti:\n";
    // The default is a list that was read and is empty, so the text says there are no files. That
    // is not the same as having no list.
    EXPECT_EQ(buildSyncClipboardReport(input), head + "  nessuno");

    // Without a list the text must not claim that there are no files. It says the list is
    // unavailable, with "sconosciuto" as the reason until listingError gives one.
    input.stateFiles = std::nullopt;
    EXPECT_EQ(buildSyncClipboardReport(input), head + "  elenco non disponibile: sconosciuto");
    input.listingError = "403 vietato";
    EXPECT_EQ(buildSyncClipboardReport(input), head + "  elenco non disponibile: 403 vietato");

    // A report without its time, or a time without a report, is no run.
    input.hasPermission = false;
    // lastRunAt is still unset, so this report is passed over and the text keeps saying that no
    // run was made. The permission is now a definite no, "mancante", unlike the unset value above.
    input.lastReport = SyncReport{};
    const auto text = buildSyncClipboardReport(input);
    EXPECT_NE(text.find("Permesso su Drive: mancante\nNessun giro fatto in questa sessione.\n"), std::string::npos);
}

// All registers share the same time and counter and differ only in value and node, so the node is
// what tells which device wrote a field.
Reg pendingReg(const std::string& value, const std::string& node) { return Reg(JsonValue(value), Hlc(1000, 0, node)); }

TEST(SyncReportText, PendingTitlesAndTheirDevices) {
    // The cover and the title were written by different devices. Waiting for the cover must name
    // dev-c, so the device has to come from the awaited field and not from the row's other fields.
    const SyncRowPtr song = std::make_shared<SyncRow>(
        std::vector<SyncRow::Field>{{"cover", pendingReg("c9", "dev-c")}, {"title", pendingReg("Sera", "dev-a")}});
    // Two heads share the key k2, from dev-b and then dev-c. The wait on k2 expects dev-c, whose
    // head is the later one both in the list and by its stamp; k1 has a single head, from dev-a.
    const SyncRowPtr version = std::make_shared<SyncRow>(
        std::vector<SyncRow::Field>{{"song", pendingReg("s1", "dev-a")}, {"versionLabel", pendingReg("B", "dev-a")}},
        std::vector<ContentHead>{ContentHead("r1", "k1", {}, Hlc(1, 0, "dev-a")),
                                 ContentHead("r2", "k2", {}, Hlc(2, 0, "dev-b")),
                                 ContentHead("r3", "k2", {}, Hlc(3, 0, "dev-c"))});
    // A label of blanks counts as no label, and the song it points to is not in the state, so both
    // halves of the text fall back. It has no content heads either, hence no device for its key.
    const SyncRowPtr blankVersion = std::make_shared<SyncRow>(std::vector<SyncRow::Field>{
        {"song", pendingReg("gone", "dev-a")}, {"versionLabel", pendingReg("  ", "dev-a")}});
    const SyncRowPtr setlist = std::make_shared<SyncRow>(
        std::vector<SyncRow::Field>{{"cover", pendingReg("c8", "dev-b")}, {"name", pendingReg("Sabato", "dev-b")}});
    // Has a cover but no name, so the label falls back to "senza nome" while the device is still
    // found from the cover.
    const SyncRowPtr unnamedSetlist =
        std::make_shared<SyncRow>(std::vector<SyncRow::Field>{{"cover", pendingReg("c7", "dev-b")}});
    const SyncState state({{RowId("song", "s1"), song},
                           {RowId("score", "v1"), version},
                           {RowId("score", "v2"), blankVersion},
                           {RowId("setlist", "l1"), setlist},
                           {RowId("setlist", "l2"), unnamedSetlist}});
    // dev-a is left out on purpose: a wait on its file still reports the node, with no device name
    // beside it.
    const std::map<std::string, std::string> names = {{"dev-b", "Tablet"}, {"dev-c", "Telefono"}};

    struct Case {
        const char* name;
        PendingWait wait;
        std::string label;
        std::optional<std::string> node;
        std::optional<std::string> deviceName;
    };
    const std::string since = "2024-01-01T00:00:00.000Z";
    // Labels are put together by following references: version v1 gives its label "B", and its
    // song field leads to s1 for the title "Sera". Songs without a title read "senza titolo",
    // setlists "senza nome". Rows missing from the state still get a label, so no wait is dropped
    // from the list. The node is empty when no head carries the key, as with k9.
    const std::vector<Case> cases = {
        {"a new version: the last head with the key names the device",
         PendingWait("score", "v1", "content", "k2", since, {.isNew = true}), "Versione «B» di «Sera» (nuova)", "dev-c",
         "Telefono"},
        {"a device without a name", PendingWait("score", "v1", "content", "k1", since), "Versione «B» di «Sera»",
         "dev-a", std::nullopt},
        {"no head with the key", PendingWait("score", "v1", "content", "k9", since), "Versione «B» di «Sera»",
         std::nullopt, std::nullopt},
        {"a blank label and a song that is gone", PendingWait("score", "v2", "content", "k1", since),
         "Versione di «senza titolo»", std::nullopt, std::nullopt},
        {"a version row that is missing", PendingWait("score", "v9", "content", "k1", since),
         "Versione di «senza titolo»", std::nullopt, std::nullopt},
        {"a setlist cover", PendingWait("setlist", "l1", "cover", "c8", since), "Copertina della scaletta «Sabato»",
         "dev-b", "Tablet"},
        {"a setlist without a name", PendingWait("setlist", "l2", "cover", "c7", since),
         "Copertina della scaletta «senza nome»", "dev-b", "Tablet"},
        {"a song cover", PendingWait("song", "s1", "cover", "c9", since), "Copertina di «Sera»", "dev-c", "Telefono"},
        {"a cover of a song that is missing", PendingWait("song", "s9", "cover", "c9", since),
         "Copertina di «senza titolo»", std::nullopt, std::nullopt},
    };
    std::vector<PendingWait> waits;
    for (const auto& c : cases) waits.push_back(c.wait);
    // All the waits go in with one call, so the test also covers that the results come back one
    // for each wait and in the same order.
    const auto items = describePending(waits, state, names);
    // Must stop the test on a mismatch, because the loop below indexes items by the number of
    // cases and would read past the end of a shorter result.
    ASSERT_EQ(items.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The wait itself is handed back with its texts, so whoever shows the item can still tell
        // which row, field and key it stands for.
        EXPECT_EQ(items[i].wait, cases[i].wait);
        EXPECT_EQ(items[i].label, cases[i].label);
        EXPECT_EQ(items[i].node, cases[i].node);
        EXPECT_EQ(items[i].deviceName, cases[i].deviceName);
    }
}

}  // namespace
}  // namespace bramet
