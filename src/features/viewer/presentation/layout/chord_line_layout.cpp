/*
 * Turns one parsed line into a single box of drawing primitives. layoutChordLine picks a branch by
 * the kind of line (tab block, divider, heading, empty, chord-only, plain text, lyrics under
 * chords) and then adds the gap below, the chorus indent and the chorus bar. Lyrics with chords go
 * through syllableGroups, which cuts segments into blocks and joins the blocks of a word;
 * groupBlocks draws those blocks and lyricLine wraps them into rows. The drawn blocks are kept in
 * ctx.syllableBlocks when the context has that store. Text widths come from ctx.measurer, and mark
 * positions are byte offsets.
 */
#include "features/viewer/presentation/layout/chord_line_layout.hpp"

#include <algorithm>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chordpro/fingering_line.hpp"
#include "features/viewer/presentation/layout/chips.hpp"
#include "features/viewer/presentation/layout/marked_text.hpp"
#include "features/viewer/presentation/layout/section_labels.hpp"
#include "features/viewer/presentation/layout/tab_block_layout.hpp"

namespace bramet {

namespace {

bool hasText(const std::optional<std::string>& s) { return s && !s->empty(); }

// A word keeps the blanks after it, and blanks at the start form a piece of their own: "  la la"
// gives "  ", "la " and "la". The pieces leave nothing out, so callers can add up their sizes to
// find byte offsets in the text.
const text::Regex& wordPattern() {
    static const text::Regex pattern(R"(\S+\s*|\s+)");
    return pattern;
}

std::vector<std::string> wordsOf(const std::string& s) {
    std::vector<std::string> words;
    auto u16 = text::toUtf16(s);
    for (const auto& m : wordPattern().all(u16)) words.push_back(m.str());
    return words;
}

// No value means the segment shows no label, which syllableGroups reads as "no width to fill". The
// chord is measured by its display name, since that is what is drawn, so its width changes with
// the transpose and notation settings.
std::optional<double> labelWidth(const ChordProSegment& seg, const ViewerSettings& s, LineContext& ctx) {
    std::optional<double> w;
    if (s.showChords && hasText(seg.chord)) {
        w = ctx.measurer.width(ctx.displayName(*seg.chord, s), chipTextStyle(s.fontSize));
    } else if (hasText(seg.annotation)) {
        w = ctx.measurer.width(*seg.annotation, chipTextStyle(s.fontSize));
    }
    if (w) *w += ctx.scope.density.labelExtra();
    return w;
}

// Joins the segments first, so that a word split over two of them is measured and wrapped as one.
// A row is the byte range rowBegin to rowEnd of the joined text.
LayoutBox plainLine(const ChordProLine& line, const ViewerSettings& s, double width, LineContext& ctx) {
    std::string joined;
    std::vector<ChordProMark> marks;
    for (const auto& seg : line.segments) {
        for (auto m : seg.marks) {
            // Marks count from the start of their own segment. With 3 bytes already joined, a mark
            // at 1..2 becomes 4..5, so the segment's text must be appended after its marks are
            // moved.
            m.begin += joined.size();
            m.end += joined.size();
            marks.push_back(m);
        }
        joined += seg.text;
    }
    SheetTextStyle style = lyricTextStyle(s.fontSize);
    // Greedy word wrap: a word that does not fit starts a new row.
    std::vector<LayoutBox> rows;
    std::size_t rowBegin = 0, rowEnd = 0;
    double rowWidth = 0;
    auto flush = [&] {
        LayoutBox b{rowWidth, style.lineBox(), {}, {}};
        addMarkedText(b, 0, 0, std::string_view(joined).substr(rowBegin, rowEnd - rowBegin),
                      marksWithin(marks, rowBegin, rowEnd), style, Ink{ColorRole::onSurface}, true, ctx.measurer);
        rows.push_back(std::move(b));
        // The next row starts where this one ended; equal ends mean a row with no words yet.
        rowBegin = rowEnd;
        rowWidth = 0;
    };
    std::size_t at = 0;
    for (const auto& word : wordsOf(joined)) {
        // Marks cut to a range count from the start of that range, so the trimmed word below is
        // cut from 0 again.
        const auto wordMarks = marksWithin(marks, at, at + word.size());
        double w = markedWidth(word, wordMarks, style, ctx.measurer);
        const std::string trimmed = text::trimRight(word);
        double trimmedWidth = markedWidth(trimmed, marksWithin(wordMarks, 0, trimmed.size()), style, ctx.measurer);
        // The blanks after a word may hang over the edge. With 90 used of 100, a word of 12 that
        // is 9 without its blank still fits (99), and the row then counts 102. A word wider than
        // the space gets a row of its own and is not broken. The flush must come before rowEnd
        // moves on, or the new word would land in the old row.
        if (rowEnd > rowBegin && rowWidth + trimmedWidth > width) flush();
        at += word.size();
        rowEnd = at;
        rowWidth += w;
    }
    // Text with no words still gets one row, so the line keeps its height.
    if (rowEnd > rowBegin || rows.empty()) flush();
    return column(rows);
}

std::vector<std::vector<LayoutBox>> groupBlocks(const ChordProLine& line, const ViewerSettings& s, LineContext& ctx) {
    std::vector<std::vector<LayoutBox>> out;
    for (const auto& group : syllableGroups(line, s, ctx)) {
        std::vector<LayoutBox> blocks;
        for (const auto& piece : group) blocks.push_back(syllableBlock(piece.segment, s, piece.endsWord, ctx));
        out.push_back(std::move(blocks));
    }
    return out;
}

// The blocks do not depend on the width, so a stored entry serves any width. The key is the
// address of the line alone: the line must stay in place while the store is in use, and a store
// must not be shared between different settings.
LayoutBox lyricLine(const ChordProLine& line, const ViewerSettings& s, double width, LineContext& ctx) {
    std::vector<std::vector<LayoutBox>> local;
    const std::vector<std::vector<LayoutBox>>* blocks = nullptr;
    if (ctx.syllableBlocks) {
        auto it = ctx.syllableBlocks->find(&line);
        if (it == ctx.syllableBlocks->end()) it = ctx.syllableBlocks->emplace(&line, groupBlocks(line, s, ctx)).first;
        blocks = &it->second;
    } else {
        local = groupBlocks(line, s, ctx);
        blocks = &local;
    }
    std::vector<LayoutBox> groups;
    groups.reserve(blocks->size());
    for (const auto& group : *blocks) {
        // A word of several blocks becomes one item of the outer wrap, so it moves to the next row
        // whole; it breaks inside only when it is wider than the space itself.
        groups.push_back(group.size() == 1 ? group.front() : wrapRow(group, width, 0, 0, RunAlign::end));
    }
    return wrapRow(groups, width, 0, 0, RunAlign::end);
}

Ink barInk(const LineContext& ctx) { return Ink{ctx.scope.ink ? ColorRole::onSurface : ColorRole::outline}; }

// The annotation wins here, the reverse of the labels over lyrics. A segment without one must have
// a chord, because it is dereferenced unchecked; chordOnlyLine filters its marks so that this
// holds.
LayoutBox markOf(const ChordProSegment& seg, const ViewerSettings& s, LineContext& ctx) {
    if (hasText(seg.annotation)) return annotationChip(*seg.annotation, s.fontSize, false, ctx);
    return chordChip(*seg.chord, ctx.displayName(*seg.chord, s), s.fontSize, false, ctx);
}

LayoutBox barMeasure(const std::vector<ChordProSegment>& measure, const ViewerSettings& s, double width,
                     LineContext& ctx) {
    // The least height of a bar: at font size 20 it is 30, so a measure holding nothing but a bar
    // is still visible.
    double barMin = s.fontSize * 1.1 + 8;
    std::vector<LayoutBox> children;
    double height = 0;
    for (const auto& seg : measure) {
        if (bar_line::isBar(seg)) {
            // Stands in for the bar while the height of the row is being found; the real one is
            // drawn in the second pass, once the tallest child is known.
            children.push_back(spacer(1.5, barMin));
        } else {
            children.push_back(markOf(seg, s, ctx));
        }
        height = std::max(height, children.back().height);
    }
    LayoutBox row;
    double x = 0;
    for (std::size_t i = 0; i < measure.size(); ++i) {
        if (i > 0) x += 8;
        if (bar_line::isBar(measure[i])) {
            row.add(RectPrim{.rect = {x, 0, 1.5, height}, .fill = barInk(ctx)});
        } else {
            // Stretched to the row's height: the chip grows, its text centred.
            LayoutBox chip = children[i];
            // A chip 24 high in a row of 30 has 6 to spare: its rectangles and hit areas grow by 6
            // and its text moves down by 3.
            double extra = height - chip.height;
            for (auto& p : chip.items) {
                if (auto* r = std::get_if<RectPrim>(&p)) r->rect.height += extra;
                if (auto* t = std::get_if<TextPrim>(&p)) t->y += extra / 2;
            }
            for (auto& h : chip.hits) h.rect.height += extra;
            row.place(chip, x, 0);
        }
        x += children[i].width;
    }
    // The gap of 8 is added before a child and not after it, so x ends at the right edge of the
    // last one.
    row.width = x;
    row.height = height;
    // Never wider than the space: shrink the whole measure, never enlarge it.
    if (row.width > width && row.width > 0) return scaledBox(row, width / row.width);
    return row;
}

LayoutBox chordOnlyLine(const ChordProLine& line, const ViewerSettings& s, double width, LineContext& ctx) {
    std::vector<ChordProSegment> marks;
    for (const auto& seg : line.segments) {
        if (s.showChords) {
            if (hasText(seg.chord) || hasText(seg.annotation)) marks.push_back(seg);
        } else if (hasText(seg.annotation) && !fretsAnnotationPattern().test(text::trim(*seg.annotation))) {
            marks.push_back(seg);
        }
    }
    // The empty box still gets the line gap and the full width from layoutChordLine.
    if (marks.empty()) return {};
    std::vector<LayoutBox> items;
    bool anyBar = std::any_of(marks.begin(), marks.end(), bar_line::isBar);
    if (!anyBar) {
        for (const auto& m : marks) items.push_back(markOf(m, s, ctx));
    } else {
        for (const auto& measure : bar_line::measures(marks)) {
            // A chip on its own keeps its natural size. A bar on its own must still go through
            // barMeasure, since markOf would draw it as a chip with "|" in it.
            if (measure.size() == 1 && !bar_line::isBar(measure.front())) {
                items.push_back(markOf(measure.front(), s, ctx));
            } else {
                items.push_back(barMeasure(measure, s, width, ctx));
            }
        }
    }
    double lineGap = ctx.scope.density.lineGap;
    auto row = wrapRow(items, width, 8, lineGap / 2, RunAlign::start);
    // wrapRow puts half a gap between rows; this adds the same below the last one, on top of the
    // full gap that layoutChordLine adds.
    row.height += lineGap / 2;
    return row;
}

LayoutBox sectionLabel(const std::string& directive, const ViewerSettings& s, LineContext& ctx) {
    const auto& d = ctx.scope.density;
    std::string label = text::toUpper(localizedSectionLabel(directive, ctx.scope.language));
    SheetTextStyle style{.size = s.fontSize * d.sectionLabelScale, .weight = 700, .letterSpacing = 1.2};
    double w = ctx.measurer.width(label, style);
    LayoutBox box;
    if (d.sectionLabelBoxed) {
        // Room for the text's offset of 8 and 4, taken on both sides: 16 across and 8 down.
        box = {w + 16, style.lineBox() + 8, {}, {}};
        RectPrim bg{.rect = {0, 0, box.width, box.height}, .corners = Corners::all(8)};
        Ink textInk{ColorRole::onTertiaryContainer};
        if (ctx.scope.ink) {
            // Moved in by half the stroke width of 1.5, so that an outline centred on the
            // rectangle's edge stays inside the box.
            bg.rect = {0.75, 0.75, box.width - 1.5, box.height - 1.5};
            bg.stroke = Ink{ColorRole::onSurface};
            bg.strokeWidth = 1.5;
            textInk = Ink{ColorRole::onSurface};
        } else {
            bg.fill = Ink{ColorRole::tertiaryContainer};
        }
        box.add(bg);
        box.add(TextPrim{8, 4, label, style, textInk});
    } else {
        box = {w, style.lineBox(), {}, {}};
        box.add(TextPrim{0, 0, label, style, Ink{ctx.scope.ink ? ColorRole::onSurface : ColorRole::onTertiaryContainer}});
    }
    return padded(box, 0, d.sectionGapAbove, 0, d.sectionGapBelow);
}

// The line must have a directive: the label dereferences it unchecked.
LayoutBox sectionLine(const ChordProLine& line, const ViewerSettings& s, double width, LineContext& ctx) {
    std::vector<LayoutBox> items;
    if (s.showSectionHeaders) items.push_back(sectionLabel(*line.directive, s, ctx));
    for (const auto& seg : line.segments) {
        LayoutBox item;
        if (hasText(seg.annotation)) {
            item = annotationChip(*seg.annotation, s.fontSize, false, ctx);
        } else if (hasText(seg.chord)) {
            // Chords of a heading show even while chords are hidden.
            item = chordChip(*seg.chord, ctx.displayName(*seg.chord, s), s.fontSize, false, ctx);
        } else if (!text::isBlank(seg.text)) {
            std::string t = text::trim(seg.text);
            SheetTextStyle style = lyricTextStyle(s.fontSize);
            item = {ctx.measurer.width(t, style), style.lineBox(), {}, {}};
            item.add(TextPrim{0, 0, t, style, Ink{ColorRole::onSurface}});
        } else {
            continue;
        }
        // The 12 above lowers the item against the label, as the row is centred vertically.
        items.push_back(padded(item, 0, 12, 0, 0));
    }
    if (items.empty()) return {};
    return wrapRow(items, width, 8, 0, RunAlign::center);
}

}  // namespace

namespace bar_line {

bool isBar(const ChordProSegment& seg) {
    // A segment that carries a chord is not a bar, even when its annotation is "|".
    return !hasText(seg.chord) && seg.annotation && text::trim(*seg.annotation) == "|";
}

// "| A B | C |" gives [| A B] and [| C |]: the second bar has a chord after it and opens a
// measure, while the last has none and closes the one that is open. Two bars in a row before a
// chord each open a measure, so the first stands alone.
std::vector<std::vector<ChordProSegment>> measures(const std::vector<ChordProSegment>& marks) {
    std::vector<std::vector<ChordProSegment>> out;
    bool open = false;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const auto& m = marks[i];
        bool bar = isBar(m);
        if (!bar && !hasText(m.chord)) {
            out.push_back({m});
            // Ends the measure, so that what follows does not join the annotation's group.
            open = false;
            continue;
        }
        bool chordAfter = bar && std::any_of(marks.begin() + static_cast<long>(i) + 1, marks.end(),
                                             [](const ChordProSegment& s) { return hasText(s.chord); });
        if (chordAfter) {
            out.push_back({m});
            open = true;
            continue;
        }
        if (open) {
            out.back().push_back(m);
        } else {
            out.push_back({m});
            open = true;
        }
    }
    return out;
}

}  // namespace bar_line

// Works in two steps: cut the segments into blocks, then join neighbours that meet without a
// blank. Pieces "A", "ma" and "zing " become one group of three, and only "zing " ends the word.
std::vector<std::vector<SyllablePiece>> syllableGroups(const ChordProLine& line, const ViewerSettings& s,
                                                       LineContext& ctx) {
    std::vector<ChordProSegment> blocks;
    // Kept as blocks are added rather than re-checked over all of them, so a
    // line of thousands of chords is laid out in linear time.
    bool allBlankSoFar = true;
    auto add = [&](ChordProSegment block) {
        allBlankSoFar = allBlankSoFar && text::isBlank(block.text);
        blocks.push_back(std::move(block));
    };
    for (const auto& seg : line.segments) {
        // A segment with no visible text stays one block with its label, whatever the label's
        // width.
        if (text::isBlank(text::trim(seg.text))) {
            add(seg);
            continue;
        }
        auto words = wordsOf(seg.text);
        auto need = labelWidth(seg, s, ctx);
        std::size_t taken = 0;
        std::size_t at = 0;  // bytes of seg.text given to blocks so far
        if (need) {
            std::string text;
            // Blanks that open the line take the label alone, so a chord written before the first
            // word stands ahead of it and not over it.
            if (allBlankSoFar && text::isBlank(words.front())) {
                text = words.front();
                taken = 1;
            } else {
                while (taken < words.size()) {
                    text += words[taken++];
                    // The label's block takes words until it is as wide as the label. With a label
                    // of 40 and words of 15, 30 and 25, it takes two (45) and leaves the third. If
                    // the words run out first, the block stays narrower than its label.
                    if (markedWidth(text, marksWithin(seg.marks, 0, text.size()), lyricTextStyle(s.fontSize),
                                    ctx.measurer) >= *need) {
                        break;
                    }
                }
            }
            at = text.size();
            add(ChordProSegment{seg.chord, seg.annotation, text, marksWithin(seg.marks, 0, at)});
        }
        // The words left over become blocks without a label, which lets the row break between
        // them.
        for (; taken < words.size(); ++taken) {
            const std::size_t end = at + words[taken].size();
            add(ChordProSegment{{}, {}, words[taken], marksWithin(seg.marks, at, end)});
            at = end;
        }
    }
    std::vector<std::vector<SyllablePiece>> groups;
    for (auto& b : blocks) {
        // An empty text on either side prevents joining, so a chord with no lyric under it makes a
        // group of its own.
        bool join = !groups.empty() && !groups.back().back().segment.text.empty() &&
                    !endsWithBlank(groups.back().back().segment.text) && !b.text.empty() && !startsWithBlank(b.text);
        if (!join) groups.emplace_back();
        groups.back().push_back(SyllablePiece{std::move(b), false});
    }
    for (auto& g : groups) g.back().endsWord = true;
    return groups;
}

// The order of the tests matters: tab lines come first, and a directive is handled before the
// tests for empty and chord-only lines. Both the line and the settings must be set.
LayoutBox layoutChordLine(const ChordLineInput& input, double width, LineContext& ctx) {
    const auto& line = *input.line;
    const auto& s = *input.settings;
    const auto& d = ctx.scope.density;
    if (line.tabLines) {
        // The tab block gets the full width and the chorus flag, because this branch returns
        // before the indent and the bar below are worked out.
        auto box = layoutTabBlock(TabBlockInput{&*line.tabLines, &s, input.inChorus,
                                                s.showChords ? input.chordRuler : nullptr, input.repeat},
                                  width, ctx);
        return padded(std::move(box), 0, 0, 0, d.lineGap);
    }
    bool chorusBar = input.inChorus && !line.directive && s.showChorusBar;
    double indent = chorusBar ? ctx.scope.chorusIndent() : 0;
    double inner = std::max(0.0, width - indent);
    LayoutBox content;
    if (line.directive && text::trim(*line.directive) == "divider") {
        content = spacer(inner, 25);
        content.add(LinePrim{0, 12.5, inner, 12.5, 1, Ink{ColorRole::outlineVariant}});
    } else if (line.directive) {
        content = sectionLine(line, s, inner, ctx);
    } else if (line.isEmpty()) {
        content = spacer(0, s.fontSize * d.emptyLineFactor);
    } else if (line.isChordOnly()) {
        // The test after this one looks at the written chords, not at showChords, so lyrics with
        // chords take the same path while chords are hidden.
        content = chordOnlyLine(line, s, inner, ctx);
    } else if (std::none_of(line.segments.begin(), line.segments.end(),
                            [](const ChordProSegment& seg) { return hasText(seg.chord); })) {
        content = plainLine(line, s, inner, ctx);
    } else {
        content = lyricLine(line, s, inner, ctx);
    }
    LayoutBox out = padded(std::move(content), indent, 0, 0, d.lineGap);
    if (chorusBar) {
        // Added after the padding, so the bar also covers the gap below and meets the bar of a
        // line placed directly under it.
        out.add(RectPrim{.rect = {0, 0, ctx.scope.chorusBarWidth, out.height},
                         .fill = Ink{ctx.scope.ink ? ColorRole::onSurface : ColorRole::tertiary}});
    }
    out.width = std::max(out.width, width);
    return out;
}

}  // namespace bramet
