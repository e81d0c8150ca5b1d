#pragma once

// Songs written as plain ChordPro files (and PDFs as they are) into one zip
// for other apps and other musicians. Every call blocks on file and database
// work: call it from a worker thread, never from the GTK main thread.

#include <map>
#include <optional>
#include <string>

#include "features/songs/domain/utils/library/version_name.hpp"

namespace bramet {

struct ChordProExportResult {
    std::string path;  // the written zip; empty when nothing was written
    int textCount = 0;
    int pdfCount = 0;
    bool operator==(const ChordProExportResult&) const = default;
};

class ChordProExportService {
public:
    virtual ~ChordProExportService() = default;

    // One setlist's songs in its order, each in the entry's transposition,
    // capo, tempo and duration. Throws BackupError: fileNotFound when the
    // setlist is gone, writeError when the zip cannot be written.
    virtual ChordProExportResult exportSetlist(const std::string& setlistUuid, const VersionNames& names) = 0;
    // The library in folders by artist ("Unknown artist" names the folder of
    // songs without one): with `collectionFolders` (uuid → name) every
    // collection is a folder above them; with `collectionUuid` only that
    // collection is exported. Throws BackupError (writeError) when the zip
    // cannot be written; nothing to write gives the empty result.
    virtual ChordProExportResult exportLibrary(const std::optional<std::map<std::string, std::string>>& collectionFolders,
                                               const std::optional<std::string>& collectionUuid,
                                               const std::string& unknownArtist, const VersionNames& names) = 0;
};

}  // namespace bramet
