#pragma once

// Songs written as plain ChordPro files (and PDFs as they are) into one zip
// for other apps and other musicians. Every call blocks on file and database
// work: call it from a worker thread, never from the GTK main thread.

#include <string>

#include "features/scores/domain/utils/library/version_name.hpp"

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
};

}  // namespace bramet
