/*
 * Turns the card status computed from the sync state and the given time into one line of text, so
 * the settings row and the card agree on the kind.
 */
#include "features/sync/presentation/library_settings_subtitle.hpp"

#include "features/sync/presentation/library_card_status.hpp"
#include "l10n/pick.hpp"

namespace bramet {

std::string librarySettingsSubtitle(const AppLocalizations& l10n, const SyncUiState& state, const DateTime& now) {
    switch (libraryCardStatusOf(state, now).kind) {
        case LibraryCardKind::problem:
            return pick(l10n, {"Sync stopped", "Sincronización detenida", "Sincronizzazione ferma"});
        case LibraryCardKind::online: return libraryOnlineTitle(l10n, state, now);
        // Off shares the return below the switch, which also covers a kind without a case of its
        // own.
        case LibraryCardKind::off: break;
    }
    return pick(l10n, {"Only on this device", "Solo en este dispositivo", "Solo su questo dispositivo"});
}

}  // namespace bramet
