/*
 * Turns a song sheet into positioned marks on pages, trying font sizes and column counts until one
 * suits the print options. Every attempt builds its own LayoutRun, whose paginate() places the
 * header first, then asks section() for the strips of one section at a time and shifts them from
 * strip coordinates to page coordinates. A strip is the smallest thing that moves between columns,
 * and keepWithNext ties it to its successor. While building strips, the const line builders also
 * raise lyricLines, wrappedLines and tabBreaks on the run, so these mean something only after
 * paginate(); bestAt() compares them to choose between one and two columns.
 */
#include "features/print/domain/services/sheet_layout_engine.hpp"

#include <algorithm>
#include <cmath>

#include "core/text/text.hpp"
#include "features/print/domain/services/layout_run.hpp"

namespace bramet {

namespace print_layout {

namespace {

// Used for the left, right and top edges; the content bottom is set separately in paginate().
constexpr double kMargin = 40;

// No-break spaces (0xA0, 0x202F, 0xFEFF) count as blanks here too, so a line may wrap at them.
bool isSpaceCodePoint(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

// The code points of UTF-8 text with their byte offsets (a malformed byte counts as one).
struct CodePoint {
    char32_t value;
    std::size_t offset;
    std::size_t length;
};

// The lead byte gives the length, and each following byte adds six bits: C3 A9 gives n = 2, v =
// 0x03, then (0x03 << 6) | 0x29 = 0xE9. Offsets and lengths cover the input without gaps, so
// pieces cut at them join back into the same bytes.
std::vector<CodePoint> codePoints(std::string_view s) {
    std::vector<CodePoint> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the text is taken as a single byte, which keeps s[i +
        // k] below within bounds.
        if (i + n > s.size()) n = 1;
        char32_t v = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back({v, i, n});
        i += n;
    }
    return out;
}

// False for empty text, so an empty token counts as neither blank nor part of a word; lyric()
// tests for emptiness separately.
bool startsBlank(const std::string& s) {
    auto cps = codePoints(s);
    return !cps.empty() && isSpaceCodePoint(cps.front().value);
}
bool endsBlank(const std::string& s) {
    auto cps = codePoints(s);
    return !cps.empty() && isSpaceCodePoint(cps.back().value);
}

// "\S+\s*|\s+": words with their trailing blanks, and leading runs of blanks.
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> out;
    const auto cps = codePoints(text);
    std::size_t i = 0;
    while (i < cps.size()) {
        const std::size_t start = cps[i].offset;
        if (isSpaceCodePoint(cps[i].value)) {
            while (i < cps.size() && isSpaceCodePoint(cps[i].value)) ++i;
        } else {
            while (i < cps.size() && !isSpaceCodePoint(cps[i].value)) ++i;
            while (i < cps.size() && isSpaceCodePoint(cps[i].value)) ++i;
        }
        // Each piece ends where the next begins, so the pieces join back into the input: " la  la"
        // gives " ", "la  " and "la".
        const std::size_t end = i < cps.size() ? cps[i].offset : text.size();
        out.push_back(text.substr(start, end - start));
    }
    return out;
}

struct Token {
    std::optional<SheetChunk> mark;  // the chunk whose chord or annotation it carries
    // Empty when a chunk has a chord but no lyric under it.
    std::string text;
};

SheetMark line(double x1, double y1, double x2, double y2, double width, SheetInk ink) {
    return LineMark{x1, y1, x2, y2, width, ink};
}

}  // namespace

LayoutRun::LayoutRun(const SheetTextMeasurer& measurer, bool footer, const SongSheet& sheet, PaperSize paper,
                     double fontSize, int columns)
    : _measurer(measurer), _footer(footer), _sheet(sheet), _paper(paper), _fs(fontSize), _columns(columns) {}

// The gap between columns follows the font size but is at least 18. At size 10 it is 20, so two
// columns on paper 600 wide get (600 - 80 - 20) / 2 = 250 each. The column count must be at least
// 1.
double LayoutRun::columnWidth() const {
    const double gap = std::max(2 * _fs, 18.0);
    return (paperWidth(_paper) - 2 * kMargin - gap * (_columns - 1)) / _columns;
}

double LayoutRun::columnX(int c) const {
    // Must stay the same formula as in columnWidth(), or the last column would no longer end at
    // the right margin.
    const double gap = std::max(2 * _fs, 18.0);
    return kMargin + c * (columnWidth() + gap);
}

// A chord wins over an annotation. With neither, the chunk's own trimmed text is shown, which
// matters for label chunks, since labelLines() does not check hasMark().
MarkStyle LayoutRun::markStyle(const SheetChunk& chunk) const {
    if (chunk.chord) return {*chunk.chord, SheetFont::bold, SheetInk::chord};
    return {chunk.annotation ? *chunk.annotation : text::trim(chunk.text), SheetFont::italic, SheetInk::muted};
}

// Works in two passes: first every word is made to fit the width on its own, then words are joined
// greedily with single spaces. Runs of blanks in the input therefore collapse, and blank input
// gives no lines at all.
std::vector<std::string> LayoutRun::wrapWords(const std::string& textIn, SheetFont font, double size,
                                              double width, double spacing) const {
    std::vector<std::string> lines;
    std::string current;
    std::vector<std::string> words;
    for (auto& word : splitWords(text::trim(textIn))) {
        std::string t = text::trimRight(word);
        if (t.empty()) continue;
        if (w(t, font, size, spacing) <= width) {
            words.push_back(std::move(t));
            continue;
        }
        // Cut into pieces that fit, at least one character each.
        std::string piece;
        for (const auto& cp : codePoints(t)) {
            std::string next = piece + t.substr(cp.offset, cp.length);
            // Without the empty check, a width narrower than one character would push an empty
            // word before the first character.
            if (!piece.empty() && w(next, font, size, spacing) > width) {
                words.push_back(std::move(piece));
                piece = t.substr(cp.offset, cp.length);
            } else {
                piece = std::move(next);
            }
        }
        if (!piece.empty()) words.push_back(std::move(piece));
    }
    for (const auto& word : words) {
        if (current.empty()) {
            current = word;
            continue;
        }
        const std::string joined = current + " " + word;
        if (w(joined, font, size, spacing) <= width) {
            current = joined;
        } else {
            lines.push_back(current);
            current = word;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

// Sets the facts at the right, the title, subtitle and note at the left, then a rule and the chord
// diagrams. Returns the y at which the columns of the first page start.
double LayoutRun::header(std::vector<SheetMark>& marks) const {
    const double fs = _fs;
    const double pw = paperWidth(_paper);
    const double right = pw - kMargin;
    double boxRight = right;
    double leftmost = right;
    // Facts are placed from the right margin leftwards, so walking them backwards leaves the first
    // one leftmost.
    for (auto it = _sheet.meta.rbegin(); it != _sheet.meta.rend(); ++it) {
        const std::string label = text::toUpper(it->label);
        // The letter spacing measured here must match the one in the TextMark, or the label would
        // sit off centre over its value.
        const double labelW = w(label, SheetFont::bold, 0.68 * fs, 0.09 * fs);
        const double valueW = w(it->value, SheetFont::bold, 1.35 * fs);
        // Label and value share a box as wide as the wider of the two, and both are centred in it.
        const double box = std::max(labelW, valueW);
        const double left = boxRight - box;
        marks.push_back(TextMark{left + (box - labelW) / 2, kMargin + 0.68 * fs, label, SheetFont::bold, 0.68 * fs,
                                 SheetInk::muted, 0.09 * fs});
        marks.push_back(TextMark{left + (box - valueW) / 2, kMargin + 1.6 * 0.68 * fs + 1.35 * fs, it->value,
                                 SheetFont::bold, 1.35 * fs, SheetInk::chord, 0});
        leftmost = left;
        boxRight = left - 1.6 * fs;
    }
    const bool facts = !_sheet.meta.empty();
    // One label line plus one value line: at size 10 this is 40 + 10.88 + 16.875 = 67.755.
    const double factsBottom = facts ? kMargin + 1.6 * 0.68 * fs + 1.25 * 1.35 * fs : kMargin;
    double textWidth = pw - 2 * kMargin;
    // The left-hand text wraps before it reaches the facts, with 1.5 sizes of space between them.
    if (facts) textWidth -= (right - leftmost) + 1.5 * fs;

    double y = kMargin;
    for (const auto& l : wrapWords(_sheet.title, SheetFont::bold, 2 * fs, textWidth)) {
        marks.push_back(TextMark{kMargin, y + 0.95 * 2 * fs, l, SheetFont::bold, 2 * fs, SheetInk::text, 0});
        y += 1.15 * 2 * fs;
    }
    if (_sheet.subtitle) {
        for (const auto& l : wrapWords(*_sheet.subtitle, SheetFont::regular, 1.15 * fs, textWidth)) {
            marks.push_back(TextMark{kMargin, y + 1.15 * fs, l, SheetFont::regular, 1.15 * fs, SheetInk::muted, 0});
            y += 1.35 * 1.15 * fs;
        }
    }
    if (_sheet.note) {
        y += 0.25 * fs;
        for (const auto& l : wrapWords(*_sheet.note, SheetFont::italic, fs, textWidth)) {
            marks.push_back(TextMark{kMargin, y + fs, l, SheetFont::italic, fs, SheetInk::text, 0});
            y += 1.35 * fs;
        }
    }
    // Either side may be the taller one, so the rule goes below whichever ends lower.
    y = std::max(y, factsBottom) + 0.5 * fs;
    marks.push_back(line(kMargin, y, right, y, 0.6, SheetInk::rule));
    if (_sheet.diagrams.empty()) return y + 1.1 * fs;
    const double bottom = diagrams(marks, y + 1.1 * fs);
    return bottom + 1.1 * fs;
}

// Sets the heading and then its chords or remarks on the same row, opening further rows when the
// column is full. The whole column width is used, as section() does not indent labels in a chorus.
std::vector<LaidLine> LayoutRun::labelLines(const SheetSection& section) const {
    const double fs = _fs;
    const double rowHeight = 1.55 * fs;
    const double baseline = 0.72 * rowHeight;
    const double colW = columnWidth();
    // Starts with one row so that rows.back() is valid even for a section that has chunks but no
    // label.
    std::vector<std::vector<SheetMark>> rows(1);
    double x = 0;
    if (section.label) {
        // A long heading (a comment holding an address) wraps inside the column.
        const auto lines = wrapWords(text::toUpper(*section.label), SheetFont::bold, 0.78 * fs, colW, 0.09 * fs);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) rows.emplace_back();
            rows.back().push_back(
                TextMark{0, baseline, lines[i], SheetFont::bold, 0.78 * fs, SheetInk::muted, 0.09 * fs});
            // Overwritten for each heading line, so the chunks continue after the last one.
            x = w(lines[i], SheetFont::bold, 0.78 * fs, 0.09 * fs) + 0.8 * fs;
        }
    }
    for (const auto& chunk : section.labelChunks) {
        const MarkStyle style = markStyle(chunk);
        const double width = w(style.text, style.font, 0.95 * fs);
        // The x > 0 test leaves a mark wider than the column at the start of its row instead of
        // opening an empty row before it.
        if (x > 0 && x + width > colW) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(TextMark{x, baseline, style.text, style.font, 0.95 * fs, style.ink, 0});
        x += width + 1.1 * fs;
    }
    std::vector<LaidLine> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool last = i + 1 == rows.size();
        // Label rows keep together, and the last one keeps with the first line of the section if
        // there is one.
        out.push_back(LaidLine{rowHeight, std::move(rows[i]), true, last ? !section.lines.empty() : true});
    }
    return out;
}

// Keeps with the next strip, so a key change is not left alone at the foot of a column while its
// music starts in the next.
LaidLine LayoutRun::keyChange(const KeyChangeSheetLine& l) const {
    const double h = 1.55 * _fs;
    return LaidLine{h, {TextMark{0, 0.72 * h, l.text, SheetFont::bold, 0.95 * _fs, SheetInk::chord, 0}}, false, true};
}

LaidLine LayoutRun::divider(double width) const {
    return LaidLine{0.9 * _fs, {line(0, 0.45 * _fs, width, 0.45 * _fs, 0.5, SheetInk::rule)}, false, false};
}

// Sets a line that has chords only. Chunks without a mark are skipped, and a line with no marks at
// all gives no strips.
std::vector<LaidLine> LayoutRun::chordRow(const std::vector<SheetChunk>& chunks, double width) const {
    const double fs = _fs;
    const double height = 1.12 * fs + 0.25 * fs;
    const double baseline = 0.8 * 1.12 * fs;
    std::vector<LaidLine> rows;
    std::vector<SheetMark> current;
    double x = 0;
    for (const auto& chunk : chunks) {
        if (!chunk.hasMark()) continue;
        const MarkStyle style = markStyle(chunk);
        const double markW = w(style.text, style.font, 0.95 * fs);
        if (x > 0 && x + markW > width) {
            rows.push_back(LaidLine{height, std::move(current), false, false});
            current.clear();
            x = 0;
        }
        current.push_back(TextMark{x, baseline, style.text, style.font, 0.95 * fs, style.ink, 0});
        // The chunk's text, often just blanks, sets the distance to the next chord, but never less
        // than 1.1 sizes. At size 10, a mark 12 wide over text 4 wide puts the next one at 12 + 11
        // = 23.
        x += markW + std::max(1.1 * fs, w(chunk.text, SheetFont::regular, fs));
    }
    if (!current.empty()) rows.push_back(LaidLine{height, std::move(current), false, false});
    return rows;
}

// Wraps one lyric line with its chords above it. Chunks become tokens, oversized tokens are cut,
// tokens that form one word are gathered into units, units are placed in rows, and each row
// becomes a strip.
std::vector<LaidLine> LayoutRun::lyric(const std::vector<SheetChunk>& chunks, double width) const {
    const double fs = _fs;
    // Counts source lines, not rows; bestAt() divides wrappedLines by it.
    ++lyricLines;
    // Tokens: words with their trailing blanks; a chunk's first token carries its chord.
    std::vector<Token> tokens;
    for (const auto& chunk : chunks) {
        const auto words = splitWords(chunk.text);
        std::optional<SheetChunk> mark;
        if (chunk.hasMark()) mark = chunk;
        // A chord without text still needs a token, or it would vanish from the row.
        if (words.empty()) {
            tokens.push_back(Token{mark, ""});
            continue;
        }
        for (std::size_t i = 0; i < words.size(); ++i) tokens.push_back(Token{i == 0 ? mark : std::nullopt, words[i]});
    }
    // A word wider than a continued row is cut into pieces that fit, so no text
    // runs past the column's edge.
    const double rowRoom = width - 1.2 * fs;
    if (rowRoom > 0) {
        std::vector<Token> cut;
        for (auto& token : tokens) {
            if (w(token.text, SheetFont::regular, fs) <= rowRoom) {
                cut.push_back(std::move(token));
                continue;
            }
            std::string piece;
            std::optional<SheetChunk> mark = token.mark;
            for (const auto& cp : codePoints(token.text)) {
                std::string next = piece + token.text.substr(cp.offset, cp.length);
                if (!piece.empty() && w(next, SheetFont::regular, fs) > rowRoom) {
                    cut.push_back(Token{mark, piece});
                    // Only the first piece keeps the chord; otherwise it would be printed again
                    // over every piece.
                    mark.reset();
                    piece = token.text.substr(cp.offset, cp.length);
                } else {
                    piece = std::move(next);
                }
            }
            cut.push_back(Token{mark, piece});
        }
        tokens = std::move(cut);
    }
    const std::size_t n = tokens.size();
    // textW is the width of the text alone; advance is how far the pen moves, which is larger when
    // the chord is wider than its text.
    std::vector<double> textW(n), advance(n);
    for (std::size_t i = 0; i < n; ++i) {
        textW[i] = w(tokens[i].text, SheetFont::regular, fs);
        advance[i] = textW[i];
        if (tokens[i].mark) {
            const MarkStyle style = markStyle(*tokens[i].mark);
            // Space kept after a wide chord: more before another chord, less before plain text,
            // none at the end of the line. At size 10, a chord 18 wide over text 5 wide advances
            // 24, 21 or 18.
            const double gap = i + 1 == n ? 0 : tokens[i + 1].mark ? 0.6 * fs : 0.3 * fs;
            advance[i] = std::max(textW[i], w(style.text, style.font, 0.95 * fs) + gap);
        }
    }
    // Units: a word split by a chord inside it stays one unit.
    std::vector<std::vector<std::size_t>> units;
    for (std::size_t i = 0; i < n; ++i) {
        // Neither side of the seam may be blank or empty: "hal" and "lo " join, "hal " and "lo" do
        // not. Pieces of a word cut above join again here as well, and the loop that calls place()
        // splits them up once more.
        const bool joins = i > 0 && !tokens[i - 1].text.empty() && !endsBlank(tokens[i - 1].text) &&
                           !tokens[i].text.empty() && !startsBlank(tokens[i].text);
        if (joins && !units.empty()) units.back().push_back(i);
        else units.push_back({i});
    }
    struct Row {
        std::vector<std::size_t> tokens;
        double width = 0;
    };
    std::vector<Row> rows(1);
    // Appends a unit to the last row, or opens a new row when it would run past the width. An
    // empty row takes the unit whatever its width.
    auto place = [&](const std::vector<std::size_t>& unit) {
        double adv = 0;
        for (auto i : unit) adv += advance[i];
        if (!rows.back().tokens.empty() && rows.back().width + adv > width) {
            // The indent counts as used width from the start; it must equal the starting x of
            // continued rows below.
            rows.push_back(Row{{}, 1.2 * fs});
            const bool blank = std::all_of(unit.begin(), unit.end(), [&](std::size_t i) {
                return !tokens[i].mark && text::isBlank(tokens[i].text);
            });
            // Blanks without a chord are dropped at the start of a continued row, so its text
            // begins exactly at the indent.
            if (blank) return;
        }
        for (auto i : unit) rows.back().tokens.push_back(i);
        rows.back().width += adv;
    };
    for (const auto& unit : units) {
        double adv = 0;
        for (auto i : unit) adv += advance[i];
        // A unit too wide for a continued row can't stay whole, so its tokens are placed one by
        // one and may break inside the word.
        if (adv > width - 1.2 * fs && unit.size() > 1) {
            for (auto i : unit) place({i});
        } else {
            place(unit);
        }
    }
    // Adds one per source line, however many rows it took.
    if (rows.size() > 1) ++wrappedLines;

    std::vector<LaidLine> out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        // Only rows with a chord or annotation get the band above the text: at size 10 a strip is
        // 24.2 high with it and 13 without.
        const bool marked = std::any_of(row.tokens.begin(), row.tokens.end(), [&](auto i) { return tokens[i].mark; });
        const double band = marked ? 1.12 * fs : 0;
        const double lyricBaseline = band + 0.74 * 1.3 * fs;
        LaidLine strip{band + 1.3 * fs, {}, false, false};
        double x = r == 0 ? 0 : 1.2 * fs;
        for (std::size_t k = 0; k < row.tokens.size(); ++k) {
            const std::size_t i = row.tokens[k];
            const Token& token = tokens[i];
            if (token.mark) {
                const MarkStyle style = markStyle(*token.mark);
                strip.marks.push_back(TextMark{x, 0.8 * 1.12 * fs, style.text, style.font, 0.95 * fs, style.ink, 0});
            }
            if (!token.text.empty()) {
                strip.marks.push_back(TextMark{x, lyricBaseline, token.text, SheetFont::regular, fs, SheetInk::text, 0});
            }
            const bool nextJoins = k + 1 < row.tokens.size() && !token.text.empty() && !endsBlank(token.text) &&
                                   !tokens[row.tokens[k + 1]].text.empty() &&
                                   !startsBlank(tokens[row.tokens[k + 1]].text);
            // When a chord pushes two parts of a word apart, a thin line bridges the gap so that
            // they still read as one word. At size 10, text 12 wide with an advance of 24 gets a
            // line from 13.5 to 22.5 after the token's x.
            if (nextJoins && advance[i] - textW[i] > 0.5 * fs) {
                const double dy = lyricBaseline - 0.28 * fs;
                strip.marks.push_back(line(x + textW[i] + 0.15 * fs, dy, x + advance[i] - 0.15 * fs, dy, 0.5,
                                           SheetInk::rule));
            }
            x += advance[i];
        }
        out.push_back(std::move(strip));
    }
    return out;
}

// Turns one section into strips by handing each line to the builder for its type. Strip
// coordinates start at the column's left edge and the strip's own top; paginate() adds the rest.
std::vector<LaidLine> LayoutRun::section(const SheetSection& s) const {
    const double indent = s.chorus ? 0.95 * _fs : 0;
    const double width = columnWidth() - indent;
    std::vector<LaidLine> out;
    if (s.label || !s.labelChunks.empty()) out = labelLines(s);
    for (const auto& l : s.lines) {
        std::vector<LaidLine> strips;
        bool isDivider = false;
        if (auto* k = std::get_if<KeyChangeSheetLine>(&l)) strips.push_back(keyChange(*k));
        else if (std::holds_alternative<DividerSheetLine>(l)) {
            strips.push_back(divider(width));
            isDivider = true;
        } else if (auto* t = std::get_if<TabSheetLine>(&l)) strips = tab(*t, width);
        else if (auto* c = std::get_if<ChordSheetLine>(&l)) strips = chordRow(c->chunks, width);
        else if (auto* y = std::get_if<LyricSheetLine>(&l)) strips = lyric(y->chunks, width);
        for (auto& strip : strips) {
            if (indent != 0)
                for (auto& m : strip.marks) shiftInPlace(m, indent, 0);
            // Added after the shift, so the bar stays left of the indented text. It spans the full
            // strip height, and since strips are stacked without space between them, the bar looks
            // continuous until a divider interrupts it.
            if (s.chorus && !isDivider)
                strip.marks.push_back(line(0.2 * _fs, 0, 0.2 * _fs, strip.height, 1.2, SheetInk::rule));
            strip.heading = false;
            out.push_back(std::move(strip));
        }
    }
    return out;
}

// Flows the header and all sections into columns and pages. The cursor is c, columnTop and y on
// the last page, and atTop tells whether the current column is still empty.
SheetLayout LayoutRun::paginate() {
    const double fs = _fs;
    const double pw = paperWidth(_paper);
    const double ph = paperHeight(_paper);
    // The footer baseline lies at ph - 28, below this limit, so content placed within it does not
    // reach the footer.
    const double bottom = ph - 52;
    std::vector<std::vector<SheetMark>> pages(1);
    const double headerBottom = header(pages.back());
    int c = 0;
    // On the first page every column starts below the header; newColumn() switches to the plain
    // margin once a page is added.
    double columnTop = headerBottom;
    double y = columnTop;
    bool atTop = true;

    auto newColumn = [&] {
        ++c;
        if (c >= _columns) {
            pages.emplace_back();
            c = 0;
            columnTop = kMargin;
        }
        y = columnTop;
        atTop = true;
    };
    // Moves the marks out of the strip, so each strip may be placed only once.
    auto placeStrip = [&](LaidLine& strip) {
        const double x = columnX(c);
        for (auto& m : strip.marks) {
            shiftInPlace(m, x, y);
            pages.back().push_back(std::move(m));
        }
        y += strip.height;
        atTop = false;
    };
    // A group taller than a whole column is split between its strips, so
    // nothing is placed past the content bottom.
    auto placeGroup = [&](std::vector<LaidLine>& strips, std::size_t from, std::size_t to) {
        double height = 0;
        for (std::size_t i = from; i < to; ++i) height += strips[i].height;
        // The atTop test prevents leaving an empty column behind when the group is too tall for
        // any column.
        if (y + height > bottom && !atTop) newColumn();
        if (y + height <= bottom) {
            for (std::size_t i = from; i < to; ++i) placeStrip(strips[i]);
            return;
        }
        for (std::size_t i = from; i < to; ++i) {
            if (y + strips[i].height > bottom && !atTop) newColumn();
            placeStrip(strips[i]);
        }
    };

    for (const auto& s : _sheet.sections) {
        auto strips = section(s);
        if (strips.empty()) continue;
        // No space is added above a section that opens a column.
        const double gap = atTop ? 0 : 0.9 * fs;
        double sum = 0;
        for (const auto& strip : strips) sum += strip.height;
        if (y + gap + sum <= bottom) {
            y += gap;
            for (auto& strip : strips) placeStrip(strip);
            continue;
        }
        // Height of the next column, which starts at columnTop if it is on this page and at the
        // margin if it needs a new page.
        const double nextHeight = bottom - (c + 1 < _columns ? columnTop : kMargin);
        // A section that fits whole in the next column moves there only if little is lost. With a
        // column from 140 to 740, at most 240 may be left: at y = 520 it moves, at y = 480 it is
        // split.
        if (sum <= nextHeight && !atTop && bottom - y <= 0.4 * (bottom - columnTop)) {
            newColumn();
            for (auto& strip : strips) placeStrip(strip);
            continue;
        }
        // Split by groups: a group ends after every strip that does not keep with the next.
        std::vector<std::pair<std::size_t, std::size_t>> groups;
        std::size_t start = 0;
        for (std::size_t i = 0; i < strips.size(); ++i) {
            // The last strip closes its group even if it asks to keep with the next, so no strip
            // is left out.
            if (!strips[i].keepWithNext || i + 1 == strips.size()) {
                groups.emplace_back(start, i + 1);
                start = i + 1;
            }
        }
        std::size_t labelStrips = 0;
        while (labelStrips < strips.size() && strips[labelStrips].heading) ++labelStrips;
        // Counts the strips of the leading groups that still fit in this column.
        std::size_t fitting = 0;
        double used = 0;
        for (const auto& [from, to] : groups) {
            double h = 0;
            for (std::size_t i = from; i < to; ++i) h += strips[i].height;
            if (y + gap + used + h > bottom) break;
            used += h;
            fitting += to - from;
        }
        // The section starts here only if its label and at least two more strips fit: with one
        // label strip, fitting must reach 3. In an empty column it starts regardless, since moving
        // on would gain nothing.
        if (atTop || fitting >= labelStrips + 2) y += gap;
        else newColumn();
        for (const auto& [from, to] : groups) placeGroup(strips, from, to);
    }

    SheetLayout layout;
    layout.fontSize = fs;
    layout.columns = _columns;
    layout.paper = _paper;
    // The footer needs the total, so it is added only after all sections are placed.
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        SheetPage page{std::move(pages[i])};
        if (_footer && count >= 2) {
            const std::string footer = _sheet.title + " · " + std::to_string(i + 1) + "/" + std::to_string(count);
            // Right-aligned by its measured width, at a fixed size of 8 whatever the body size.
            page.marks.push_back(TextMark{pw - kMargin - w(footer, SheetFont::regular, 8), ph - 36 + 8, footer,
                                          SheetFont::regular, 8, SheetInk::muted, 0});
        }
        layout.pages.push_back(std::move(page));
    }
    return layout;
}

}  // namespace print_layout

SheetLayoutEngine::Attempt SheetLayoutEngine::attempt(const SongSheet& sheet, const PrintOptions& options,
                                                      double fontSize, int columns) const {
    // The footer needs both the engine's setting and the user's page number option.
    print_layout::LayoutRun run(_measurer, _footer == SheetFooter::shown && options.pageNumbers, sheet, options.paper,
                                fontSize, columns);
    Attempt a;
    a.layout = run.paginate();
    // Read after paginate(), which fills the counters as it builds the strips.
    a.lyricLines = run.lyricLines;
    a.wrappedLines = run.wrappedLines;
    a.tabBreaks = run.tabBreaks;
    return a;
}

// A fixed column option gives a single attempt. The automatic option weighs one against two
// columns and never picks three.
SheetLayoutEngine::Attempt SheetLayoutEngine::bestAt(const SongSheet& sheet, const PrintOptions& options,
                                                     double fontSize) const {
    switch (options.columns) {
        case PrintColumns::one: return attempt(sheet, options, fontSize, 1);
        case PrintColumns::two: return attempt(sheet, options, fontSize, 2);
        case PrintColumns::three: return attempt(sheet, options, fontSize, 3);
        case PrintColumns::automatic: break;
    }
    Attempt one = attempt(sheet, options, fontSize, 1);
    if (one.layout.pages.size() == 1) return one;
    Attempt two = attempt(sheet, options, fontSize, 2);
    // The cast keeps the fraction, and the zero test covers sheets without lyrics. With 40 lines,
    // 5 wrapped give 0.125 and one column is kept, while 4 give 0.1 and two columns remain
    // possible.
    const double wrapped = two.lyricLines == 0 ? 0 : static_cast<double>(two.wrappedLines) / two.lyricLines;
    if (two.tabBreaks > one.tabBreaks || wrapped > 0.12 || two.layout.pages.size() > one.layout.pages.size())
        return one;
    return two;
}

SheetLayout SheetLayoutEngine::layout(const SongSheet& sheet, const PrintOptions& options) const {
    const auto target = fitPages(options.fit);
    // Without a page target the user's size is used, held between 8 and 16. With a target,
    // options.fontSize is ignored.
    if (!target) return bestAt(sheet, options, std::clamp(options.fontSize, 8.0, 16.0)).layout;
    for (int step = 0;; ++step) {
        const double fs = 14 - 0.5 * step;
        // Sizes go down from 14 in half steps; the limit just under 7 lets 7 itself be tried and
        // stops at 6.5. The first size that meets the target wins, so it is the largest of those
        // tried.
        if (fs < 6.999) break;
        Attempt a = bestAt(sheet, options, fs);
        if (static_cast<int>(a.layout.pages.size()) <= *target) return std::move(a.layout);
    }
    // No size met the target, so the sheet is set at 11 and takes as many pages as it needs.
    return bestAt(sheet, options, 11).layout;
}

}  // namespace bramet
