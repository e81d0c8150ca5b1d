#pragma once

// Where the characters of a song line are on the sheet, for ink anchored to
// them. The line's lyric runs are those the sheet's layout recorded, shaped
// by the same text cache the painter draws them with; run starts and origins
// are worked out anew at every call, so a new layout moves the ink with its
// characters. Character indexes count UTF-16 code units of the line's runs in
// reading order; an index inside a surrogate pair or a grapheme cluster
// stands for that cluster's start. Main thread only.

#include <pango/pango.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "features/viewer/presentation/layout/display_list.hpp"

namespace bramet {

class SheetTextCache;

struct InkPoint {
    double x = 0, y = 0;
    bool operator==(const InkPoint&) const = default;
};

// A character of a line and its origin, in the line's coordinates.
struct CharAt {
    int index = 0;
    InkPoint origin;
    bool operator==(const CharAt&) const = default;
};

// The Pango byte index of a UTF-16 position of the layout's text, and back;
// both land on the start of the grapheme cluster holding the position.
int pangoIndexOfUnit(PangoLayout* layout, std::size_t unit);
std::size_t unitOfPangoIndex(PangoLayout* layout, int index);

class TextLineGeometry {
public:
    TextLineGeometry(const DisplayList& list, const AnnotationLineMarker& marker, SheetTextCache& texts,
                     const FontFamilies& families)
        : _list(list), _marker(marker), _texts(texts), _families(families) {}

    // The top left of the character's caret; none when no run holds it.
    std::optional<InkPoint> charOrigin(int index) const;
    // The character nearest a point: the run nearest the point vertically
    // (then horizontally, then the earlier), the position nearest in it,
    // never past its last character. None on a line without lyrics.
    std::optional<CharAt> charNear(double x, double y) const;

private:
    const DisplayList& _list;
    const AnnotationLineMarker& _marker;
    SheetTextCache& _texts;
    const FontFamilies& _families;
};

}  // namespace bramet
