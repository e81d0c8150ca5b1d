#include "features/sync/presentation/library_settings_subtitle.hpp"

#include <chrono>

#include <fmt/format.h>

#include "l10n/pick.hpp"

namespace bramet {

namespace {

using namespace std::chrono;

bool hasProblem(const SyncUiState& state, const DateTime& now) {
    if (!state.hasPermission) return true;
    if (!state.lastReport) return false;
    if (state.lastReport->remoteFormatTooNew) return true;
    if (!state.lastReport->hasFailures) return false;
    const auto since = state.lastOkAt ? state.lastOkAt : state.failingSince;
    return since && now.instant() - since->instant() > hours(24);
}

std::string ago(const AppLocalizations& l10n, microseconds elapsed) {
    if (elapsed < minutes(1)) return pick(l10n, {"just now", "ahora mismo", "adesso"});
    if (elapsed < minutes(60)) {
        const auto n = duration_cast<minutes>(elapsed).count();
        return fmt::format(fmt::runtime(pick(l10n, {"{} min ago", "hace {} min", "{} min fa"})), n);
    }
    if (elapsed < hours(24)) {
        const auto n = duration_cast<hours>(elapsed).count();
        if (n == 1) return pick(l10n, {"1 hour ago", "hace 1 hora", "1 ora fa"});
        return fmt::format(fmt::runtime(pick(l10n, {"{} hours ago", "hace {} horas", "{} ore fa"})), n);
    }
    const auto n = duration_cast<hours>(elapsed).count() / 24;
    if (n == 1) return pick(l10n, {"yesterday", "ayer", "ieri"});
    return fmt::format(fmt::runtime(pick(l10n, {"{} days ago", "hace {} días", "{} giorni fa"})), n);
}

}  // namespace

std::string librarySettingsSubtitle(const AppLocalizations& l10n, const SyncUiState& state, const DateTime& now) {
    if (!state.enabled) return pick(l10n, {"Only on this device", "Solo en este dispositivo", "Solo su questo dispositivo"});
    if (hasProblem(state, now)) return pick(l10n, {"Sync stopped", "Sincronización detenida", "Sincronizzazione ferma"});
    const std::string synced = pick(l10n, {"Synced", "Sincronizada", "Sincronizzata"});
    if (!state.lastOkAt) return synced;
    // A clock a little behind the last run reads as "just now", never as a negative time.
    const auto elapsed = std::max(microseconds(0), now.instant() - state.lastOkAt->instant());
    return synced + " · " + ago(l10n, elapsed);
}

}  // namespace bramet
