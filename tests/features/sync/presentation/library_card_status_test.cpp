// The card's status, elapsed times, device contacts and step labels: the
// rule order of the status, the boundaries of every unit, calendar days
// across a daylight-saving change, and the three languages.

#include "features/sync/presentation/library_card_status.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "features/sync/domain/sync_time_text.hpp"

namespace bramet {
namespace {

using namespace std::chrono;

// A code other than "es" or "it" gives English, so a mistyped code shows up as a wrong text and
// not as a null pointer.
std::unique_ptr<AppLocalizations> cardMessages(const std::string& code) {
    if (code == "es") return std::make_unique<AppLocalizationsEs>();
    if (code == "it") return std::make_unique<AppLocalizationsIt>();
    return std::make_unique<AppLocalizationsEn>();
}

// Sets TZ for one test and puts the old zone back.
class ZoneGuard {
public:
    // Copies the old value before setenv, because the pointer from getenv may no longer be valid
    // once the variable changes. tzset makes the C library read the new zone.
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) _old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Runs also when an ASSERT leaves the test early, so the zone does not leak into later tests
    // of the same process.
    ~ZoneGuard() {
        if (_old) {
            setenv("TZ", _old->c_str(), 1);
        } else {
            // A variable that was not set is removed again. Setting it to an empty text would not
            // be the same: that means UTC, while no TZ means the system's zone.
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty when TZ was not set, which differs from a TZ set to an empty text.
    std::optional<std::string> _old;
};

// Takes wall-clock fields in the local zone, so a test that needs a certain zone must set it
// before calling this.
DateTime localAt(int y, int mo, int d, int h, int mi) {
    return localDateTimeOf(CivilFields{.year = y, .month = mo, .day = d, .hour = h, .minute = mi});
}

// Noon UTC on 10 June 2026. Being a fixed instant, it keeps the ages below independent of the
// clock of the machine.
const DateTime kNow = DateTime::local(sys_days{year{2026} / 6 / 10} + hours(12));
// Takes microseconds so that hours and minutes convert by themselves and a case can sit one
// microsecond past a limit. A negative span gives a time after kNow.
DateTime ago(microseconds span) { return DateTime::local(kNow.instant() - span); }

// An enabled sync with permission, the state in which neither of the first two rules applies.
// Tests change single fields from here.
SyncUiState onState(std::optional<DateTime> lastOk, std::optional<SyncReport> report = std::nullopt) {
    return SyncUiState{.loaded = true, .enabled = true, .hasPermission = true, .lastReport = report, .lastOkAt = lastOk};
}

// Most states below satisfy several rules at once or sit on a limit, so that swapping two rules or
// changing a comparison turns a case red.
TEST(LibraryCardStatus, TheFirstMatchingRuleDecides) {
    const SyncReport failing{.failures = {"[stato] rete assente"}};
    const SyncReport tooNew{.formatTooNew = true, .failures = {"[stato] rete assente"}};
    // 48 hours of failures would give offline; switching sync off must win over that.
    SyncUiState offWithProblems = onState(ago(hours(48)), failing);
    offWithProblems.enabled = false;
    SyncUiState noPermission = onState(std::nullopt);
    noPermission.hasPermission = false;
    SyncUiState notProbed = onState(std::nullopt, failing);
    // Empty means not probed yet and must not count as refused. This state also fails without any
    // time to count from, so it stays online.
    notProbed.hasPermission = std::nullopt;
    SyncUiState failingSinceLong = onState(std::nullopt, failing);
    // With no good run to count from, failingSince takes its place: 25 hours is over the limit of
    // 24, so the status is offline.
    failingSinceLong.failingSince = ago(hours(25));
    SyncUiState okBeatsFailingSince = onState(ago(hours(2)), failing);
    // Both times are set and disagree: 2 hours since the last good run, 30 since the failures
    // began. The last good run decides, so the status is online.
    okBeatsFailingSince.failingSince = ago(hours(30));

    struct Case {
        const char* name;
        SyncUiState state;
        LibraryCardStatus status;
    };
    // The limit is strict: exactly 24 hours of failures is still online, one microsecond more is
    // offline. Age alone is not enough either, as a good run 200 hours old with no failures stays
    // online.
    const Case cases[] = {
        {"off even with problems", offWithProblems, LibraryCardStatus::off},
        {"no permission without a report", noPermission, LibraryCardStatus::permission},
        {"permission not probed yet", notProbed, LibraryCardStatus::online},
        {"no report", onState(ago(hours(100))), LibraryCardStatus::online},
        {"too new wins over failures", onState(ago(hours(48)), tooNew), LibraryCardStatus::formatTooNew},
        {"failing exactly 24 hours", onState(ago(hours(24)), failing), LibraryCardStatus::online},
        {"failing a microsecond past 24 hours", onState(ago(hours(24) + microseconds(1)), failing),
         LibraryCardStatus::offline},
        {"failing with no reference time", onState(std::nullopt, failing), LibraryCardStatus::online},
        {"failing since over a day, never ok", failingSinceLong, LibraryCardStatus::offline},
        {"the last good run comes first", okBeatsFailingSince, LibraryCardStatus::online},
        {"old good run without failures", onState(ago(hours(200)), SyncReport{}), LibraryCardStatus::online},
    };
    for (const auto& c : cases) EXPECT_EQ(libraryCardStatusOf(c.state, kNow), c.status) << c.name;
}

// Checks the last value of each unit and the first of the next, then the card title that puts the
// age after the state.
TEST(LibraryCardStatus, ElapsedTimesInThreeLanguages) {
    struct Case {
        microseconds elapsed;
        const char* en;
        const char* es;
        const char* it;
    };
    // Units are cut, not rounded: 59 minutes 59 seconds gives 59 min and 119 minutes gives 1 hour.
    // Days here are spans of 24 hours and not calendar days, so "yesterday" runs from 24 hours up
    // to just under 48. A time in the future reads as just now.
    const Case cases[] = {
        {-minutes(5), "just now", "ahora mismo", "adesso"},
        {seconds(59), "just now", "ahora mismo", "adesso"},
        {minutes(1), "1 min ago", "hace 1 min", "1 min fa"},
        {minutes(59) + seconds(59), "59 min ago", "hace 59 min", "59 min fa"},
        {minutes(60), "1 hour ago", "hace 1 hora", "1 ora fa"},
        {minutes(119), "1 hour ago", "hace 1 hora", "1 ora fa"},
        {hours(2), "2 hours ago", "hace 2 horas", "2 ore fa"},
        {hours(23) + minutes(59), "23 hours ago", "hace 23 horas", "23 ore fa"},
        {hours(24), "yesterday", "ayer", "ieri"},
        {hours(47) + minutes(59), "yesterday", "ayer", "ieri"},
        {hours(48), "2 days ago", "hace 2 días", "2 giorni fa"},
    };
    for (const auto& c : cases) {
        const DateTime at = ago(c.elapsed);
        EXPECT_EQ(formatSyncAgo(*cardMessages("en"), at, kNow), c.en);
        EXPECT_EQ(formatSyncAgo(*cardMessages("es"), at, kNow), c.es);
        EXPECT_EQ(formatSyncAgo(*cardMessages("it"), at, kNow), c.it);
    }
    // With no good run the title is the state alone, without the separating dot.
    EXPECT_EQ(libraryOnlineTitle(*cardMessages("en"), onState(std::nullopt), kNow), "Synced");
    EXPECT_EQ(libraryOnlineTitle(*cardMessages("it"), onState(ago(minutes(5))), kNow), "Sincronizzata · 5 min fa");
    EXPECT_EQ(libraryOnlineTitle(*cardMessages("es"), onState(ago(hours(30))), kNow), "Sincronizada · ayer");
}

// Unlike the elapsed times above, contacts count midnights passed in the local zone and show the
// clock time.
TEST(LibraryCardStatus, DeviceContactsCountCalendarDaysInTheLocalZone) {
    // Has to stand before the table, whose times are built with localAt and must be read as Rome
    // time.
    ZoneGuard zone("Europe/Rome");
    struct Case {
        const char* name;
        DateTime contact;
        DateTime now;
        const char* en;
        const char* es;
        const char* it;
    };
    // Minutes win over the date: 23:50 to 00:10 is 20 min ago, but 22:00 to 00:10 is yesterday
    // after only 2 hours 10. Seven days back still counts days, though just 6 days 23 hours have
    // passed; eight gives a date, with the year only when it differs. In the last case 26 hours
    // pass, 30 minutes + 25 hours + 30 minutes, and still make two calendar days.
    const Case cases[] = {
        {"later than now", localAt(2026, 6, 10, 12, 5), localAt(2026, 6, 10, 12, 0), "just now", "ahora mismo", "adesso"},
        {"20 minutes over midnight", localAt(2026, 6, 9, 23, 50), localAt(2026, 6, 10, 0, 10), "20 min ago",
         "hace 20 min", "20 min fa"},
        {"today", localAt(2026, 6, 10, 9, 5), localAt(2026, 6, 10, 12, 0), "today at 09:05", "hoy a las 09:05",
         "oggi alle 09:05"},
        {"yesterday just over midnight", localAt(2026, 6, 9, 22, 0), localAt(2026, 6, 10, 0, 10),
         "yesterday at 22:00", "ayer a las 22:00", "ieri alle 22:00"},
        {"seven days", localAt(2026, 6, 3, 8, 0), localAt(2026, 6, 10, 7, 0), "7 days ago at 08:00",
         "hace 7 días a las 08:00", "7 giorni fa alle 08:00"},
        {"eight days, same year", localAt(2026, 6, 2, 8, 0), localAt(2026, 6, 10, 7, 0), "02/06 at 08:00",
         "el 02/06 a las 08:00", "il 02/06 alle 08:00"},
        {"the year before", localAt(2025, 12, 24, 18, 30), localAt(2026, 1, 5, 9, 0), "24/12/2025 at 18:30",
         "el 24/12/2025 a las 18:30", "il 24/12/2025 alle 18:30"},
        // 29 March 2026 has 23 hours in Rome: still one calendar day back.
        {"across the spring change", localAt(2026, 3, 28, 23, 30), localAt(2026, 3, 29, 23, 0),
         "yesterday at 23:30", "ayer a las 23:30", "ieri alle 23:30"},
        // 25 October 2026 has 25 hours: 00:30 to 23:45 the same day is still today.
        {"across the autumn change", localAt(2026, 10, 25, 0, 30), localAt(2026, 10, 25, 23, 45), "today at 00:30",
         "hoy a las 00:30", "oggi alle 00:30"},
        {"two days across the autumn change", localAt(2026, 10, 24, 23, 30), localAt(2026, 10, 26, 0, 30),
         "2 days ago at 23:30", "hace 2 días a las 23:30", "2 giorni fa alle 23:30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDeviceContact(*cardMessages("en"), c.contact, c.now), c.en) << c.name;
        EXPECT_EQ(formatDeviceContact(*cardMessages("es"), c.contact, c.now), c.es) << c.name;
        EXPECT_EQ(formatDeviceContact(*cardMessages("it"), c.contact, c.now), c.it) << c.name;
    }
}

// The label names the current step; in this table the downloading and uploading texts carry
// numbers, done first and then total.
TEST(LibraryCardStatus, StepLabelsCarryTheirCounts) {
    struct Case {
        std::optional<SyncActivity> activity;
        // Optional, because no activity must give no label at all, which is not the same as an
        // empty one.
        std::optional<std::string> en;
        std::optional<std::string> es;
        std::optional<std::string> it;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {SyncActivity{SyncActivityStep::permission}, "Waiting for permission…", "Esperando el permiso…",
         "Aspetto il permesso…"},
        {SyncActivity{SyncActivityStep::safetyBackup}, "Safety backup…", "Copia de seguridad…", "Backup di sicurezza…"},
        {SyncActivity{SyncActivityStep::checking}, "Checking your online library…",
         "Revisando la biblioteca en línea…", "Controllo la libreria online…"},
        {SyncActivity{SyncActivityStep::downloading, 3, 12}, "Downloading files: 3 of 12",
         "Descargando archivos: 3 de 12", "Scarico i file: 3 di 12"},
        {SyncActivity{SyncActivityStep::uploading, 1, 2}, "Uploading files: 1 of 2", "Subiendo archivos: 1 de 2",
         "Carico i file: 1 di 2"},
        {SyncActivity{SyncActivityStep::finishing}, "Almost done…", "Casi listo…", "Quasi fatto…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(syncActivityLabel(*cardMessages("en"), c.activity), c.en);
        EXPECT_EQ(syncActivityLabel(*cardMessages("es"), c.activity), c.es);
        EXPECT_EQ(syncActivityLabel(*cardMessages("it"), c.activity), c.it);
    }
    // The parentheses around the braces are needed: the preprocessor does not treat braces as
    // grouping, so the commas of a plain SyncActivity{...} would split the macro's arguments.
    EXPECT_EQ(SyncActivity({SyncActivityStep::downloading, 3, 12}).toString(), "SyncActivity(downloading, 3/12)");
}

}  // namespace
}  // namespace bramet
