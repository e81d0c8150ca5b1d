#pragma once

// The whole ChordPro sheet as one display list, top to bottom: the header,
// room for the chord strip, the lines in one or two columns with key-change
// dividers and room for proposal banners, and the source note. The rooms
// are slots the sheet's view puts widgets on. Laid out once per change of
// its inputs; its height is the scroll extent. Pure; main thread only.

#include <functional>
#include <optional>
#include <string>

#include "features/viewer/presentation/layout/display_list.hpp"
#include "features/viewer/presentation/layout/line_context.hpp"
#include "features/viewer/presentation/layout/sheet_composition.hpp"
#include "features/viewer/presentation/layout/sheet_header.hpp"

namespace bramet {

struct SheetPadding {
    double left = 16, top = 16, right = 16, bottom = 16;
    bool operator==(const SheetPadding&) const = default;
};

struct ChordProSheetInput {
    const SheetComposition* composition = nullptr;
    SheetHeaderInput header;
    std::optional<std::string> sourceNote;
    bool sourceLink = false;
    SheetPadding padding;
    int columns = 1;
    // The height of a proposal banner at a width; none: banners take no room.
    std::function<double(double width)> bannerHeight;
    // The chord strip laid out for a width; none: no strip.
    std::function<LayoutBox(double width)> strip;
    // The window's width, which picks the column gap; none: the sheet's own.
    std::optional<double> windowWidth;
};

// The gap between two columns for a window width.
inline double columnGapFor(double width) { return width >= 600 ? 40 : 24; }

DisplayList layoutChordProSheet(const ChordProSheetInput& input, double width, LineContext& ctx);

}  // namespace bramet
