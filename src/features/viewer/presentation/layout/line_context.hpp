#pragma once

// What every line layout reads besides its line: the measurer, the chord
// name cache and the inherited scope. Main thread only.

#include <string>
#include <unordered_map>
#include <vector>
#include <string_view>

#include "features/songs/domain/models/chordpro_document.hpp"
#include "features/viewer/presentation/layout/chord_names.hpp"
#include "features/viewer/presentation/layout/layout_box.hpp"
#include "features/viewer/presentation/layout/sheet_scope.hpp"
#include "features/viewer/presentation/layout/text_measurer.hpp"
#include "features/viewer/presentation/providers/viewer_settings.hpp"

namespace bramet {

class TabBlockCache;

// The syllable blocks of lyric lines, which do not depend on the width: one
// sheet layout trying several column widths builds them once per line.
using SyllableBlockMemo = std::unordered_map<const ChordProLine*, std::vector<std::vector<LayoutBox>>>;

struct LineContext {
    TextMeasurer& measurer;
    ChordNameCache& names;
    const SheetScope& scope;
    // Set only while the settings and scope stay the same (one sheet layout).
    SyllableBlockMemo* syllableBlocks = nullptr;
    // The sheet on screen records its song lines and lyric runs for ink;
    // measuring passes leave it off and record nothing.
    bool annotationMarks = false;
    // The sheet's parsed tab blocks, kept across its layouts; none: each
    // layout parses its blocks.
    TabBlockCache* tabBlocks = nullptr;

    std::string displayName(std::string_view chord, const ViewerSettings& s) { return names.displayName(chord, s); }
};

// The chip text style (bold, line height 1.1) and the lyric style.
inline SheetTextStyle chipTextStyle(double size) { return SheetTextStyle{.size = size, .weight = 700, .lineHeight = 1.1}; }
inline SheetTextStyle lyricTextStyle(double size) { return SheetTextStyle{.size = size, .lineHeight = 1.2}; }

}  // namespace bramet
