#include "features/viewer/presentation/annotations/text_line_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text/text.hpp"
#include "core/text/text_offsets.hpp"
#include "features/viewer/presentation/paint/sheet_text_cache.hpp"

namespace bramet {

namespace {

// The byte index of the cluster start at or before `byte`.
int clusterStart(PangoLayout* layout, int byte) {
    const char* text = pango_layout_get_text(layout);
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &count);
    glong offset = g_utf8_pointer_to_offset(text, text + byte);
    while (offset > 0 && offset < count && !attrs[offset].is_cursor_position) --offset;
    return static_cast<int>(g_utf8_offset_to_pointer(text, offset) - text);
}

// One run as placed: its layout, the top left of the layout and its size in
// the line's coordinates (where the painter puts it: the font's height in the
// middle of the line box), and its place in the line's count.
struct PlacedRun {
    PangoLayout* layout = nullptr;
    double left = 0, top = 0, width = 0, height = 0;
    int start = 0;
    int length = 0;
};

template <typename Visit>
void forEachRun(const DisplayList& list, const AnnotationLineMarker& marker, SheetTextCache& texts,
                const FontFamilies& families, Visit visit) {
    const auto& runs = list.textRuns();
    int start = 0;
    for (std::size_t i = marker.firstRun; i < marker.firstRun + marker.runCount && i < runs.size(); ++i) {
        const auto& run = runs[i];
        PlacedRun placed;
        placed.layout = texts.layout(run.text, run.style, families);
        PangoRectangle logical;
        pango_layout_get_extents(placed.layout, nullptr, &logical);
        placed.width = static_cast<double>(logical.width) / PANGO_SCALE;
        placed.height = static_cast<double>(logical.height) / PANGO_SCALE;
        placed.left = run.x;
        placed.top = run.y + (run.style.lineBox() - placed.height) / 2;
        placed.start = start;
        placed.length = static_cast<int>(text::utf16Length(run.text));
        start += placed.length;
        if (!visit(placed)) return;
    }
}

InkPoint originIn(const PlacedRun& run, int unit) {
    PangoRectangle pos;
    pango_layout_index_to_pos(run.layout, pangoIndexOfUnit(run.layout, static_cast<std::size_t>(unit)), &pos);
    return {run.left + static_cast<double>(pos.x) / PANGO_SCALE, run.top + static_cast<double>(pos.y) / PANGO_SCALE};
}

}  // namespace

int pangoIndexOfUnit(PangoLayout* layout, std::size_t unit) {
    const char* text = pango_layout_get_text(layout);
    return clusterStart(layout, static_cast<int>(text::utf8OffsetOfUtf16(text, unit)));
}

std::size_t unitOfPangoIndex(PangoLayout* layout, int index) {
    const char* text = pango_layout_get_text(layout);
    const int size = static_cast<int>(std::string_view(text).size());
    // A byte inside a character first goes back to that character's start.
    const std::size_t units = text::utf16OffsetOfUtf8(text, static_cast<std::size_t>(std::clamp(index, 0, size)));
    return text::utf16OffsetOfUtf8(text, static_cast<std::size_t>(pangoIndexOfUnit(layout, units)));
}

std::optional<InkPoint> TextLineGeometry::charOrigin(int index) const {
    std::optional<InkPoint> out;
    if (index < 0) return out;
    forEachRun(_list, _marker, _texts, _families, [&](const PlacedRun& run) {
        if (index < run.start || index >= run.start + run.length) return true;
        out = originIn(run, index - run.start);
        return false;
    });
    return out;
}

std::optional<CharAt> TextLineGeometry::charNear(double x, double y) const {
    std::optional<CharAt> best;
    double bestScore = std::numeric_limits<double>::infinity();
    forEachRun(_list, _marker, _texts, _families, [&](const PlacedRun& run) {
        const double dx = x < run.left ? run.left - x : x > run.left + run.width ? x - (run.left + run.width) : 0;
        const double dy = y < run.top ? run.top - y : y > run.top + run.height ? y - (run.top + run.height) : 0;
        // Being on the right line matters far more than being near it sideways.
        const double score = dy * 10000 + dx;
        if (!(score < bestScore)) return true;
        int index = 0, trailing = 0;
        pango_layout_xy_to_index(run.layout, static_cast<int>(std::lround((x - run.left) * PANGO_SCALE)),
                                 static_cast<int>(std::lround((y - run.top) * PANGO_SCALE)), &index, &trailing);
        // The caret position nearest the point: past the cluster on its trailing half.
        const char* text = pango_layout_get_text(run.layout);
        const char* at = text + index;
        for (int i = 0; i < trailing && *at; ++i) at = g_utf8_next_char(at);
        int pos = static_cast<int>(unitOfPangoIndex(run.layout, static_cast<int>(at - text)));
        pos = std::clamp(pos, 0, std::max(run.length - 1, 0));
        pos = static_cast<int>(unitOfPangoIndex(run.layout, pangoIndexOfUnit(run.layout, static_cast<std::size_t>(pos))));
        best = CharAt{run.start + pos, originIn(run, pos)};
        bestScore = score;
        return true;
    });
    return best;
}

}  // namespace bramet
