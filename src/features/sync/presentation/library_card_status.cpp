/*
 * Turns sync state and timestamps into the card's status and its localized wording, keeping
 * nothing between calls. The status comes from a chain of checks in order of priority, each ending
 * in one of the fixed constants. The time formatters compare a moment with the caller's now and
 * pick a phrase by the time between them: short spans are cut to whole units, older device
 * contacts go by local calendar days.
 */
#include "features/sync/presentation/library_card_status.hpp"

#include <chrono>

#include <fmt/format.h>

#include "features/sync/domain/sync_time_text.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

using namespace std::chrono;

// The pattern is picked by language at run time, so fmt cannot check it at compile time; a
// translation with a malformed or surplus placeholder makes fmt throw when the text is built.
std::string cardCount(const AppLocalizations& l10n, const TriText& text, std::int64_t count) {
    return fmt::format(fmt::runtime(pickView(l10n, text)), count);
}

std::string cardMinutesAgo(const AppLocalizations& l10n, std::int64_t minutesAgo) {
    return cardCount(l10n, {"{} min ago", "hace {} min", "{} min fa"}, minutesAgo);
}

std::string cardJustNow(const AppLocalizations& l10n) { return pick(l10n, {"just now", "ahora mismo", "adesso"}); }

}  // namespace

// Only the statuses of the problem kind carry a reason; updateOn in the card dereferences it as
// soon as it sees that kind, so a new problem status needs one too.
const LibraryCardStatus LibraryCardStatus::off{LibraryCardKind::off, std::nullopt};
const LibraryCardStatus LibraryCardStatus::online{LibraryCardKind::online, std::nullopt};
const LibraryCardStatus LibraryCardStatus::permission{LibraryCardKind::problem, LibraryProblem::permission};
const LibraryCardStatus LibraryCardStatus::formatTooNew{LibraryCardKind::problem, LibraryProblem::formatTooNew};
const LibraryCardStatus LibraryCardStatus::offline{LibraryCardKind::problem, LibraryProblem::offline};

LibraryCardStatus libraryCardStatusOf(const SyncUiState& state, const DateTime& now) {
    if (!state.enabled) return LibraryCardStatus::off;
    // A permission not probed yet is no problem.
    if (state.hasPermission == false) return LibraryCardStatus::permission;
    // Without a finished report there is nothing to judge by, so a library just turned on counts
    // as online.
    if (!state.lastReport) return LibraryCardStatus::online;
    if (state.lastReport->formatTooNew) return LibraryCardStatus::formatTooNew;
    // The day is counted from the last success or, if there was none, from the start of the
    // failures. With failures in the last report, a success 25 hours ago gives offline and one
    // exactly 24 hours ago still gives online. An old success alone is no problem: the last report
    // must hold failures too.
    const auto& reference = state.lastOkAt ? state.lastOkAt : state.failingSince;
    if (!state.lastReport->failures.empty() && reference && now.instant() - reference->instant() > hours(24)) {
        return LibraryCardStatus::offline;
    }
    return LibraryCardStatus::online;
}

std::string formatSyncAgo(const AppLocalizations& l10n, const DateTime& at, const DateTime& now) {
    const auto elapsed = now.instant() - at.instant();
    // The cast cuts towards zero: 59 seconds give 0 minutes. A moment ahead of now gives zero or
    // less and also reads as just now.
    const auto wholeMinutes = duration_cast<minutes>(elapsed).count();
    if (wholeMinutes < 1) return cardJustNow(l10n);
    if (wholeMinutes <= 59) return cardMinutesAgo(l10n, wholeMinutes);
    const auto wholeHours = duration_cast<hours>(elapsed).count();
    if (wholeHours <= 23) {
        if (wholeHours == 1) return pick(l10n, {"1 hour ago", "hace 1 hora", "1 ora fa"});
        return cardCount(l10n, {"{} hours ago", "hace {} horas", "{} ore fa"}, wholeHours);
    }
    // Full 24-hour spans: 47 hours give 1 and read as yesterday, 48 hours give 2.
    const auto wholeDays = wholeHours / 24;
    if (wholeDays == 1) return pick(l10n, {"yesterday", "ayer", "ieri"});
    return cardCount(l10n, {"{} days ago", "hace {} días", "{} giorni fa"}, wholeDays);
}

std::string formatDeviceContact(const AppLocalizations& l10n, const DateTime& contact, const DateTime& now) {
    const auto wholeMinutes = duration_cast<minutes>(now.instant() - contact.instant()).count();
    if (wholeMinutes < 1) return cardJustNow(l10n);
    if (wholeMinutes < 60) return cardMinutesAgo(l10n, wholeMinutes);
    const CivilFields seen = civilFieldsOf(contact.toLocal());
    const CivilFields today = civilFieldsOf(now.toLocal());
    const std::string time = fmt::format("{:02}:{:02}", seen.hour, seen.minute);
    // Past the first hour the local date decides: seen at 23:30 and read at 00:45, 75 minutes
    // later, it is yesterday, though less than a day has gone by.
    const auto days = calendarDaysBetween(seen, today);
    if (days <= 0) return pick(l10n, {"today at ", "hoy a las ", "oggi alle "}) + time;
    if (days == 1) return pick(l10n, {"yesterday at ", "ayer a las ", "ieri alle "}) + time;
    if (days <= 7) {
        return cardCount(l10n, {"{} days ago at ", "hace {} días a las ", "{} giorni fa alle "}, days) + time;
    }
    std::string date = fmt::format("{:02}/{:02}", seen.day, seen.month);
    // The year is added only when it differs from the current one.
    if (seen.year != today.year) date += fmt::format("/{}", seen.year);
    return fmt::format(fmt::runtime(pickView(l10n, {"{} at {}", "el {} a las {}", "il {} alle {}"})), date, time);
}

std::optional<std::string> syncActivityLabel(const AppLocalizations& l10n, const std::optional<SyncActivity>& activity) {
    if (!activity) return std::nullopt;
    switch (activity->step) {
        case SyncActivityStep::permission:
            return pick(l10n, {"Waiting for permission…", "Esperando el permiso…", "Aspetto il permesso…"});
        case SyncActivityStep::safetyBackup:
            return pick(l10n, {"Safety backup…", "Copia de seguridad…", "Backup di sicurezza…"});
        case SyncActivityStep::checking:
            return pick(l10n, {"Checking your online library…", "Revisando la biblioteca en línea…",
                               "Controllo la libreria online…"});
        case SyncActivityStep::downloading:
            return fmt::format(fmt::runtime(pickView(l10n, {"Downloading files: {} of {}", "Descargando archivos: {} de {}",
                                                            "Scarico i file: {} di {}"})),
                               activity->done, activity->total);
        case SyncActivityStep::uploading:
            return fmt::format(fmt::runtime(pickView(l10n, {"Uploading files: {} of {}", "Subiendo archivos: {} de {}",
                                                            "Carico i file: {} di {}"})),
                               activity->done, activity->total);
        case SyncActivityStep::finishing:
            return pick(l10n, {"Almost done…", "Casi listo…", "Quasi fatto…"});
    }
    // Reached only by a step value outside the enum; callers treat it like no activity.
    return std::nullopt;
}

std::string libraryOnlineTitle(const AppLocalizations& l10n, const SyncUiState& state, const DateTime& now) {
    const std::string synced = pick(l10n, {"Synced", "Sincronizada", "Sincronizzata"});
    if (!state.lastOkAt) return synced;
    return synced + " · " + formatSyncAgo(l10n, *state.lastOkAt, now);
}

}  // namespace bramet
