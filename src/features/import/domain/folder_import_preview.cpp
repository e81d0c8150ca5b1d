/*
 * Derives the folders of a previewed song from its relative path, and the preview's folder list
 * from those of its songs.
 */
#include "features/import/domain/folder_import_preview.hpp"

#include <algorithm>

#include "core/text/text.hpp"

namespace bramet {

std::vector<std::string> FolderImportSong::folders() const {
    auto parts = text::split(path, "/");
    parts.pop_back();
    return parts;
}

std::optional<std::string> FolderImportSong::firstFolder() const {
    // The first slash decides: "Live/Old/a.cho" gives "Live", and "a.cho" gives none.
    const auto slash = path.find('/');
    if (slash == std::string::npos) return std::nullopt;
    return path.substr(0, slash);
}

std::vector<std::string> FolderImportPreview::folders() const {
    std::vector<std::string> out;
    for (const auto& song : songs) {
        auto first = song.firstFolder();
        // A search through the result keeps the order of first appearance, which a set would lose.
        if (first && std::find(out.begin(), out.end(), *first) == out.end()) out.push_back(*first);
    }
    return out;
}

}  // namespace bramet
