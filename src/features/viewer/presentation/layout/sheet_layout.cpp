/*
 * Turns visible score lines into a display list, stacking them in one column or splitting whole
 * blocks over two. layoutSheet first picks the lines to draw with sheetLines, which folds chord
 * rulers and repeat notes into their tab block, then lays each out through a memo keyed by width,
 * and last hands the boxes to emit, which moves them to sheet coordinates and records slots, hits,
 * markers and page blocks. Measuring comes before emitting because emit empties the boxes. The
 * drawn lines point into the caller's lines and settings and a per-key map, so all three must
 * outlive them.
 */
#include "features/viewer/presentation/layout/sheet_layout.hpp"

#include <map>

#include "features/songs/domain/utils/reading/score_blocks.hpp"
#include "features/songs/domain/utils/tab/tab_chord_columns.hpp"
#include "features/viewer/presentation/layout/chord_line_layout.hpp"
#include "features/viewer/presentation/layout/sheet_composition.hpp"
#include "features/viewer/presentation/layout/two_column_blocks.hpp"

namespace bramet {

namespace {

// One line the sheet draws, with what it carries along.
struct LaidSheetLine {
    int visibleIndex = 0;
    ChordLineInput input;
    std::optional<int> proposal;  // a banner stands above the line
    bool keyChange = false;
};

constexpr double kBannerMargin = 6;

// Rulers are marked in a pass of their own, so the main loop passes over them and the tab block
// one line later looks back for its ruler. With a ruler at 4, a tab at 5 and its repeat at 6, one
// drawn line comes out, with visibleIndex 5.
std::vector<LaidSheetLine> sheetLines(const std::vector<VisibleScoreLine>& lines, const ViewerSettings& settings,
                                  const SheetComposition* composition,
                                  std::map<std::optional<std::string>, ViewerSettings>& perKey) {
    std::vector<LaidSheetLine> out;
    std::vector<bool> skip(lines.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto* next = i + 1 < lines.size() ? &lines[i + 1].line : nullptr;
        if (isChordRulerOverTab(lines[i].line, next)) skip[i] = true;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (skip[i]) continue;
        const auto& v = lines[i];
        const ViewerSettings* own = &settings;
        if (composition && composition->degreesShown() && v.key) {
            auto it = perKey.find(v.key);
            // With degrees shown, lines of one key share one settings copy. A std::map keeps its
            // elements in place as it grows, so the pointers taken here stay valid; a vector would
            // break them.
            if (it == perKey.end()) it = perKey.emplace(v.key, composition->settingsForLine(v)).first;
            own = &it->second;
        }
        LaidSheetLine sl{static_cast<int>(i), ChordLineInput{&v.line, own, v.inChorus, nullptr, std::nullopt}};
        // Set only with a composition, which layoutSheet then dereferences for the divider's text.
        sl.keyChange = v.isKeyChange && composition;
        if (composition) {
            for (std::size_t p = 0; p < composition->proposals.size(); ++p) {
                if (composition->proposals[p].visibleIndex == static_cast<int>(i)) sl.proposal = static_cast<int>(p);
            }
        }
        if (v.line.tabLines) {
            if (i > 0 && skip[i - 1]) sl.input.chordRuler = &lines[i - 1].line;
            if (i + 1 < lines.size()) {
                if (auto repeat = repeatAfterTab(&lines[i + 1].line, &v.line)) {
                    sl.input.repeat = repeat;
                    skip[i + 1] = true;
                }
            }
        }
        out.push_back(sl);
    }
    return out;
}

// A song line's mark for ink: the line and its lyric runs, in the line's
// coordinates (the box's). Key-change dividers and synthesized labels have none.
void markLine(DisplayList& list, const LayoutBox& box, const Rect& rect, const VisibleScoreLine& v,
              const LaidSheetLine& drawn) {
    if (v.isKeyChange || !v.sourceIndex) return;
    // The marker refers to its runs by position: the first is the list's current run count, and
    // runCount grows as runs are appended. Runs of other lines must not be added in between.
    AnnotationLineMarker marker{*v.sourceIndex, drawn.input.settings->fontSize, rect, list.textRuns().size(), 0};
    for (const auto& p : box.items) {
        const auto* t = std::get_if<TextPrim>(&p);
        if (!t || !t->lyric || t->text.empty()) continue;
        list.addTextRun(AnnotationTextRun{t->text, t->style, t->x, t->y});
        ++marker.runCount;
    }
    list.addLineMarker(marker);
}

// Takes the box's primitives (each line is placed once).
void emit(DisplayList& list, LayoutBox&& box, double x, double y, const VisibleScoreLine& v,
          const LaidSheetLine& drawn, double bannerHeight, bool marks) {
    if (drawn.proposal) {
        // The banner goes above the line with a margin on either side: at y 100 and height 40 the
        // slot sits at 106 and the line at 152. The extra lambda in layoutSheet has to add the
        // same amount, or the next line would overlap.
        list.addSlot(SheetSlot{SlotKind::proposal, {x, y + kBannerMargin, box.width, bannerHeight}, *drawn.proposal});
        y += bannerHeight + 2 * kBannerMargin;
    }
    DisplayEntry entry{{x, y, box.width, box.height}, {}};
    // Has to run before the items are moved out, while the text runs are still in line
    // coordinates.
    if (marks) markLine(list, box, entry.bounds, v, drawn);
    entry.items = std::move(box.items);
    box.items.clear();
    for (auto& p : entry.items) translate(p, x, y);
    list.add(std::move(entry));
    if (box.tabStaves) list.markTabStaves();
    for (auto h : box.hits) {
        h.rect.x += x;
        h.rect.y += y;
        list.addHit(std::move(h));
    }
    // y already includes the banner here, so a page block starts at the line and leaves the banner
    // out.
    bool heading = v.line.directive.has_value() && !v.line.tabLines;
    if (v.isKeyChange) {
        list.addPageBlock(PageBlock{y, box.height, true, std::nullopt});
    } else {
        list.addPageBlock(PageBlock{y, box.height, heading, v.sourceIndex});
    }
}

}  // namespace

LayoutBox keyChangeDivider(const std::string& text, double width, LineContext& ctx) {
    if (text.empty()) return spacer(width, 0);
    SheetTextStyle style{.size = 14, .weight = 600, .lineHeight = 1.43};
    double textWidth = std::min(ctx.measurer.width(text, style), std::max(0.0, width - 16));
    // Leaves 8 pixels between the text and each rule: width 300 and text 84 give rules of 100 at
    // both ends, with the text from 108 to 192. Text too wide for that gets rules of length 0, not
    // negative ones.
    double rule = std::max(0.0, (width - textWidth - 16) / 2);
    double h = style.lineBox();
    LayoutBox box = spacer(width, h + 16);
    double mid = 8 + h / 2;
    box.add(LinePrim{0, mid, rule, mid, 1, Ink{ColorRole::primary}});
    box.add(LinePrim{width - rule, mid, width, mid, 1, Ink{ColorRole::primary}});
    box.add(TextPrim{width / 2, mid, text, style, Ink{ColorRole::primary}, TextAnchor::center});
    return box;
}

DisplayList layoutSheet(const SheetLayoutInput& in, double width, LineContext& ctx) {
    const auto& lines = *in.lines;
    std::map<std::optional<std::string>, ViewerSettings> perKey;
    auto drawn = sheetLines(lines, *in.settings, in.composition, perKey);
    std::map<double, double> banners;
    // The height callback runs once per width; without one the banner counts as 0 high, though its
    // margins remain.
    auto bannerAt = [&](double w) {
        if (!in.bannerHeight) return 0.0;
        auto it = banners.find(w);
        if (it == banners.end()) it = banners.emplace(w, in.bannerHeight(w)).first;
        return it->second;
    };
    auto extra = [&](const LaidSheetLine& d, double w) { return d.proposal ? bannerAt(w) + 2 * kBannerMargin : 0.0; };
    DisplayList list;
    SyllableBlockMemo memo;
    LineContext pass{ctx.measurer, ctx.names, ctx.scope, &memo};
    pass.tabBlocks = ctx.tabBlocks;
    // Lays out every drawn line once per width.
    std::map<double, std::vector<LayoutBox>> boxes;
    // References returned here stay valid while other widths are added, because std::map does not
    // move its elements. The two-column path relies on this to hold both columns' boxes at once.
    auto boxesAt = [&](double w) -> std::vector<LayoutBox>& {
        auto it = boxes.find(w);
        if (it != boxes.end()) return it->second;
        std::vector<LayoutBox> out;
        out.reserve(drawn.size());
        for (const auto& d : drawn) {
            if (d.keyChange) {
                const auto& v = lines[static_cast<std::size_t>(d.visibleIndex)];
                out.push_back(keyChangeDivider(in.composition->keyChangeText(v.key, ctx.scope.language), w, pass));
            } else {
                out.push_back(layoutChordLine(d.input, w, pass));
            }
        }
        return boxes.emplace(w, std::move(out)).first->second;
    };

    if (in.columns < 2 || static_cast<int>(lines.size()) < in.twoColumnMinLines) {
        auto& bs = boxesAt(width);
        double y = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const double height = bs[i].height;
            emit(list, std::move(bs[i]), 0, y, lines[static_cast<std::size_t>(drawn[i].visibleIndex)], drawn[i], bannerAt(width), ctx.annotationMarks);
            y += height + extra(drawn[i], width);
        }
        list.setSize(width, y);
        list.finish();
        return list;
    }

    // Blocks of visible lines → the drawn lines in each.
    auto blocks = scoreBlocks(lines);
    std::vector<std::vector<std::size_t>> members(blocks.size());
    for (std::size_t d = 0, b = 0; d < drawn.size(); ++d) {
        while (b < blocks.size() && drawn[d].visibleIndex >= blocks[b].end) ++b;
        if (b < blocks.size()) members[b].push_back(d);
    }
    auto blockHeight = [&](int b, double w) {
        const auto& bs = boxesAt(w);
        double h = 0;
        for (auto d : members[static_cast<std::size_t>(b)]) h += bs[d].height + extra(drawn[d], w);
        return h;
    };
    auto placement = placeTwoColumns(static_cast<int>(blocks.size()), width, in.gap, blockHeight);
    double leftY = 0, rightY = 0;
    // Both widths laid out before any box gives its primitives away.
    auto& leftBoxes = boxesAt(placement.leftWidth);
    auto& rightBoxes = boxesAt(placement.rightWidth);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        // Blocks before the split fill the left column and the rest the right, each column with
        // its own running y. Equal widths make both references name the same vector, which works
        // because a line is emitted in one column only.
        bool left = static_cast<int>(b) < placement.split;
        double x = left ? 0 : placement.leftWidth + in.gap;
        double w = left ? placement.leftWidth : placement.rightWidth;
        double& y = left ? leftY : rightY;
        auto& bs = left ? leftBoxes : rightBoxes;
        for (auto d : members[b]) {
            const double height = bs[d].height;
            emit(list, std::move(bs[d]), x, y, lines[static_cast<std::size_t>(drawn[d].visibleIndex)], drawn[d], bannerAt(w), ctx.annotationMarks);
            y += height + extra(drawn[d], w);
        }
    }
    list.setSize(width, std::max(leftY, rightY));
    list.finish();
    return list;
}

}  // namespace bramet
