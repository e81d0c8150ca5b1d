#pragma once

// What the folder import screen shows of a picked folder before anything is
// stored. Immutable values; any thread.

#include <optional>
#include <string>
#include <vector>

#include "features/import/domain/models/songbook_pro_skipped_song.hpp"

namespace bramet {

enum class FolderImportSource { folder, songbookPro };

struct FolderImportSong {
    std::string path;  // relative path, "/" between parts
    std::string title;
    std::optional<std::string> artist;
    bool inLibrary = false;
    bool readable = false;

    // The folders on the path, outermost first (the file name left out).
    std::vector<std::string> folders() const;
    // The outermost folder; none for a song at the top.
    std::optional<std::string> firstFolder() const;
    bool operator==(const FolderImportSong&) const = default;
};

struct FolderImportSetlist {
    std::string key;  // the setlist file's relative path
    std::string name;
    int songCount = 0;
    bool inLibrary = false;
    bool operator==(const FolderImportSetlist&) const = default;
};

struct FolderImportPreview {
    FolderImportSource source = FolderImportSource::folder;
    std::vector<SongbookProSkippedSong> skippedSongs;
    std::size_t songsPastLimit = 0;  // a backup's songs past the import's number
    std::optional<std::string> name;
    std::string fromApp;  // the app whose backup this is; empty: a plain folder or zip
    std::vector<FolderImportSong> songs;
    std::vector<FolderImportSetlist> setlists;

    // The distinct first folders of the songs, in order of first appearance.
    std::vector<std::string> folders() const;
    bool operator==(const FolderImportPreview&) const = default;
};

}  // namespace bramet
