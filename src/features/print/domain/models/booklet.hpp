#pragma once

// A setlist printed as one booklet: the songs in print order (text songs as
// song sheets, PDF scores by file and page count), the words of the contents
// page and the break lines between songs; and the laid-out result, with the
// places where the scores' own pages go. Immutable values; any thread.

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/print/domain/models/print_options.hpp"
#include "features/print/domain/models/sheet_marks.hpp"
#include "features/print/domain/models/song_sheet.hpp"

namespace bramet {

struct BookletLabels {
    std::string subtitle;  // the song count under the title ("12 songs")
};

struct SheetBookletEntry {
    std::string title;
    std::optional<std::string> artist;
    SongSheet sheet;
    // Names the sheet's content for the layouts kept between renders; empty: never kept.
    std::string cacheKey;
};

struct PdfBookletEntry {
    std::string title;
    std::optional<std::string> artist;
    std::string path;
    int pageCount = 1;  // at least 1
};

using BookletEntry = std::variant<SheetBookletEntry, PdfBookletEntry>;
const std::string& entryTitle(const BookletEntry& entry);
const std::optional<std::string>& entryArtist(const BookletEntry& entry);

struct Booklet {
    std::string title;
    std::vector<BookletEntry> entries;
    BookletLabels labels;
    // Key i puts the line before entry i (from 0).
    std::map<int, std::string> breaks;

    // Only the breaks that stand between two entries: one before the first
    // or after the last is not printed.
    std::map<int, std::string> _betweenBreaks() const;
};

struct BookletPdfInsert {
    int at = 0;  // index from 0 of the first placeholder page
    std::string path;
    int pageCount = 0;
    bool operator==(const BookletPdfInsert&) const = default;
};

struct BookletLayout {
    std::vector<SheetPage> pages;  // contents, then every entry (a score as blank placeholders)
    PaperSize paper = PaperSize::a4;
    int songCount = 0;
    std::vector<BookletPdfInsert> inserts;  // in entry order
};

}  // namespace bramet
