/*
 * Stacks the whole sheet from top to bottom into one display list: header, chord strip, lines,
 * then the source note. Parts are laid out from their own origin and moved by the left padding and
 * the running y, which grows by the height of what was placed. Hits, regions and slots must be
 * moved by the same amount as the drawing, or taps and overlaid controls would miss it.
 */
#include "features/viewer/presentation/layout/chordpro_sheet_layout.hpp"

#include <algorithm>

#include "features/viewer/presentation/layout/chord_strip_layout.hpp"
#include "features/viewer/presentation/layout/sheet_layout.hpp"

namespace bramet {

namespace {

void addBox(DisplayList& list, const LayoutBox& box, double x, double y) {
    // A box with nothing to draw makes no entry, though callers still advance y by its height.
    if (box.items.empty()) return;
    DisplayEntry entry{{x, y, box.width, box.height}, {}};
    entry.items.reserve(box.items.size());
    for (const auto& p : box.items) entry.items.push_back(translated(p, x, y));
    list.add(std::move(entry));
}

}  // namespace

DisplayList layoutChordProSheet(const ChordProSheetInput& in, double width, LineContext& ctx) {
    const auto& sheet = *in.composition;
    const auto& pad = in.padding;
    double inner = std::max(0.0, width - pad.left - pad.right);
    DisplayList list;
    double y = 0;

    auto header = layoutSheetHeader(in.header, inner, ctx);
    addBox(list, header.box, pad.left, y);
    for (auto r : header.regions) {
        r.rect.x += pad.left;
        r.rect.y += y;
        list.addRegion(std::move(r));
    }
    if (header.cover) {
        Rect c = *header.cover;
        c.x += pad.left;
        c.y += y;
        list.addSlot(SheetSlot{SlotKind::cover, c, 0});
    }
    y += header.box.height;

    if (!sheet.stripChords.empty() && in.strip) {
        LayoutBox strip = in.strip(inner);
        // A strip of no height adds neither a slot nor the gap of 12.
        if (strip.height > 0) {
            addBox(list, strip, pad.left, y);
            for (auto h : strip.hits) {
                h.rect.x += pad.left;
                h.rect.y += y;
                list.addHit(std::move(h));
            }
            // The title row holds the strip's buttons; the region is the whole strip.
            list.addSlot(SheetSlot{SlotKind::chordStrip, {pad.left, y, inner, chord_strip::titleHeight()}, 0});
            list.addRegion(SheetRegion{"chord_strip", {pad.left, y, inner, strip.height}, ""});
            y += strip.height + 12;
        }
    }

    // Two columns need at least two lines.
    SheetLayoutInput linesIn{&sheet.lines, &sheet.lineSettings, in.columns, columnGapFor(in.windowWidth.value_or(width)), 2, &sheet,
                             in.bannerHeight};
    // Laid out from its own origin, so the column split sees the inner width and the offset is
    // applied on append.
    DisplayList lines = layoutSheet(linesIn, inner, ctx);
    list.append(lines, pad.left, y);
    // The bottom padding goes between the lines and the source note; below the note comes a fixed
    // 32.
    y += lines.height() + pad.bottom;

    if (in.sourceNote) {
        auto note = layoutSourceNote(*in.sourceNote, inner, ctx);
        addBox(list, note, pad.left, y);
        list.addRegion(SheetRegion{"source_note", {pad.left, y, inner, note.height}, *in.sourceNote});
        if (in.sourceLink) list.addSlot(SheetSlot{SlotKind::sourceLink, {pad.left, y, inner, note.height}, 0});
        y += note.height + 32;
    }
    // The height is known once the last part has moved y, and finish comes after everything has
    // been added.
    list.setSize(width, y);
    list.finish();
    return list;
}

}  // namespace bramet
