#pragma once

// The texts of the playlist import screen and of the playlist hint card, in
// English, Spanish and Italian. Counted texts take the zero form for 0 where
// there is one, the one form for 1, else the many form. Any thread.

#include <string>

#include "l10n/app_localizations.hpp"

namespace bramet::playlist_texts {

std::string back(const AppLocalizations& l);
std::string loading(const AppLocalizations& l);
// Also the title of a playlist without a name and the setlist's fallback name.
std::string sourceLabel(const AppLocalizations& l);
std::string songCount(const AppLocalizations& l, int n);
std::string setlistSwitchTitle(const AppLocalizations& l, const std::string& name);
std::string setlistSwitchSubtitle(const AppLocalizations& l);
// The same card once a run made the setlist, or ended without one.
std::string setlistMadeTitle(const AppLocalizations& l, const std::string& name);
std::string setlistMadeSubtitle(const AppLocalizations& l);
std::string setlistSkippedTitle(const AppLocalizations& l);
std::string setlistSkippedSubtitle(const AppLocalizations& l);
std::string selectedCount(const AppLocalizations& l, int n);
std::string progress(const AppLocalizations& l, int processed, int selected);
std::string importedCount(const AppLocalizations& l, int n);
std::string alreadyInLibraryCount(const AppLocalizations& l, int n);
std::string selectAll(const AppLocalizations& l);
std::string deselectAll(const AppLocalizations& l);
std::string noteInLibrary(const AppLocalizations& l);
std::string noteUnsupported(const AppLocalizations& l);
std::string noteFailed(const AppLocalizations& l);
std::string markImported(const AppLocalizations& l);
std::string importButton(const AppLocalizations& l, int n);
std::string stop(const AppLocalizations& l);
std::string resume(const AppLocalizations& l);
std::string done(const AppLocalizations& l);
std::string openSetlist(const AppLocalizations& l);
std::string retry(const AppLocalizations& l);
std::string linkGoneTitle(const AppLocalizations& l);
std::string linkGoneMessage(const AppLocalizations& l);
std::string sharingOffTitle(const AppLocalizations& l);
std::string sharingOffMessage(const AppLocalizations& l);
std::string leaveTitle(const AppLocalizations& l);
std::string leaveMessage(const AppLocalizations& l);
std::string leaveKeep(const AppLocalizations& l);
std::string leaveStop(const AppLocalizations& l);

// The hint card.
std::string hintTitle(const AppLocalizations& l);
std::string hintText(const AppLocalizations& l);
std::string hintOpen(const AppLocalizations& l);
std::string hintCollapse(const AppLocalizations& l);
std::string hintCompactLabel(const AppLocalizations& l);
std::string hintShowGuide(const AppLocalizations& l);
std::string hintOpenShort(const AppLocalizations& l);
std::string hintPaste(const AppLocalizations& l);
std::string hintNoLink(const AppLocalizations& l);
std::string hintCannotOpen(const AppLocalizations& l);

}  // namespace bramet::playlist_texts
