#pragma once

// One layout attempt at one body size and column count (internal to the
// sheet layout engine; the tab and diagram rules live in sheet_tab_layout.cpp).

#include <functional>
#include <string>
#include <vector>

#include "features/print/domain/models/print_options.hpp"
#include "features/print/domain/models/sheet_marks.hpp"
#include "features/print/domain/models/song_sheet.hpp"
#include "features/print/domain/services/sheet_text_measurer.hpp"

namespace bramet {
class TabStaff;
}

namespace bramet::print_layout {

// One unbreakable strip of a column, in strip coordinates.
struct LaidLine {
    double height = 0;
    std::vector<SheetMark> marks;
    bool heading = false;
    bool keepWithNext = false;
};

struct MarkStyle {
    std::string text;
    SheetFont font = SheetFont::bold;
    SheetInk ink = SheetInk::chord;
};

class LayoutRun {
public:
    LayoutRun(const SheetTextMeasurer& measurer, bool footer, const SongSheet& sheet, PaperSize paper, double fontSize,
              int columns);

    SheetLayout paginate();

    // Counted while the strips are made (the rules themselves are const).
    mutable int lyricLines = 0;
    mutable int wrappedLines = 0;
    mutable int tabBreaks = 0;

    // Exposed for the tab and diagram rules and for tests.
    double fs() const { return _fs; }
    double columnWidth() const;
    double columnX(int c) const;
    double w(std::string_view text, SheetFont font, double size, double spacing = 0) const {
        return _measurer.width(text, font, size, spacing);
    }
    MarkStyle markStyle(const SheetChunk& chunk) const;

    std::vector<LaidLine> section(const SheetSection& section) const;
    std::vector<LaidLine> labelLines(const SheetSection& section) const;
    LaidLine keyChange(const KeyChangeSheetLine& line) const;
    LaidLine divider(double width) const;
    std::vector<LaidLine> chordRow(const std::vector<SheetChunk>& chunks, double width) const;
    std::vector<LaidLine> lyric(const std::vector<SheetChunk>& chunks, double width) const;
    std::vector<LaidLine> tab(const TabSheetLine& line, double width) const;
    // Sets the diagram block from `top`; returns the block's bottom.
    double diagrams(std::vector<SheetMark>& marks, double top) const;
    // Words wider than the width (a long address) are cut where they must be.
    std::vector<std::string> wrapWords(const std::string& text, SheetFont font, double size, double width,
                                       double spacing = 0) const;

private:
    double header(std::vector<SheetMark>& marks) const;
    std::optional<LaidLine> tabChordRow(const std::vector<TabChord>& chords, const std::function<double(int)>& xOf,
                                        double topGap) const;
    LaidLine repeatLine(const std::string& note) const;
    std::vector<LaidLine> tabStaves(const std::vector<TabStaff>& staves, const TabSheetLine& line,
                                    double width) const;
    std::vector<LaidLine> tabText(const TabSheetLine& line, double width) const;

    const SheetTextMeasurer& _measurer;
    bool _footer;
    const SongSheet& _sheet;
    PaperSize _paper;
    double _fs;
    int _columns;
};

}  // namespace bramet::print_layout
