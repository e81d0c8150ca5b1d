#pragma once

// The pages of PDF scores in a booklet: counts a score's pages in advance,
// and copies each score's own pages over the blank placeholders the layout
// left for it in the written booklet. Score files are outside input: one
// that cannot be read (damaged, encrypted, gone) is left out and named, its
// placeholders stay blank, and the rest of the booklet is still merged.
// Every opened document is closed on every path. Blocking: call on a worker.

#include <optional>
#include <string>
#include <vector>

#include "features/print/domain/models/booklet.hpp"

namespace bramet {

struct MergedBooklet {
    std::string bytes;
    std::vector<std::string> leftOut;  // paths of the scores that could not be copied
};

class BookletPdfPages {
public:
    // The page count of the PDF at `path`; none when it cannot be opened or read.
    static std::optional<int> countPages(const std::string& path);
    // The booklet with the score pages in place; with no inserts the same bytes.
    // Throws std::runtime_error when the booklet itself cannot be read or written.
    static MergedBooklet insert(const std::string& bookletBytes, const std::vector<BookletPdfInsert>& inserts);
};

}  // namespace bramet
