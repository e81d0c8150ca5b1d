#pragma once

// Restore points and restores in words: the title and subtitle of a restore
// point's tile, the "when" of the restore sheet and of its success message,
// the progress dialog's step texts and the texts of a failed restore. In
// "en", "es" or "it" (the language code of the current messages; English
// for any other). Times are read in the local zone (TZ) and counted in
// calendar days, so a daylight-saving change between a point and now moves
// no point to another day. The caller passes now from the sync clock. Pure;
// any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/domain/date_time.hpp"
#include "features/sync/domain/sync_restore_step.hpp"
#include "features/sync/domain/sync_version.hpp"

namespace bramet {

// "9:05", "14:30": the hour unpadded, the minute in two digits.
std::string formatVersionTime(const DateTime& time);

// "Today at 9:05", "Yesterday at 21:40", "March 8 at 7:15", and the year
// too for a point of another year ("December 30, 2025 at 7:15"). A point
// dated after today reads as today.
std::string formatVersionTitle(std::string_view language, const SyncVersion& version, const DateTime& now);

// "3 songs · 2 setlists", "No songs · 1 setlist"; a point written just
// before a restore starts with "Before going back · ".
std::string formatVersionSubtitle(std::string_view language, const SyncVersion& version);

// What follows "Go back " and "Library went back ": "to today at 9:05",
// "to yesterday at 21:40", "to March 8" (Spanish "al 8 de marzo"; Italian
// "all'" on the 8th, 11th and 18th, as in "all'8 marzo", else "al ").
std::string formatRestoreWhen(std::string_view language, const SyncVersion& version, const DateTime& now);

std::string restoreStepText(std::string_view language, SyncRestoreStep step);
std::string restoreProblemText(std::string_view language, SyncRestoreProblem problem);

}  // namespace bramet
