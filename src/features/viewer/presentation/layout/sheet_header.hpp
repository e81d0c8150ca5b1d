#pragma once

// The head and foot of the ChordPro sheet: the full header (title, artist,
// key, tempo, capo and tag badges, room for the cover), the compact one
// (title, artist, key and capo in one wrap) or none, and the source note.
// Pure over the measurer; main thread only.

#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/score.hpp"
#include "features/viewer/presentation/layout/display_list.hpp"
#include "features/viewer/presentation/layout/layout_box.hpp"
#include "features/viewer/presentation/layout/line_context.hpp"
#include "features/viewer/presentation/layout/sheet_composition.hpp"

namespace bramet {

enum class ViewerHeaderStyle { none, compact, full };

struct HeaderTag {
    std::string name;
    int colorIndex = 0;
    bool operator==(const HeaderTag&) const = default;
};

struct SheetHeaderInput {
    ViewerHeaderStyle style = ViewerHeaderStyle::full;
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> keyBadge;
    int keySwatch = 0;
    std::optional<std::string> tempoBadge;
    std::optional<std::string> capoBadge;
    bool separator = false;  // between the metadata badges and the tags
    std::vector<HeaderTag> tags;
    bool cover = false;      // room for the 80-pixel cover at the right
    double top = 0;          // the page padding above the header
    bool strip = false;      // a chord strip follows (less space below)
    bool operator==(const SheetHeaderInput&) const = default;
};

// The header's values for a version under the sheet's derived values.
SheetHeaderInput headerInputOf(const Score& score, const SheetComposition& sheet, std::vector<HeaderTag> tags,
                               ViewerHeaderStyle style, bool compactDensity, bool covers, double top,
                               SectionLanguage language);

struct HeaderLayout {
    LayoutBox box;
    std::vector<SheetRegion> regions;  // "title", "artist", "key_badge", "tempo_badge", "capo_badge", "tag_badge"
    std::optional<Rect> cover;
};

HeaderLayout layoutSheetHeader(const SheetHeaderInput& input, double width, LineContext& ctx);

// The source note (rule, italic label), as wide as `width`, centred.
LayoutBox layoutSourceNote(const std::string& label, double width, LineContext& ctx);

// A text broken into rows at spaces to fit `width` (a word longer than the
// width stands alone on its row).
LayoutBox wrappedText(const std::string& text, const SheetTextStyle& style, Ink ink, double width,
                      TextMeasurer& measurer, RunAlign align = RunAlign::start);

}  // namespace bramet
