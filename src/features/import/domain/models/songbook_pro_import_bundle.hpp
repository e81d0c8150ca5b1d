#pragma once

// What a SongBook Pro backup becomes before anything is stored: the entry
// records of a backup archive's library (scores, their settings, tags,
// setlists and setlist items), the PDF files of its PDF songs, the songs
// left out with their reason, and the first folder of each song. Immutable
// value; any thread. PDF bytes are shared, never copied, when a bundle is
// cut down.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/backup/domain/models/library_manifest.hpp"
#include "features/import/domain/models/songbook_pro_skipped_song.hpp"

namespace bramet {

struct SongbookProImportedPdf {
    std::string scoreUuid;
    std::shared_ptr<const std::string> bytes;
    bool operator==(const SongbookProImportedPdf& other) const {
        return scoreUuid == other.scoreUuid && (bytes == other.bytes || (bytes && other.bytes && *bytes == *other.bytes));
    }
};

struct SongbookProImportBundle {
    LibraryManifest manifest;
    std::vector<SongbookProImportedPdf> pdfs;
    std::vector<SongbookProSkippedSong> skippedSongs;
    // Version uuid -> the name of its first folder, for versions in a folder.
    std::map<std::string, std::string> songFolders;
    // Songs of the backup past the number one import takes (counted, not listed).
    std::size_t songsPastLimit = 0;

    // The chosen versions and setlists only: their scores, PDFs and
    // settings; the items of chosen setlists that point to a chosen version
    // (or to none); the tags the remaining scores use. Skipped songs and
    // song folders stay as they are.
    SongbookProImportBundle only(const std::set<std::string>& scoreUuids,
                                 const std::set<std::string>& setlistUuids) const;

    bool operator==(const SongbookProImportBundle&) const = default;
};

}  // namespace bramet
