#pragma once

// Lays a setlist booklet out: every text song through the sheet layout
// engine with its own footer off (fit, size and columns apply per song), a
// PDF score as blank placeholder pages recorded as an insert, and in front
// the contents pages: title, song count, one numbered row per song with its
// first page, and the break lines, at the largest size from 20 down to 11.5
// that fits one page. Text songs get the booklet's footer. Pure given its
// measurer; runs on the render worker.

#include <string>
#include <string_view>

#include "features/print/domain/models/booklet.hpp"
#include "features/print/domain/models/print_options.hpp"
#include "features/print/domain/services/sheet_text_measurer.hpp"

namespace bramet {

class BookletLayoutEngine {
public:
    explicit BookletLayoutEngine(const SheetTextMeasurer& measurer) : _measurer(measurer) {}

    BookletLayout layout(const Booklet& booklet, const PrintOptions& options) const;

    // The contents' body size for `rows` rows on paper of height `pageHeight`.
    static double indexFontSize(int rows, double pageHeight);
    static double indexHeaderHeight(double fontSize);
    static int rowsPerPage(double top, double fontSize, double pageHeight);

    // `text` unchanged when it fits in `maxWidth`, else cut with "…".
    std::string fit(std::string_view text, SheetFont font, double size, double maxWidth) const;

private:
    const SheetTextMeasurer& _measurer;
};

}  // namespace bramet
