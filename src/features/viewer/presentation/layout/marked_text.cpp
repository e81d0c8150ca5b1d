/*
 * Splits a text into pieces of uniform style according to its marks, then measures the pieces or
 * adds them to a box from left to right. Both markedWidth and addMarkedText go through
 * markedPieces and add up the piece widths, so a width measured beforehand agrees with the one
 * drawn. Mark offsets count bytes of the text given, and marksWithin rebases them when only a part
 * of a text is laid out.
 */
#include "features/viewer/presentation/layout/marked_text.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

namespace {

// Each step of "big" / "small" scales the size by this much; sub- and
// superscripts are set smaller still and moved by a part of the size.
constexpr double kSizeStep = 1.2;
constexpr double kScriptScale = 0.72;
constexpr double kScriptRise = 0.33;

MarkedPiece pieceIn(std::string_view text, const ChordProMark& mark, const SheetTextStyle& base) {
    MarkedPiece piece{std::string(text), base, 0};
    SheetTextStyle& s = piece.style;
    // A base that is already heavier than 700 keeps its weight.
    if (mark.bold) s.weight = std::max(base.weight, 700);
    if (mark.italic) s.italic = true;
    if (mark.monospace) s.family = FontFamily::monospace;
    s.underline = base.underline || mark.underline;
    s.strikethrough = base.strikethrough || mark.strikethrough;
    // From a base size of 20, one step up gives 24, and a superscript without steps gives 14.4,
    // raised by 6.6.
    double size = base.size * std::pow(kSizeStep, mark.sizeSteps);
    if (mark.rise != 0) size *= kScriptScale;
    s.size = size;
    // Every piece keeps the line's box, so pieces of one line stand in one row.
    s.lineHeight = base.lineBox() / size;
    piece.rise = mark.rise == 0 ? 0 : (mark.rise > 0 ? 1 : -1) * base.size * kScriptRise;
    return piece;
}

}  // namespace

std::vector<ChordProMark> marksWithin(const std::vector<ChordProMark>& marks, std::size_t begin, std::size_t end) {
    std::vector<ChordProMark> out;
    for (const auto& m : marks) {
        const std::size_t from = std::max(m.begin, begin);
        const std::size_t to = std::min(m.end, end);
        // Marks that only touch the range are dropped. For the range 5 to 12, a mark from 3 to 9
        // becomes 0 to 4.
        if (from >= to) continue;
        ChordProMark cut = m;
        cut.begin = from - begin;
        cut.end = to - begin;
        out.push_back(cut);
    }
    return out;
}

std::vector<MarkedPiece> markedPieces(std::string_view text, const std::vector<ChordProMark>& marks,
                                      const SheetTextStyle& base) {
    std::vector<MarkedPiece> pieces;
    std::size_t at = 0;
    for (const auto& m : marks) {
        // Clamping to the end of the previous mark keeps any byte from appearing twice: marks 2 to
        // 6 and 4 to 8 give pieces 2 to 6 and 6 to 8. Marks are expected in text order.
        const std::size_t begin = std::clamp(m.begin, at, text.size());
        const std::size_t end = std::clamp(m.end, begin, text.size());
        if (begin > at) pieces.push_back(MarkedPiece{std::string(text.substr(at, begin - at)), base, 0});
        if (end > begin) pieces.push_back(pieceIn(text.substr(begin, end - begin), m, base));
        at = end;
    }
    // An empty text still yields one empty piece, so the result is never empty.
    if (at < text.size() || pieces.empty()) pieces.push_back(MarkedPiece{std::string(text.substr(at)), base, 0});
    return pieces;
}

double markedWidth(std::string_view text, const std::vector<ChordProMark>& marks, const SheetTextStyle& base,
                   TextMeasurer& measurer) {
    if (marks.empty()) return measurer.width(text, base);
    double width = 0;
    for (const auto& piece : markedPieces(text, marks, base)) width += measurer.width(piece.text, piece.style);
    return width;
}

double addMarkedText(LayoutBox& box, double x, double y, std::string_view text, const std::vector<ChordProMark>& marks,
                     const SheetTextStyle& base, Ink ink, bool lyric, TextMeasurer& measurer) {
    double width = 0;
    for (auto& piece : markedPieces(text, marks, base)) {
        // Without marks there is a single piece at x, so its width is not needed here and the text
        // is measured once, at the return. With marks the width must be read before the text is
        // moved out below.
        const double w = marks.empty() ? 0 : measurer.width(piece.text, piece.style);
        box.add(TextPrim{.x = x + width,
                         .y = y - piece.rise,
                         .text = std::move(piece.text),
                         .style = piece.style,
                         .ink = ink,
                         .lyric = lyric});
        width += w;
    }
    return marks.empty() ? measurer.width(text, base) : width;
}

}  // namespace bramet
