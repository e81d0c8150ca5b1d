#pragma once

// What the folder screens count and show: the chips of the setlists list's
// folder bar with their counts, the number of setlists per folder, and a
// folder moved in the order. Pure; any thread.

#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "features/setlists/domain/setlist.hpp"
#include "features/setlists/domain/setlist_filter.hpp"

namespace bramet {

struct FolderChip {
    SetlistTag folder;
    int count = 0;  // setlists in it that are not archived
    bool selected = false;

    bool operator==(const FolderChip&) const = default;
};

struct FolderBarModel {
    int allCount = 0;
    int archivedCount = 0;
    bool allSelected = false;
    bool showArchived = false;
    bool archivedSelected = false;
    std::vector<FolderChip> folders;

    bool operator==(const FolderBarModel&) const = default;
};

// `counted`: the current collection's setlists while they have data, none
// while they load or failed (every count is 0 then). `latest`: the last list
// that came, which decides the folders shown. `folders`: live, in order.
FolderBarModel folderBarModel(const SetlistFilter& filter, const std::vector<Setlist>* counted,
                              const std::vector<Setlist>& latest, const std::vector<SetlistTag>& folders);
// The same with the folder names `latest` uses (foldersInUse), so a caller
// keeps those names instead of a copy of every setlist.
FolderBarModel folderBarModel(const SetlistFilter& filter, const std::vector<Setlist>* counted,
                              const std::set<std::string>& usedFolders, const std::vector<SetlistTag>& folders);

// Every folder name some setlist of the list is in.
std::set<std::string> foldersInUse(const std::vector<Setlist>& setlists);

// Setlists that are not archived, per folder name.
std::map<std::string, int> activeSetlistsPerFolder(const std::vector<Setlist>& setlists);

// The names in order after the folder at `from` was dropped at `to` (its
// place in the new order); an index out of range changes nothing.
std::vector<std::string> reorderedFolderNames(const std::vector<SetlistTag>& folders, std::size_t from, std::size_t to);

// The live folder other than `self` already named `name` (exact match).
std::optional<SetlistTag> folderNamed(const std::vector<SetlistTag>& folders, const std::string& name,
                                      const std::optional<std::string>& selfUuid = std::nullopt);

}  // namespace bramet
