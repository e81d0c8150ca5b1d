#pragma once

// What the layout engines ask of the PDF side: the advance width of a text in
// one of the print faces, so what fits in the layout is what prints.

#include <string_view>

#include "features/print/domain/models/sheet_marks.hpp"

namespace bramet {

class SheetTextMeasurer {
public:
    virtual ~SheetTextMeasurer() = default;
    // Points; an empty text measures 0. `letterSpacing` is added after each character but the last.
    virtual double width(std::string_view text, SheetFont font, double size, double letterSpacing = 0) const = 0;
};

}  // namespace bramet
