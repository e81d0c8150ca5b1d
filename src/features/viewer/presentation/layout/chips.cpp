/*
 * Builds the boxes a song line is laid out from: chord and annotation labels, and syllables with
 * their label above the text. Both kinds of label go through one helper, which picks plain text, a
 * filled chip or an outlined one from the density and the ink mode. A syllable block then stacks
 * that label on its lyric and takes the wider of the two as its width. Sizes come from the
 * context's measurer, in the same style the text is drawn with.
 */
#include "features/viewer/presentation/layout/chips.hpp"

#include "core/text/text.hpp"
#include "features/viewer/presentation/layout/marked_text.hpp"

namespace bramet {

namespace {

struct ChipLook {
    ColorRole fill;
    ColorRole text;
};

LayoutBox chip(const std::string& label, double fontSize, bool compact, ChipLook look, bool chord,
               LineContext& ctx) {
    const auto& d = ctx.scope.density;
    SheetTextStyle style = chipTextStyle(fontSize);
    if (!d.filledChips) {
        // Plain labels: a chord in bold primary, an annotation in italics.
        Ink ink{chord ? ColorRole::primary : ColorRole::onSurfaceVariant};
        if (!chord) {
            style.weight = 400;
            style.italic = true;
        }
        // No padding here: the box is exactly the text, and the chip colours in look are not used.
        LayoutBox box{ctx.measurer.width(label, style), style.lineBox(), {}, {}};
        box.add(TextPrim{0, 0, label, style, ink});
        return box;
    }
    bool small = compact || d.compactChips;
    double padX = small ? d.chipPaddingX : 6;
    double padY = small ? d.chipPaddingY : 4;
    double w = ctx.measurer.width(label, style);
    // Padding counts on both sides: a label 30 wide with padX 6 gives a box 42 wide, with the text
    // starting at 6.
    LayoutBox box{w + 2 * padX, style.lineBox() + 2 * padY, {}, {}};
    RectPrim bg{.rect = {0, 0, box.width, box.height}, .corners = Corners::all(6)};
    Ink textInk{look.text};
    if (ctx.scope.ink) {
        // Black and white: an outline instead of a fill, text in on-surface.
        double half = 0.75;
        // Inset by half the stroke width, so an outline centred on the rectangle's edge stays
        // within the box: in a box 40 wide the rectangle runs from 0.75 to 39.25.
        bg.rect = {half, half, box.width - 2 * half, box.height - 2 * half};
        bg.stroke = Ink{ColorRole::onSurface};
        bg.strokeWidth = 1.5;
        textInk = Ink{ColorRole::onSurface};
    } else {
        bg.fill = Ink{look.fill};
    }
    box.add(bg);
    box.add(TextPrim{padX, padY, label, style, textInk});
    return box;
}

}  // namespace

LayoutBox chordChip(const std::string& chord, const std::string& shown, double fontSize, bool compact,
                    LineContext& ctx) {
    auto box = chip(shown, fontSize, compact, {ColorRole::primaryContainer, ColorRole::onPrimaryContainer}, true, ctx);
    // The hit area is the whole box, padding included, and keeps the chord as written beside the
    // name shown.
    box.hits.push_back(ChordHit{{0, 0, box.width, box.height}, chord, shown});
    return box;
}

LayoutBox annotationChip(const std::string& text, double fontSize, bool compact, LineContext& ctx) {
    return chip(text, fontSize, compact, {ColorRole::surfaceContainerHighest, ColorRole::onSurfaceVariant}, false,
                ctx);
}

bool startsWithBlank(const std::string& s) {
    if (s.empty()) return false;
    std::size_t i = 0;
    return text::isWhiteSpace(text::decodeUtf8(s, i));
}

bool endsWithBlank(const std::string& s) {
    if (s.empty()) return false;
    // The last code point: step back over continuation bytes.
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    // In "é" (C3 A9) the scan steps back from A9 to C3, so the whole character is decoded and not
    // its tail.
    return text::isWhiteSpace(text::decodeUtf8(s, i));
}

LayoutBox syllableBlock(const ChordProSegment& segment, const ViewerSettings& settings, bool endsWord,
                        LineContext& ctx) {
    const auto& d = ctx.scope.density;
    std::optional<LayoutBox> label;
    bool chordLabel = false;
    // A chord wins over an annotation on the same segment; with chords hidden, the annotation can
    // still take the place above the text.
    if (settings.showChords && segment.chord && !segment.chord->empty()) {
        label = chordChip(*segment.chord, ctx.displayName(*segment.chord, settings), settings.fontSize, true, ctx);
        chordLabel = true;
    } else if (segment.annotation && !segment.annotation->empty()) {
        label = annotationChip(*segment.annotation, settings.fontSize, true, ctx);
    }
    SheetTextStyle style = lyricTextStyle(settings.fontSize);
    double textWidth = markedWidth(segment.text, segment.marks, style, ctx.measurer);
    LayoutBox block;
    double y = 0;
    if (label) {
        LayoutBox withGap = padded(*label, 0, 0, d.blockGap, d.filledChips ? 2 : 0);
        block.place(withGap, 0, 0);
        block.width = withGap.width;
        y = withGap.height;
    }
    addMarkedText(block, 0, y, segment.text, segment.marks, style, Ink{ColorRole::onSurface}, true, ctx.measurer);
    // A label wider than its syllable widens the block, so the next syllable does not run under
    // it.
    block.width = std::max(block.width, textWidth);
    block.height = y + style.lineBox();
    // A line bridges the hole a wide chord tears into a word. It is left out where the word ends
    // anyway, and under annotations.
    bool connector = settings.showChords && chordLabel && !segment.text.empty() && !endsWithBlank(segment.text) &&
                     !endsWord;
    // Keeps 2 free at both ends: text 20 wide in a block of 50 gets a line from 22 to 48, while a
    // block of 24 leaves no length and gets none.
    if (connector && textWidth + 2 < block.width - 2) {
        double middle = y + style.lineBox() / 2;
        block.add(RectPrim{.rect = {textWidth + 2, middle - 0.75, block.width - 2 - (textWidth + 2), 1.5},
                           .fill = Ink{ColorRole::outlineVariant}});
    }
    return block;
}

}  // namespace bramet
