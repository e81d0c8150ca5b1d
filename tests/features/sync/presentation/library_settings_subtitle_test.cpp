/*
 * Checks the short subtitle that sums up the library's sync state, in English, Spanish and
 * Italian. Small helpers build a state in which sync is on and permitted, and the test then
 * changes single fields to make it fail or stop. A table pairs each state with its three texts,
 * and a loop passes every state to the function together with a fixed current time. All ages are
 * counted back from that time, so the result does not depend on the clock.
 */
#include "features/sync/presentation/library_settings_subtitle.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace bramet {
namespace {

using namespace std::chrono;

// Noon UTC on 10 June 2026, handed to the function as the current time.
const DateTime kSubtitleNow = DateTime::local(sys_days{year{2026} / 6 / 10} + hours(12));

// A negative span gives a time after kSubtitleNow, which the case of a clock behind the run uses.
DateTime before(microseconds span) { return DateTime::local(kSubtitleNow.instant() - span); }

// Falls back to English for a code other than "es" and "it".
std::unique_ptr<AppLocalizations> messages(const std::string& code) {
    if (code == "es") return std::make_unique<AppLocalizationsEs>();
    if (code == "it") return std::make_unique<AppLocalizationsIt>();
    return std::make_unique<AppLocalizationsEn>();
}

// Leaves lastReport and failingSince empty, so this state alone has no failure to show.
SyncUiState online(std::optional<DateTime> lastOk) {
    return SyncUiState{.loaded = true, .enabled = true, .hasPermission = true, .lastOkAt = lastOk};
}

TEST(LibrarySettingsSubtitleTest, StatesAndAgesInThreeLanguages) {
    // 25 hours here and 23 in the next state lie on either side of the 24 hours that failures may
    // last before the subtitle says that sync stopped. The shorter one still shows its age as if
    // all went well.
    SyncUiState failingLong = online(before(hours(25)));
    failingLong.lastReport = SyncReport{.failures = {"[stato] rete assente"}};
    SyncUiState failingShort = online(before(hours(23)));
    failingShort.lastReport = SyncReport{.failures = {"[stato] rete assente"}};
    SyncUiState failingNeverOk = online(std::nullopt);
    failingNeverOk.lastReport = SyncReport{.failures = {"[stato] rete assente"}};
    // There is no good run to count from, so the 30 hours since the failures began decide.
    failingNeverOk.failingSince = before(hours(30));
    // A good run two minutes ago does not help: a format that is too new stops sync at once, with
    // no day of grace and no entry in the failures.
    SyncUiState tooNew = online(before(minutes(2)));
    tooNew.lastReport = SyncReport{.formatTooNew = true};
    SyncUiState noPermission = online(before(minutes(2)));
    noPermission.hasPermission = false;

    struct Case {
        const char* name;
        SyncUiState state;
        const char* en;
        const char* es;
        const char* it;
    };
    // Four different causes share the one text "Sync stopped". Ages are cut to whole units: 119
    // minutes is 1 hour, 47 hours is still yesterday, and 24 * 5 + 3 = 123 hours is 5 days.
    const Case cases[] = {
        {"off", SyncUiState{.loaded = true}, "Only on this device", "Solo en este dispositivo", "Solo su questo dispositivo"},
        {"no permission", noPermission, "Sync stopped", "Sincronización detenida", "Sincronizzazione ferma"},
        {"remote too new", tooNew, "Sync stopped", "Sincronización detenida", "Sincronizzazione ferma"},
        {"failing for over a day", failingLong, "Sync stopped", "Sincronización detenida", "Sincronizzazione ferma"},
        {"failing since long, never ok", failingNeverOk, "Sync stopped", "Sincronización detenida", "Sincronizzazione ferma"},
        {"failing for under a day", failingShort, "Synced · 23 hours ago", "Sincronizada · hace 23 horas",
         "Sincronizzata · 23 ore fa"},
        {"never synced", online(std::nullopt), "Synced", "Sincronizada", "Sincronizzata"},
        {"59 seconds", online(before(seconds(59))), "Synced · just now", "Sincronizada · ahora mismo",
         "Sincronizzata · adesso"},
        {"a clock behind the run", online(before(-seconds(30))), "Synced · just now", "Sincronizada · ahora mismo",
         "Sincronizzata · adesso"},
        {"59 minutes", online(before(minutes(59) + seconds(59))), "Synced · 59 min ago", "Sincronizada · hace 59 min",
         "Sincronizzata · 59 min fa"},
        {"one hour", online(before(minutes(119))), "Synced · 1 hour ago", "Sincronizada · hace 1 hora",
         "Sincronizzata · 1 ora fa"},
        {"one day", online(before(hours(47))), "Synced · yesterday", "Sincronizada · ayer", "Sincronizzata · ieri"},
        {"days", online(before(hours(24 * 5 + 3))), "Synced · 5 days ago", "Sincronizada · hace 5 días",
         "Sincronizzata · 5 giorni fa"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(librarySettingsSubtitle(*messages("en"), c.state, kSubtitleNow), c.en) << c.name;
        EXPECT_EQ(librarySettingsSubtitle(*messages("es"), c.state, kSubtitleNow), c.es) << c.name;
        EXPECT_EQ(librarySettingsSubtitle(*messages("it"), c.state, kSubtitleNow), c.it) << c.name;
    }
}

}  // namespace
}  // namespace bramet
