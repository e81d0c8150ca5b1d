// Restore points and restores in words, in the three languages, under a
// fixed clock in a zone with daylight-saving changes: titles and "when"
// texts by calendar day, subtitles with their counts, step and problem texts.

#include "features/sync/domain/sync_version_texts.hpp"

#include <gtest/gtest.h>

#include "features/sync/domain/sync_time_text.hpp"
#include "zone_for_test.hpp"

namespace bramet {
namespace {

// Checks the wording of restore points and restores in English, Spanish and Italian against tables
// of expected texts. The tests about dates, times and subtitles first put the process in the test
// zone, then build local times and restore points, since both are read in whatever zone is set at
// that moment. A restore point is made by parsing a file name, so the parser is exercised along
// with the wording. The step and problem tests take enum values alone and need neither a zone nor
// a time.
DateTime localAt(int y, int mo, int d, int h, int mi) { return localDateTimeOf(CivilFields{y, mo, d, h, mi, 0}); }

// "2026-03-08-0715" and counts to a parsed restore point.
SyncVersion versionAt(const std::string& stamp, int songs = 3, int setlists = 1, bool beforeRestore = false) {
    // The parts are joined by "~": the stamp, a device, a fixed hex text, the two counts and, for
    // a point saved before a restore, a closing "r". For the stamp "2026-03-05-0907" with 3 songs,
    // 2 setlists and the flag set, the name is "2026-03-05-0907~dev~0123456789ab~3-2~r.json.gz".
    const std::string name = stamp + "~dev~0123456789ab~" + std::to_string(songs) + "-" + std::to_string(setlists) +
                             (beforeRestore ? "~r" : "") + ".json.gz";
    auto version = SyncVersion::tryParse(name);
    EXPECT_TRUE(version.has_value()) << name;
    return *version;
}

// One expected text per language. The tables fill it by position, so the order English, Spanish,
// Italian must hold in every row.
struct TriExpected {
    const char* en;
    const char* es;
    const char* it;
};

TEST(SyncVersionTexts, TitlesAndWhenTextsCountCalendarDays) {
    // Must stand before the first localAt: the same fields give another instant in another zone.
    // It lives until the end of the test, and its destructor then restores the former TZ.
    const ZoneForTest zone;  // 2026: forward on 29 March at 02:00, back on 25 October at 03:00
    // Late on the day the clocks went forward.
    const DateTime springEvening = localAt(2026, 3, 29, 23, 50);
    // Late on the day the clocks went back: that day lasted 25 hours.
    const DateTime autumnEvening = localAt(2026, 10, 25, 23, 50);
    // Early on the first day of a year, so that "yesterday" falls in the year before: 31 December
    // 2025 still reads "Yesterday" with no year, while 30 December gets its date with the year.
    const DateTime newYearMorning = localAt(2026, 1, 1, 8, 0);
    // The stamp is local wall time, and now is the moment from which the days are counted. The
    // field what only labels a failure.
    struct Case {
        const char* what;
        const char* stamp;
        DateTime now;
        TriExpected title;
        TriExpected when;
    };
    // Several rows would fail if days were counted as elapsed hours divided by 24. From 28 March
    // 23:30 to 29 March 23:50 only 23 hours 20 minutes pass, yet it is yesterday; from 25 October
    // 0:05 to 23:50 it is 24 hours 45 minutes, yet it is today. Counting UTC dates fails too: 28
    // March 0:30 here is 23:30 UTC on the 27th. A stamp one day ahead of now reads as today, not
    // as a date.
    const Case cases[] = {
        {"this morning",
         "2026-03-29-0905",
         springEvening,
         {"Today at 9:05", "Hoy a las 9:05", "Oggi alle 9:05"},
         {"to today at 9:05", "a hoy a las 9:05", "a oggi alle 9:05"}},
        {"yesterday evening, 23 hours ago across the short night",
         "2026-03-28-2330",
         springEvening,
         {"Yesterday at 23:30", "Ayer a las 23:30", "Ieri alle 23:30"},
         {"to yesterday at 23:30", "a ayer a las 23:30", "a ieri alle 23:30"}},
        {"yesterday just after midnight, the day before in UTC",
         "2026-03-28-0030",
         springEvening,
         {"Yesterday at 0:30", "Ayer a las 0:30", "Ieri alle 0:30"},
         {"to yesterday at 0:30", "a ayer a las 0:30", "a ieri alle 0:30"}},
        {"two days ago",
         "2026-03-27-1400",
         springEvening,
         {"March 27 at 14:00", "27 de marzo a las 14:00", "27 marzo alle 14:00"},
         {"to March 27", "al 27 de marzo", "al 27 marzo"}},
        {"the 8th",
         "2026-03-08-0715",
         springEvening,
         {"March 8 at 7:15", "8 de marzo a las 7:15", "8 marzo alle 7:15"},
         {"to March 8", "al 8 de marzo", "all'8 marzo"}},
        {"the 11th",
         "2026-03-11-1000",
         springEvening,
         {"March 11 at 10:00", "11 de marzo a las 10:00", "11 marzo alle 10:00"},
         {"to March 11", "al 11 de marzo", "all'11 marzo"}},
        {"the 18th",
         "2026-03-18-1000",
         springEvening,
         {"March 18 at 10:00", "18 de marzo a las 10:00", "18 marzo alle 10:00"},
         {"to March 18", "al 18 de marzo", "all'18 marzo"}},
        {"the 1st",
         "2026-03-01-1000",
         springEvening,
         {"March 1 at 10:00", "1 de marzo a las 10:00", "1 marzo alle 10:00"},
         {"to March 1", "al 1 de marzo", "al 1 marzo"}},
        {"another year",
         "2025-12-18-0705",
         springEvening,
         {"December 18, 2025 at 7:05", "18 de diciembre de 2025 a las 7:05", "18 dicembre 2025 alle 7:05"},
         {"to December 18, 2025", "al 18 de diciembre de 2025", "all'18 dicembre 2025"}},
        {"yesterday, the last evening of the year before",
         "2025-12-31-2330",
         newYearMorning,
         {"Yesterday at 23:30", "Ayer a las 23:30", "Ieri alle 23:30"},
         {"to yesterday at 23:30", "a ayer a las 23:30", "a ieri alle 23:30"}},
        {"two days ago, in the year before",
         "2025-12-30-2330",
         newYearMorning,
         {"December 30, 2025 at 23:30", "30 de diciembre de 2025 a las 23:30", "30 dicembre 2025 alle 23:30"},
         {"to December 30, 2025", "al 30 de diciembre de 2025", "al 30 dicembre 2025"}},
        {"a later time than now, as a skewed clock gives",
         "2026-03-30-0800",
         springEvening,
         {"Today at 8:00", "Hoy a las 8:00", "Oggi alle 8:00"},
         {"to today at 8:00", "a hoy a las 8:00", "a oggi alle 8:00"}},
        {"this morning, 24 hours and more ago across the long night",
         "2026-10-25-0005",
         autumnEvening,
         {"Today at 0:05", "Hoy a las 0:05", "Oggi alle 0:05"},
         {"to today at 0:05", "a hoy a las 0:05", "a oggi alle 0:05"}},
        {"the repeated hour of the long night",
         "2026-10-25-0230",
         autumnEvening,
         {"Today at 2:30", "Hoy a las 2:30", "Oggi alle 2:30"},
         {"to today at 2:30", "a hoy a las 2:30", "a oggi alle 2:30"}},
        {"yesterday evening before the long night",
         "2026-10-24-2355",
         autumnEvening,
         {"Yesterday at 23:55", "Ayer a las 23:55", "Ieri alle 23:55"},
         {"to yesterday at 23:55", "a ayer a las 23:55", "a ieri alle 23:55"}},
    };
    for (const Case& c : cases) {
        // Adds the row's label to each failure below, as the six texts alone would not tell which
        // day was being tested.
        SCOPED_TRACE(c.what);
        const SyncVersion version = versionAt(c.stamp);
        EXPECT_EQ(formatVersionTitle("en", version, c.now), c.title.en);
        EXPECT_EQ(formatVersionTitle("es", version, c.now), c.title.es);
        EXPECT_EQ(formatVersionTitle("it", version, c.now), c.title.it);
        // The "when" text keeps the clock time only for today and yesterday. From two days back it
        // has the date alone: the title "March 27 at 14:00" goes with "to March 27".
        EXPECT_EQ(formatRestoreWhen("en", version, c.now), c.when.en);
        EXPECT_EQ(formatRestoreWhen("es", version, c.now), c.when.es);
        EXPECT_EQ(formatRestoreWhen("it", version, c.now), c.when.it);
        // The same instant handed over as a UTC value reads the same.
        EXPECT_EQ(formatVersionTitle("en", version, c.now.toUtc()), c.title.en);
    }
}

TEST(SyncVersionTexts, AnyOtherLanguageReadsEnglishDatesToo) {
    const ZoneForTest zone;
    const DateTime now = localAt(2026, 3, 29, 12, 0);
    // 21 days before now, so it takes the branch that writes a date; the stamp of 29 March used
    // further down takes the branch for today. The fallback to English is thus checked in both.
    const SyncVersion eighth = versionAt("2026-03-08-0715");
    // None of these is one of the codes "en", "es" and "it" used by the other tests. Each must
    // give the full English wording, with English month order, and not an empty text or a mix of
    // languages.
    for (const char* language : {"fr", "de", "", "EN"}) {
        SCOPED_TRACE(language);
        EXPECT_EQ(formatVersionTitle(language, eighth, now), "March 8 at 7:15");
        EXPECT_EQ(formatRestoreWhen(language, eighth, now), "to March 8");
        EXPECT_EQ(formatVersionTitle(language, versionAt("2026-03-29-0905"), now), "Today at 9:05");
        // Zero songs and one setlist reach the "No" wording and the singular in one go.
        EXPECT_EQ(formatVersionSubtitle(language, versionAt("2026-03-29-0905", 0, 1)), "No songs · 1 setlist");
        EXPECT_EQ(restoreStepText(language, SyncRestoreStep::writing), "Writing the library…");
    }
}

// The time text takes no language: the same digits go into the titles of all three.
TEST(SyncVersionTexts, TimeHasAnUnpaddedHourAndATwoDigitMinute) {
    const ZoneForTest zone;
    struct Case {
        DateTime time;
        const char* text;
    };
    // 9:05 shows both rules at once, a bare hour and a padded minute. Midnight must keep its
    // single zero, and 14:30 and 23:59 show that the clock runs over 24 hours. The local rows are
    // converted while this table is built, so the zone has to be in place by then.
    const Case cases[] = {
        {localAt(2026, 3, 5, 9, 5), "9:05"},
        {localAt(2026, 3, 5, 14, 30), "14:30"},
        {localAt(2026, 3, 5, 0, 0), "0:00"},
        {localAt(2026, 7, 5, 23, 59), "23:59"},
        // A UTC value is shown in local time: 08:05 UTC is 10:05 in summer here.
        {DateTime::utc(std::chrono::sys_days(std::chrono::year(2026) / 7 / 5) + std::chrono::hours(8) +
                       std::chrono::minutes(5)),
         "10:05"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatVersionTime(c.time), c.text);
}

TEST(SyncVersionTexts, SubtitlesCountSongsAndSetlists) {
    const ZoneForTest zone;
    struct Case {
        int songs;
        int setlists;
        bool beforeRestore;
        TriExpected text;
    };
    // Each count picks its own form, apart from the other: a word for 0, the singular for 1 and
    // the plural from 2 on. The 21 shows that the whole number decides and not its last digit. The
    // mark of a point saved before a restore comes first, ahead of both counts.
    const Case cases[] = {
        {0, 1, false, {"No songs · 1 setlist", "Ninguna canción · 1 setlist", "Nessun brano · 1 scaletta"}},
        {1, 0, false, {"1 song · No setlists", "1 canción · Ninguna setlist", "1 brano · Nessuna scaletta"}},
        {0,
         0,
         false,
         {"No songs · No setlists", "Ninguna canción · Ninguna setlist", "Nessun brano · Nessuna scaletta"}},
        {3,
         2,
         true,
         {"Before going back · 3 songs · 2 setlists", "Antes de volver atrás · 3 canciones · 2 setlists",
          "Prima di tornare indietro · 3 brani · 2 scalette"}},
        // Plain digits, never grouped.
        {12000, 21, false, {"12000 songs · 21 setlists", "12000 canciones · 21 setlists", "12000 brani · 21 scalette"}},
    };
    for (const Case& c : cases) {
        // The stamp is the same for all rows because the subtitle shows no date or time; only the
        // counts and the flag vary.
        const SyncVersion version = versionAt("2026-03-05-0907", c.songs, c.setlists, c.beforeRestore);
        EXPECT_EQ(formatVersionSubtitle("en", version), c.text.en);
        EXPECT_EQ(formatVersionSubtitle("es", version), c.text.es);
        EXPECT_EQ(formatVersionSubtitle("it", version), c.text.it);
    }
}

// A step added to the enum is not picked up by itself: it needs a row in this table, with its name
// and its three texts.
TEST(SyncVersionTexts, StepTexts) {
    struct Case {
        SyncRestoreStep step;
        const char* name;
        TriExpected text;
    };
    const Case cases[] = {
        {SyncRestoreStep::waiting,
         "waiting",
         {"Waiting for the current sync to finish…", "Esperando a que termine la sincronización en curso…",
          "Aspetto che finisca il sync in corso…"}},
        {SyncRestoreStep::syncing,
         "syncing",
         {"Syncing the current library…", "Sincronizando la biblioteca de ahora…", "Allineo la libreria di adesso…"}},
        {SyncRestoreStep::downloading,
         "downloading",
         {"Downloading the version…", "Descargando la versión…", "Scarico la versione…"}},
        {SyncRestoreStep::savingBefore,
         "savingBefore",
         {"Saving the current library…", "Guardando la biblioteca de ahora…", "Salvo la libreria di adesso…"}},
        {SyncRestoreStep::writing,
         "writing",
         {"Writing the library…", "Escribiendo la biblioteca…", "Scrivo la libreria…"}},
        {SyncRestoreStep::publishing,
         "publishing",
         {"Updating your other devices…", "Actualizando tus otros dispositivos…", "Aggiorno gli altri dispositivi…"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is an identifier without a language, equal to the enumerator's spelling, so it
        // is compared once, apart from the three translated texts.
        EXPECT_EQ(syncRestoreStepName(c.step), c.name);
        EXPECT_EQ(restoreStepText("en", c.step), c.text.en);
        EXPECT_EQ(restoreStepText("es", c.step), c.text.es);
        EXPECT_EQ(restoreStepText("it", c.step), c.text.it);
    }
}

TEST(SyncVersionTexts, ProblemTextsSayNothingChanged) {
    // Shared by the three problems at the end of the table, for which the user gets no particular
    // reason. Kept in one place so that their wording can't drift apart.
    const TriExpected couldNot = {"Couldn't go back. Nothing changed.",
                                  "No he podido volver atrás. No ha cambiado nada.",
                                  "Non sono riuscito a tornare indietro. Non è cambiato niente."};
    struct Case {
        SyncRestoreProblem problem;
        const char* name;
        TriExpected text;
    };
    // Every text, in every language, holds the sentence that nothing changed, whatever the cause.
    // A new problem needs its own row here and has to keep that promise in its wording.
    const Case cases[] = {
        {SyncRestoreProblem::network,
         "network",
         {"Can't reach the cloud. Nothing changed: try again when you're online.",
          "No puedo llegar a la nube. No ha cambiado nada: inténtalo cuando haya conexión.",
          "Non riesco a raggiungere il cloud. Non è cambiato niente: riprova quando c'è rete."}},
        {SyncRestoreProblem::permission,
         "permission",
         {"The permission on the cloud was removed. Nothing changed.",
          "Se ha quitado el permiso sobre la nube. No ha cambiado nada.",
          "Il permesso sul cloud è stato tolto. Non è cambiato niente."}},
        {SyncRestoreProblem::unreadable,
         "unreadable",
         {"This version can't be read any more. Nothing changed.",
          "Esta versión ya no se puede leer. No ha cambiado nada.",
          "Questa versione non si legge più. Non è cambiato niente."}},
        {SyncRestoreProblem::missingFiles,
         "missingFiles",
         {"Some files of this version are missing from the cloud. Nothing changed.",
          "Faltan en la nube archivos de esta versión. No ha cambiado nada.",
          "Sul cloud mancano dei file di questa versione. Non è cambiato niente."}},
        {SyncRestoreProblem::formatTooNew,
         "formatTooNew",
         {"This version comes from a newer Bramet: update the app. Nothing changed.",
          "Esta versión es de un Bramet más nuevo: actualiza la app. No ha cambiado nada.",
          "Questa versione è di una Bramet più nuova: aggiorna l'app. Non è cambiato niente."}},
        {SyncRestoreProblem::unsupported, "unsupported", couldNot},
        {SyncRestoreProblem::collision, "collision", couldNot},
        {SyncRestoreProblem::notReady, "notReady", couldNot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the problems that share one text, this is the check that still tells them apart:
        // "unsupported", "collision" and "notReady" read the same to the user but have different
        // names.
        EXPECT_EQ(syncRestoreProblemName(c.problem), c.name);
        EXPECT_EQ(restoreProblemText("en", c.problem), c.text.en);
        EXPECT_EQ(restoreProblemText("es", c.problem), c.text.es);
        EXPECT_EQ(restoreProblemText("it", c.problem), c.text.it);
    }
}

}  // namespace
}  // namespace bramet
