#pragma once

// What every line layout reads besides its line: the measurer, the chord
// name cache and the inherited scope. Main thread only.

#include <string>
#include <string_view>

#include "features/scores/presentation/viewer/layout/chord_names.hpp"
#include "features/scores/presentation/viewer/layout/sheet_scope.hpp"
#include "features/scores/presentation/viewer/layout/text_measurer.hpp"
#include "features/scores/presentation/viewer/providers/viewer_settings.hpp"

namespace bramet {

struct LineContext {
    TextMeasurer& measurer;
    ChordNameCache& names;
    const SheetScope& scope;

    std::string displayName(std::string_view chord, const ViewerSettings& s) { return names.displayName(chord, s); }
};

// The chip text style (bold, line height 1.1) and the lyric style.
inline SheetTextStyle chipTextStyle(double size) { return SheetTextStyle{.size = size, .weight = 700, .lineHeight = 1.1}; }
inline SheetTextStyle lyricTextStyle(double size) { return SheetTextStyle{.size = size, .lineHeight = 1.2}; }

}  // namespace bramet
