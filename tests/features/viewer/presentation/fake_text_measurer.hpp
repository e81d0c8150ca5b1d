#pragma once

// A measurer with a fixed advance per character (a fraction of the font
// size), so layouts in tests have round, predictable sizes.

#include <cstddef>
#include <string_view>

#include "core/text/text.hpp"
#include "features/viewer/presentation/layout/chord_names.hpp"
#include "features/viewer/presentation/layout/line_context.hpp"
#include "features/viewer/presentation/layout/text_measurer.hpp"

namespace bramet::test {

class FakeTextMeasurer : public TextMeasurer {
public:
    explicit FakeTextMeasurer(double advance = 0.5) : _advance(advance) {}
    double width(std::string_view text, const SheetTextStyle& style) override {
        ++calls;
        std::size_t n = 0;
        for (std::size_t i = 0; i < text.size();) {
            text::decodeUtf8(text, i);
            ++n;
        }
        return static_cast<double>(n) * (_advance * style.size + style.letterSpacing);
    }
    FontExtents extents(const SheetTextStyle& style) override { return {0.8 * style.size, 0.2 * style.size}; }
    int calls = 0;

private:
    double _advance;
};

// A line context over the fake measurer and a fresh name cache.
struct FakeLineContext {
    FakeTextMeasurer measurer;
    ChordNameCache names;
    SheetScope scope;
    LineContext ctx{measurer, names, scope};
};

}  // namespace bramet::test
