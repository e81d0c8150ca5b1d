/*
 * Paints stored ink over the sheet lines near the clip and lists the lines for pointer input.
 * Painting groups the strokes by line and then by character, and draws each group from its
 * character's origin scaled by the font size, which reverses the conversion made when the stroke
 * was stored. Collecting shifts the layout's rectangles into another widget's coordinates.
 */
#include "features/viewer/presentation/annotations/text_annotation_layer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "features/viewer/presentation/annotations/annotation_strokes_painter.hpp"
#include "features/viewer/presentation/annotations/text_line_geometry.hpp"
#include "features/viewer/presentation/widgets/sheet_canvas.hpp"

namespace bramet {

void paintTextAnnotations(cairo_t* cr, const DisplayList& list, const StrokeList& strokes, const Rect& clip,
                          SheetTextCache& texts, const FontFamilies& families) {
    std::map<int, StrokeList> byLine;
    for (const auto& s : strokes) {
        // Strokes with another kind of anchor are left out.
        if (const auto* a = std::get_if<TextLineAnchor>(&s->anchor)) byLine[a->line].push_back(s);
    }
    if (byLine.empty()) return;
    // With a clip from 1000 to 1600, lines touching 750 to 1850 are painted.
    const double top = clip.y - kInkPaintReach, bottom = clip.bottom() + kInkPaintReach;
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& marker : list.lineMarkers()) {
        if (marker.rect.bottom() < top || marker.rect.y > bottom) continue;
        auto group = byLine.find(marker.lineIndex);
        // A line drawn twice (a repeated chorus) carries its ink once.
        if (group == byLine.end()) continue;
        StrokeList lineStrokes = std::move(group->second);
        byLine.erase(group);
        // By character, in order of first appearance.
        std::vector<std::pair<std::optional<int>, StrokeList>> parts;
        for (const auto& s : lineStrokes) {
            const auto character = std::get<TextLineAnchor>(s->anchor).character;
            auto it = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first == character; });
            if (it == parts.end()) it = parts.insert(parts.end(), {character, {}});
            it->second.push_back(s);
        }
        TextLineGeometry geometry(list, marker, texts, families);
        for (auto& [character, part] : parts) {
            // Ink of a character the text no longer has starts at the line's top left.
            InkPoint origin;
            if (character) origin = geometry.charOrigin(*character).value_or(InkPoint{});
            // Saved and restored around each group, so one group's translation does not add to the
            // next.
            cairo_save(cr);
            cairo_translate(cr, marker.rect.x + origin.x, marker.rect.y + origin.y);
            // Points are in em, so the font size is the scale that brings them to sheet units.
            AnnotationStrokesPainter painter{std::move(part), std::nullopt, nullptr, marker.fontSize};
            painter.paint(cr, inf, inf);
            cairo_restore(cr);
        }
    }
}

std::vector<CollectedLine> collectAnnotationLines(SheetCanvas& sheet, Gtk::Widget& box) {
    std::vector<CollectedLine> out;
    const auto& list = sheet.displayList();
    out.reserve(list.lineMarkers().size());
    int dx = 0, dy = 0;
    sheet.translate_coordinates(box, 0, 0, dx, dy);
    const double left = sheet.insets().left + dx;
    // Layout positions ignore scrolling: a line at y 500 with a top inset of 20 and an offset of
    // 300 lands at 220, plus dy.
    const double top = sheet.insets().top - sheet.offset() + dy;
    for (const auto& m : list.lineMarkers()) {
        Rect r = m.rect;
        r.x += left;
        r.y += top;
        // The marker points into the sheet's own display list, which is why list is bound by
        // reference above.
        out.push_back(CollectedLine{m.fontSize, m.lineIndex, &m, r});
    }
    return out;
}

}  // namespace bramet
