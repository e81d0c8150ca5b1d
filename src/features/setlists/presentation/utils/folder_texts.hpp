#pragma once

// Texts of the folder screens that depend on a count or a name. Main thread
// only (they read the current language).

#include <cstddef>
#include <string>

namespace bramet {

class AppLocalizations;

// "No setlists", "1 setlist", "5 setlists".
std::string folderSetlistCount(const AppLocalizations& l10n, int count);
// "No songs", "1 song", "5 songs".
std::string folderSongCount(const AppLocalizations& l10n, int count);
// "Delete folder "Jazz"? Setlists will not be deleted".
std::string deleteFolderQuestion(const AppLocalizations& l10n, const std::string& name);
// "Delete the 3 selected folders? Setlists will not be deleted".
std::string deleteFoldersQuestion(const AppLocalizations& l10n, std::size_t count);
// "All (4)": a chip's word and its count.
std::string folderChipLabel(const std::string& word, int count);

}  // namespace bramet
