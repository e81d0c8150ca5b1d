/*
 * Prepares an inspected backup for display: it sorts the songs, gives each a path of at most one
 * folder level, marks those already in the library and counts the entries of each setlist. The
 * version uuid is the last part of a song's path, which is how songbookProUuidOfPath gets it back
 * from a selected song.
 */
#include "features/import/domain/models/picked_songbook_pro.hpp"

#include <algorithm>
#include <map>

#include "core/text/text.hpp"

namespace bramet {

std::string PickedSongbookPro::fileNameOf(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string songbookProUuidOfPath(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

FolderImportPreview songbookProPreview(const PickedSongbookPro& picked, const std::set<std::string>& inLibrary) {
    const auto& manifest = picked.bundle.manifest;
    std::vector<const ScoreEntry*> scores;
    scores.reserve(manifest.scores.size());
    for (const auto& s : manifest.scores) scores.push_back(&s);
    // Titles are lower-cased once, not at each comparison. The keys are addresses inside the
    // manifest, which stays unchanged while this runs.
    std::map<const ScoreEntry*, std::string> lower;
    for (const auto* s : scores) lower[s] = text::toLower(s->title);
    std::sort(scores.begin(), scores.end(), [&](const ScoreEntry* a, const ScoreEntry* b) {
        const auto& la = lower[a];
        const auto& lb = lower[b];
        // The uuid settles equal titles, so the order does not depend on that of the backup.
        return la != lb ? la < lb : a->uuid < b->uuid;
    });

    FolderImportPreview preview;
    preview.source = FolderImportSource::songbookPro;
    preview.skippedSongs = picked.bundle.skippedSongs;
    preview.songsPastLimit = picked.bundle.songsPastLimit;
    preview.name = picked.fileName;
    preview.fromApp = "SongBook Pro";
    for (const auto* s : scores) {
        std::string path = s->uuid;
        if (auto folder = picked.bundle.songFolders.find(s->uuid); folder != picked.bundle.songFolders.end()) {
            // A folder "Rock/Pop" becomes "Rock Pop/<uuid>"; its own slash would otherwise add a
            // level.
            path = text::replaceAll(folder->second, "/", " ") + "/" + s->uuid;
        }
        preview.songs.push_back({std::move(path), s->title, s->artist, inLibrary.contains(s->uuid), true});
    }
    std::map<std::string, int> counts;
    for (const auto& item : manifest.setlistItems) ++counts[item.setlistUuid];
    for (const auto& setlist : manifest.setlists) {
        // A setlist without items has no entry in counts, and operator[] then yields 0.
        preview.setlists.push_back({setlist.uuid, setlist.name, counts[setlist.uuid], false});
    }
    return preview;
}

}  // namespace bramet
