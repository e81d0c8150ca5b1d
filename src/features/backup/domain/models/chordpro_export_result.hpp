#pragma once

// What a ChordPro export wrote: the zip's path (empty when nothing was
// written) and how many text and PDF files it holds. Plain value.

#include <string>

namespace bramet {

struct ChordProExportResult {
    std::string path;
    int textCount = 0;
    int pdfCount = 0;
    bool operator==(const ChordProExportResult&) const = default;
};

}  // namespace bramet
