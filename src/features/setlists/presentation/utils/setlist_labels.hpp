#pragma once

// The texts of setlist lengths and summaries in the current language.
// Main thread (reads the message set).

#include <cstddef>
#include <string>
#include <vector>

#include "features/setlists/domain/setlist_timing.hpp"

namespace bramet {

class AppLocalizations;

// "3 songs", "at least 22:00", "2 sets": the song count always, the length
// when known, the sets when asked for and there are any.
std::vector<std::string> setlistSummaryParts(const AppLocalizations& l10n, const SetlistTotals& totals,
                                             bool withSets = true);
// "15 min" for whole minutes, else "m:ss".
std::string formatPauseLength(int seconds);
// "Break" or "Stage note" (a song has no default title).
std::string defaultItemTitle(const AppLocalizations& l10n, SetlistItemKind kind);
// The text of a length that may be a lower bound: "at least 3:00".
std::string atLeast(const AppLocalizations& l10n, const std::string& length, bool lowerBound);
// The question before deleting chosen entries: "Delete 1 item?", "Delete 3 items?".
std::string deleteItemsQuestion(const AppLocalizations& l10n, std::size_t count);

}  // namespace bramet
