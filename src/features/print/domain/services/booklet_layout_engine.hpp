#pragma once

// Lays a setlist booklet out: every text song through the sheet layout
// engine with its own footer off (fit, size and columns apply per song), a
// PDF score as blank placeholder pages recorded as an insert, and in front
// the contents pages: title, song count, one numbered row per song with its
// first page, and the break lines, at the largest size from 20 down to 11.5
// that fits one page. Text songs get the booklet's footer. Pure given its
// measurer; runs on the render worker.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "features/print/domain/models/booklet.hpp"
#include "features/print/domain/models/print_options.hpp"
#include "features/print/domain/services/sheet_text_measurer.hpp"

namespace bramet {

// Song layouts kept across renders of one screen, by the entry's `cacheKey`
// and the options: a changed choice of songs re-lays only the contents, not
// every song's fit search. Shared by the render workers; thread-safe.
class BookletSongLayouts {
public:
    std::optional<std::vector<SheetPage>> find(const std::string& key) const;
    void keep(const std::string& key, std::vector<SheetPage> pages);

private:
    mutable std::mutex _lock;
    std::map<std::string, std::vector<SheetPage>> _pages;
};

class BookletLayoutEngine {
public:
    explicit BookletLayoutEngine(const SheetTextMeasurer& measurer,
                                 std::shared_ptr<BookletSongLayouts> songLayouts = nullptr)
        : _measurer(measurer), _songLayouts(std::move(songLayouts)) {}

    BookletLayout layout(const Booklet& booklet, const PrintOptions& options) const;

    // The contents' body size for `rows` rows on paper of height `pageHeight`.
    static double indexFontSize(int rows, double pageHeight);
    static double indexHeaderHeight(double fontSize);
    static int rowsPerPage(double top, double fontSize, double pageHeight);

    // `text` unchanged when it fits in `maxWidth`, else cut with "…".
    std::string fit(std::string_view text, SheetFont font, double size, double maxWidth) const;

private:
    const SheetTextMeasurer& _measurer;
    std::shared_ptr<BookletSongLayouts> _songLayouts;
};

}  // namespace bramet
