/*
 * Builds the short texts that describe a setlist: its summary parts, its lengths, the titles of
 * untitled entries and the delete question. Each phrase is picked by language in the order
 * English, Spanish, Italian, and numbers are joined on outside pick, so one is a separate case
 * wherever the noun changes.
 */
#include "features/setlists/presentation/utils/setlist_labels.hpp"

#include "features/songs/domain/utils/chordpro/duration_format.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/pick.hpp"

namespace bramet {

std::string deleteItemsQuestion(const AppLocalizations& l10n, std::size_t count) {
    if (count == 1) return pick(l10n, {"Delete 1 item?", "\u00bfEliminar 1 elemento?", "Eliminare 1 elemento?"});
    return pick(l10n, {"Delete ", "\u00bfEliminar ", "Eliminare "}) + std::to_string(count) +
           pick(l10n, {" items?", " elementos?", " elementi?"});
}

std::string atLeast(const AppLocalizations& l10n, const std::string& length, bool lowerBound) {
    if (!lowerBound) return length;
    return pick(l10n, {"at least ", "al menos ", "almeno "}) + length;
}

std::vector<std::string> setlistSummaryParts(const AppLocalizations& l10n, const SetlistTotals& totals,
                                             bool withSets) {
    std::vector<std::string> parts;
    const int n = totals.songCount;
    if (n == 0) {
        parts.push_back(pick(l10n, {"No songs", "Ninguna canci\u00f3n", "Nessun brano"}));
    } else if (n == 1) {
        parts.push_back(pick(l10n, {"1 song", "1 canci\u00f3n", "1 brano"}));
    } else {
        parts.push_back(std::to_string(n) + pick(l10n, {" songs", " canciones", " brani"}));
    }
    // A total of 0 adds no length part, even when there are songs. With songs of 180 and 200
    // seconds and one of unknown length, the total of 380 is shown as a lower bound.
    if (totals.totalSec > 0) {
        parts.push_back(atLeast(l10n, formatSetlistLength(totals.totalSec), totals.unknownCount > 0));
    }
    if (withSets && totals.setCount > 0) {
        parts.push_back(totals.setCount == 1 ? std::string("1 set")
                                             : std::to_string(totals.setCount) + pick(l10n, {" sets", " sets", " set"}));
    }
    return parts;
}

std::string formatPauseLength(int seconds) {
    // 1200 seconds gives "20 min" and 0 gives "0 min"; 90 leaves a remainder of 30 and goes to
    // formatDuration.
    if (seconds % 60 == 0) return std::to_string(seconds / 60) + " min";
    return formatDuration(seconds);
}

std::string defaultItemTitle(const AppLocalizations& l10n, SetlistItemKind kind) {
    if (kind == SetlistItemKind::pause) return pick(l10n, {"Break", "Pausa", "Pausa"});
    // Every kind other than pause ends here, so a caller must not ask for a song's title.
    return pick(l10n, {"Stage note", "Nota de escenario", "Nota di palco"});
}

}  // namespace bramet
