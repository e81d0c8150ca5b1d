/*
 * Joins phrases picked for the current language with a count or a name; the folder and song counts
 * have separate forms for 0, 1 and more.
 */
#include "features/setlists/presentation/utils/folder_texts.hpp"

#include "l10n/app_localizations.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Each text begins with the question mark that closes the question built before it, so the
// functions that use it must not add their own.
const char* kNotDeleted[] = {"? Setlists will not be deleted", "? Las setlists no se eliminar\u00e1n",
                             "? Le scalette non verranno eliminate"};

}  // namespace

std::string folderSetlistCount(const AppLocalizations& l, int count) {
    if (count == 0) return pick(l, {"No setlists", "Ninguna setlist", "Nessuna scaletta"});
    if (count == 1) return pick(l, {"1 setlist", "1 setlist", "1 scaletta"});
    // The tails begin with a space, since the number is joined straight to them.
    return std::to_string(count) + pick(l, {" setlists", " setlists", " scalette"});
}

std::string folderSongCount(const AppLocalizations& l, int count) {
    if (count == 0) return pick(l, {"No songs", "Ninguna canci\u00f3n", "Nessun brano"});
    if (count == 1) return pick(l, {"1 song", "1 canci\u00f3n", "1 brano"});
    return std::to_string(count) + pick(l, {" songs", " canciones", " brani"});
}

std::string deleteFolderQuestion(const AppLocalizations& l, const std::string& name) {
    return pick(l, {"Delete folder", "\u00bfEliminar la carpeta", "Eliminare la cartella"}) + " \"" + name + "\"" +
           pick(l, {kNotDeleted[0], kNotDeleted[1], kNotDeleted[2]});
}

// There is no singular form here; confirmDeleteFolders uses deleteFolderQuestion for a single
// name. The number is placed inside each phrase because words stand on both sides of it.
std::string deleteFoldersQuestion(const AppLocalizations& l, std::size_t count) {
    const std::string n = std::to_string(count);
    return pick(l, {"Delete the " + n + " selected folders", "\u00bfEliminar " + n + " carpetas seleccionadas",
                    "Eliminare le " + n + " cartelle selezionate"}) +
           pick(l, {kNotDeleted[0], kNotDeleted[1], kNotDeleted[2]});
}

std::string folderChipLabel(const std::string& word, int count) { return word + " (" + std::to_string(count) + ")"; }

}  // namespace bramet
