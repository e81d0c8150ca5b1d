/*
 * Builds a booklet's pages in one list: contents first, then the entries in order. Entries are
 * laid out before the contents, because the contents print each entry's first page, which depends
 * on the page counts before it and on the number of contents pages. The row arithmetic that
 * predicts that number must agree with the loop that draws the rows. Song layouts may come from a
 * shared store guarded by a mutex; they are stored without the footer, which depends on the place
 * in the booklet.
 */
#include "features/print/domain/services/booklet_layout_engine.hpp"

#include <algorithm>
#include <cmath>

#include "features/print/domain/services/sheet_layout_engine.hpp"

namespace bramet {

namespace {

constexpr double kMargin = 40;
constexpr double kBottom = 36 + 16;

// 1.5 times the body size but at least 22: a body of 20 gives 30, a body of 11.5 gives 22 instead
// of 17.25.
double titleSize(double d) { return std::max(1.5 * d, 22.0); }

// Drops the last UTF-8 character of `text`.
void popCharacter(std::string& text) {
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        text.pop_back();
        // Bytes of the form 10xxxxxx continue a character, so popping goes on until its first byte
        // is gone; a two-byte "é" loses both.
        if ((c & 0xC0) != 0x80) return;
    }
}

struct Row {
    int entry = -1;  // -1 for a break line
    std::string breakText;
};

}  // namespace

// Hands out a copy made under the lock, so the caller may move from it or draw on it without
// touching the store.
std::optional<std::vector<SheetPage>> BookletSongLayouts::find(const std::string& key) const {
    std::lock_guard<std::mutex> held(_lock);
    auto found = _pages.find(key);
    if (found == _pages.end()) return std::nullopt;
    return found->second;
}

void BookletSongLayouts::keep(const std::string& key, std::vector<SheetPage> pages) {
    std::lock_guard<std::mutex> held(_lock);
    _pages.insert_or_assign(key, std::move(pages));
}

// Where the first row's band begins, below title, subtitle and rule. For a body of 20: 30 * 1.2 +
// 40 + 17.6 + 32.4 = 126.
double BookletLayoutEngine::indexHeaderHeight(double d) { return titleSize(d) * 1.2 + 40 + 17.6 + 1.8 * d * 0.9; }

// Rows are 1.8 body sizes apart. With top 126, size 20 and height 842, (842 - 52 - 126) / 36 =
// 18.4 gives 18 rows. The minimum of 1 keeps the result usable as a divisor.
int BookletLayoutEngine::rowsPerPage(double top, double d, double pageHeight) {
    return std::max(1, static_cast<int>(std::floor((pageHeight - kBottom - top) / (1.8 * d))));
}

double BookletLayoutEngine::indexFontSize(int rows, double pageHeight) {
    // Whole steps of half a point, so no rounding drift creeps into the sizes.
    for (int step = 0; step <= 17; ++step) {
        const double d = 20 - 0.5 * step;
        if (rows <= rowsPerPage(indexHeaderHeight(d), d, pageHeight)) return d;
    }
    // Even the smallest size tried, 20 - 0.5 * 17 = 11.5, needs more than one page, so the
    // contents run on at that size.
    return 11.5;
}

// Cuts whole characters from the end, measuring with the "…" each time, then drops blanks left
// before it. If not even the "…" fits, or `maxWidth` is negative, the result is "…" alone.
std::string BookletLayoutEngine::fit(std::string_view text, SheetFont font, double size, double maxWidth) const {
    if (_measurer.width(text, font, size) <= maxWidth) return std::string(text);
    std::string cut(text);
    while (!cut.empty() && _measurer.width(cut + "…", font, size) > maxWidth) popCharacter(cut);
    while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\t')) cut.pop_back();
    return cut + "…";
}

BookletLayout BookletLayoutEngine::layout(const Booklet& booklet, const PrintOptions& options) const {
    const double pw = paperWidth(options.paper), ph = paperHeight(options.paper);
    const double right = pw - kMargin;
    const int count = static_cast<int>(booklet.entries.size());
    const auto breaks = booklet._betweenBreaks();

    // 1. Every entry on its own pages.
    std::vector<std::vector<SheetPage>> entryPages(booklet.entries.size());
    SheetLayoutEngine songs(_measurer, SheetFooter::hidden);
    for (int i = 0; i < count; ++i) {
        if (const auto* text = std::get_if<SheetBookletEntry>(&booklet.entries[i])) {
            const std::string key = text->cacheKey + "\n" + options.toString();
            // An entry with an empty key is neither looked up nor stored, since all such entries
            // would otherwise share one layout.
            const bool kept = _songLayouts && !text->cacheKey.empty();
            if (auto found = kept ? _songLayouts->find(key) : std::nullopt) {
                entryPages[i] = std::move(*found);
                continue;
            }
            entryPages[i] = songs.layout(text->sheet, options).pages;
            // Stores a copy now, before the footer marks are added to these pages further down.
            if (kept) _songLayouts->keep(key, entryPages[i]);
        } else {
            const auto& pdf = std::get<PdfBookletEntry>(booklet.entries[i]);
            // A page count of zero or less still takes one placeholder page.
            entryPages[i].assign(std::max(1, pdf.pageCount), SheetPage{});
        }
    }

    // 2.–5. The contents' size and page count.
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        // A break stored under i gets its own row just above entry i and counts towards the size
        // and page count.
        if (auto found = breaks.find(i); found != breaks.end()) rows.push_back({-1, found->second});
        rows.push_back({i, {}});
    }
    const int rowCount = static_cast<int>(rows.size());
    const double d = indexFontSize(rowCount, ph);
    const double header = indexHeaderHeight(d);
    const int firstRows = rowsPerPage(header, d, ph);
    const int laterRows = rowsPerPage(40, d, ph);
    // Rounds the overflow up to whole pages. With 33 first and 36 later rows, 69 rows make 1 + 71
    // / 36 = 2 pages and 70 make 1 + 72 / 36 = 3.
    const int indexPages = rowCount <= firstRows ? 1 : 1 + (rowCount - firstRows + laterRows - 1) / laterRows;

    // 6. The first page of each entry, counted from 1.
    std::vector<int> firstPage(booklet.entries.size());
    // With one contents page, entries of 2 and 3 pages start on pages 2 and 4.
    int next = indexPages + 1;
    for (int i = 0; i < count; ++i) {
        firstPage[i] = next;
        next += static_cast<int>(entryPages[i].size());
    }

    BookletLayout result;
    result.paper = options.paper;
    result.songCount = count;

    // The contents pages.
    const double big = titleSize(d);
    SheetPage page;
    page.marks.push_back(TextMark{kMargin, 40 + big, booklet.title, SheetFont::bold, big, SheetInk::text});
    page.marks.push_back(
        TextMark{kMargin, 40 + big + 17.6, booklet.labels.subtitle, SheetFont::regular, 11, SheetInk::muted});
    const double ruleY = 40 + big + 17.6 + 0.9 * d;
    page.marks.push_back(LineMark{kMargin, ruleY, right, ruleY, 0.5, SheetInk::rule});
    // The last entry's number sets the width of the number column; each number is right-aligned in
    // it.
    const double numberWidth = _measurer.width(std::to_string(count) + ".", SheetFont::regular, d);
    const double titleX = kMargin + numberWidth + 0.8 * d;
    double top = header;
    int rowsLeft = firstRows, row = 0;
    for (const Row& r : rows) {
        // Tested before a row is drawn, so a new page is started only when a row is waiting for
        // it.
        if (rowsLeft == 0) {
            result.pages.push_back(std::move(page));
            page = SheetPage{};
            top = 40;
            rowsLeft = laterRows;
            row = 0;
        }
        // A baseline, one body size below the row's top: with top 126 and size 20, the rows sit at
        // 146, 182 and so on.
        const double y = top + row * 1.8 * d + d;
        if (r.entry < 0) {
            const double w = _measurer.width(r.breakText, SheetFont::regular, d);
            page.marks.push_back(
                TextMark{(kMargin + right - w) / 2, y, r.breakText, SheetFont::regular, d, SheetInk::muted});
        } else {
            const BookletEntry& entry = booklet.entries[r.entry];
            const std::string number = std::to_string(r.entry + 1) + ".";
            page.marks.push_back(TextMark{kMargin + numberWidth - _measurer.width(number, SheetFont::regular, d), y,
                                          number, SheetFont::regular, d, SheetInk::muted});
            // Stays 0 without page numbers, which leaves the title that much more room.
            double pageNumberWidth = 0;
            if (options.pageNumbers) {
                const std::string at = std::to_string(firstPage[r.entry]);
                pageNumberWidth = _measurer.width(at, SheetFont::bold, d);
                page.marks.push_back(TextMark{right - pageNumberWidth, y, at, SheetFont::bold, d, SheetInk::text});
            }
            const double room = right - titleX - pageNumberWidth - 1.2 * d;
            const std::string title = fit(entryTitle(entry), SheetFont::bold, d, room);
            const double titleWidth = _measurer.width(title, SheetFont::bold, d);
            page.marks.push_back(TextMark{titleX, y, title, SheetFont::bold, d, SheetInk::text});
            const auto& artist = entryArtist(entry);
            const double left = room - titleWidth - 0.6 * d;
            // The artist is dropped when little room is left. At size 20 with room 400, a title of
            // 330 leaves 58, not above 60, so none is printed; a title of 320 leaves 68.
            if (artist && !artist->empty() && left > 3 * d) {
                page.marks.push_back(TextMark{titleX + titleWidth + 0.6 * d, y,
                                              fit(*artist, SheetFont::regular, d, left), SheetFont::regular, d,
                                              SheetInk::muted});
            }
        }
        ++row;
        --rowsLeft;
    }
    result.pages.push_back(std::move(page));

    // The entries, with the booklet's footer on text pages.
    const double footerY = ph - 36 + 8;
    for (int i = 0; i < count; ++i) {
        if (const auto* pdf = std::get_if<PdfBookletEntry>(&booklet.entries[i])) {
            // Taken before the placeholders are appended, so it is the zero-based index of the
            // first of them.
            result.inserts.push_back({static_cast<int>(result.pages.size()), pdf->path,
                                      static_cast<int>(entryPages[i].size())});
            for (auto& placeholder : entryPages[i]) result.pages.push_back(std::move(placeholder));
            continue;
        }
        const std::string& title = entryTitle(booklet.entries[i]);
        for (auto& songPage : entryPages[i]) {
            // The switch governs the whole footer: without page numbers the song title is left out
            // too.
            if (options.pageNumbers) {
                // The page is not appended yet, hence the + 1; this counts from 1 as the contents
                // do.
                const std::string number = std::to_string(result.pages.size() + 1);
                const double w = _measurer.width(number, SheetFont::bold, 9);
                songPage.marks.push_back(TextMark{pw - kMargin - w, footerY, number, SheetFont::bold, 9, SheetInk::muted});
                songPage.marks.push_back(TextMark{kMargin, footerY,
                                                  fit(title, SheetFont::regular, 8, pw - kMargin - kMargin - w - 16),
                                                  SheetFont::regular, 8, SheetInk::muted});
            }
            result.pages.push_back(std::move(songPage));
        }
    }
    return result;
}

}  // namespace bramet
