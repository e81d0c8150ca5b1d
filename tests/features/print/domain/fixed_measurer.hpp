#pragma once

// A text measurer for layout tests: every character advances half the size
// (0.6 in mono), so expected positions can be worked out by hand.

#include <string_view>

#include "features/print/domain/services/sheet_text_measurer.hpp"

namespace bramet::test {

class FixedMeasurer final : public SheetTextMeasurer {
public:
    double width(std::string_view text, SheetFont font, double size, double letterSpacing = 0) const override {
        int chars = 0;
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80) ++chars;
        if (chars == 0) return 0;
        const double advance = font == SheetFont::mono ? 0.6 : 0.5;
        return chars * advance * size + letterSpacing * (chars - 1);
    }
};

}  // namespace bramet::test
