/*
 * Works out the folder bar and the folder order from plain lists of setlists and folders. Setlists
 * refer to folders by name, so counting, selection and lookup compare names exactly. The folder
 * bar takes its counts from one list and the decision which chips appear from another, so chips
 * can stay in place while counts are unavailable.
 */
#include "features/setlists/domain/setlist_folders.hpp"

#include <set>

namespace bramet {

std::map<std::string, int> activeSetlistsPerFolder(const std::vector<Setlist>& setlists) {
    std::map<std::string, int> counts;
    for (const auto& setlist : setlists) {
        if (setlist.isArchived) continue;
        // A setlist in two folders counts once in each, so the chip counts can add up to more than
        // allCount.
        for (const auto& tag : setlist.tags) ++counts[tag];
    }
    return counts;
}

std::set<std::string> foldersInUse(const std::vector<Setlist>& setlists) {
    std::set<std::string> used;
    for (const auto& setlist : setlists) used.insert(setlist.tags.begin(), setlist.tags.end());
    return used;
}

// Reduces the latest list to its folder names and leaves the rest to the overload below.
FolderBarModel folderBarModel(const SetlistFilter& filter, const std::vector<Setlist>* counted,
                              const std::vector<Setlist>& latest, const std::vector<SetlistTag>& folders) {
    return folderBarModel(filter, counted, foldersInUse(latest), folders);
}

FolderBarModel folderBarModel(const SetlistFilter& filter, const std::vector<Setlist>* counted,
                              const std::set<std::string>& used, const std::vector<SetlistTag>& folders) {
    FolderBarModel model;
    std::map<std::string, int> perFolder;
    // Without counted setlists the totals stay 0 and perFolder stays empty, so the chips below are
    // still built, with count 0.
    if (counted) {
        for (const auto& setlist : *counted) {
            (setlist.isArchived ? model.archivedCount : model.allCount)++;
        }
        perFolder = activeSetlistsPerFolder(*counted);
    }
    // A folder shows while the collection has a setlist in it, archived or
    // not, so one holding only archived setlists still has its chip.
    const bool byFolder = filter.kind == SetlistFilter::Kind::folder;
    for (const auto& folder : folders) {
        const bool isFilter = byFolder && filter.folder == folder.name;
        // The folder being filtered by keeps its chip even when no setlist uses it, or the active
        // selection would vanish from the bar.
        if (!isFilter && !used.contains(folder.name)) continue;
        auto it = perFolder.find(folder.name);
        model.folders.push_back({folder, it == perFolder.end() ? 0 : it->second, isFilter});
    }
    model.allSelected = filter.kind == SetlistFilter::Kind::all;
    model.archivedSelected = filter.kind == SetlistFilter::Kind::archived;
    // The archived chip also stays while it is selected, even with a count of 0.
    model.showArchived = model.archivedCount > 0 || model.archivedSelected;
    return model;
}

std::vector<std::string> reorderedFolderNames(const std::vector<SetlistTag>& folders, std::size_t from,
                                              std::size_t to) {
    std::vector<std::string> names;
    names.reserve(folders.size());
    for (const auto& folder : folders) names.push_back(folder.name);
    if (from >= names.size() || to >= names.size() || from == to) return names;
    std::string moved = std::move(names[from]);
    // The target counts places after the removal. Moving A from 0 to 2 in A, B, C leaves B, C, and
    // inserting at 2 gives B, C, A. As both indexes were below the old size, the target is at most
    // the new end, which insert accepts.
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(from));
    names.insert(names.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    return names;
}

std::optional<SetlistTag> folderNamed(const std::vector<SetlistTag>& folders, const std::string& name,
                                      const std::optional<std::string>& selfUuid) {
    for (const auto& folder : folders) {
        // Leaving out the folder's own uuid lets it keep its name when saved again; without
        // selfUuid any folder of that name is returned.
        if (folder.name == name && (!selfUuid || folder.uuid != *selfUuid)) return folder;
    }
    return std::nullopt;
}

}  // namespace bramet
