/*
 * Checks how a layout run turns tab blocks and chord diagrams into positioned marks. Text widths
 * come from a fixed measurer, so the expected positions follow from the font size alone. The tab
 * tests pass in a block and a width, then read the returned strips from top to bottom, mostly
 * through their text marks. The diagram test fills the sheet instead, lets the run append marks to
 * a list and follows the rows down the page.
 */
#include <gtest/gtest.h>

#include "features/print/domain/fixed_measurer.hpp"
#include "features/print/domain/services/layout_run.hpp"

namespace bramet::print_layout {
namespace {

using test::FixedMeasurer;

constexpr double kFs = 10;
constexpr double kMono = 0.8 * kFs;
constexpr double kColumn = 0.6 * kMono;  // one monospaced character
// Fifty columns take 50 * 4.8 = 240. The extra 0.5 keeps rounding from losing the fiftieth and is
// too little for a fifty-first, which needs 244.8.
constexpr double kFiftyColumns = 50 * kColumn + 0.5;

// The run comes last because members are initialised in declaration order and it is built from the
// two above it. It reads this very sheet: the diagram test fills it after the run exists.
struct TabRun {
    FixedMeasurer measurer;
    SongSheet sheet;
    LayoutRun run{measurer, false, sheet, PaperSize::a4, kFs, 1};
};

// Copies the text marks in the order the strip holds them, so index 0 is the strip's first text;
// other kinds of mark are skipped.
std::vector<TextMark> textsOf(const LaidLine& strip) {
    std::vector<TextMark> out;
    for (const auto& m : strip.marks)
        if (auto* t = std::get_if<TextMark>(&m)) out.push_back(*t);
    return out;
}

// The line is 120 characters long and bars are zero-based columns, so each must lie in 0 to 119.
std::string tabLine(const std::vector<int>& bars) {
    std::string line = "x" + std::string(119, '-');
    for (int b : bars) line[b] = '|';
    return line;
}

TEST(SheetTabLayoutTest, TextTabIsCutIntoSlicesClosedByBars) {
    struct Case {
        const char* name;
        std::vector<int> bars;
        std::vector<std::size_t> sliceLengths;
    } cases[] = {
        {"ends after the rightmost bar among columns 11 to 50", {30, 45, 70, 100}, {46, 25, 49}},
        {"no bar: as many columns as fit", {}, {50, 50, 20}},
        {"a bar before column 11 does not count", {5}, {50, 50, 20}},
    };
    // In the first case the 50 columns that fit hold bars 30 and 45, so the slice ends after 45
    // and is 46 long. The next starts at column 46, which makes bar 70 its 25th character and
    // leaves bar 100 out of reach. The last 49 columns fit whole, so the bar among them cuts
    // nothing.
    for (const auto& c : cases) {
        TabRun r;
        const auto strips = r.run.tab(TabSheetLine{{tabLine(c.bars), tabLine(c.bars)}, std::nullopt, {}}, kFiftyColumns);
        // Two tab lines give two strips per slice: 2 * s is the upper line of slice s, 2 * s + 1
        // the lower.
        ASSERT_EQ(strips.size(), 2 * c.sliceLengths.size()) << c.name;
        for (std::size_t s = 0; s < c.sliceLengths.size(); ++s) {
            const auto marks = textsOf(strips[2 * s]);
            ASSERT_EQ(marks.size(), 1u) << c.name;
            EXPECT_EQ(marks[0].font, SheetFont::mono);
            EXPECT_EQ(marks[0].text.size(), c.sliceLengths[s]) << c.name << " slice " << s;
            EXPECT_TRUE(strips[2 * s].keepWithNext);  // a slice's lines stay together
            EXPECT_FALSE(strips[2 * s + 1].keepWithNext);
            // Later slices start 0.55 fs lower.
            const double gap = s == 0 ? 0 : 0.55 * kFs;
            // A tab line is 1.2 * 8 = 9.6 high, so the first strip of a later slice is 15.1 high
            // and its text sits at y 13.18.
            EXPECT_NEAR(strips[2 * s].height, 1.2 * kMono + gap, 1e-9) << c.name;
            EXPECT_NEAR(marks[0].y, gap + 0.8 * 1.2 * kMono, 1e-9) << c.name;
        }
        EXPECT_EQ(r.run.tabBreaks, static_cast<int>(c.sliceLengths.size()) - 1) << c.name;
    }
}

TEST(SheetTabLayoutTest, RulerChordsArePushedApartAndTakeTheSlicesGap) {
    TabRun r;
    const std::vector<TabChord> chords{{SheetChunk{"Am", std::nullopt, ""}, 2},
                                       {SheetChunk{"C", std::nullopt, ""}, 3},
                                       {SheetChunk{"G", std::nullopt, ""}, 60}};
    const auto strips = r.run.tab(TabSheetLine{{tabLine({}), tabLine({})}, "x2", chords}, kFiftyColumns);
    // Slice 1: ruler + 2 lines; slice 2: ruler + 2 lines; slice 3: 2 lines; then the repeat.
    ASSERT_EQ(strips.size(), 9u);
    const auto first = textsOf(strips[0]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NEAR(first[0].x, 2 * kColumn, 1e-9);
    // Am starts at 9.6 and is 9.5 wide; with a gap of 5.5 after it, C lands at 24.6 instead of the
    // 14.4 its own column would give.
    EXPECT_NEAR(first[1].x, 2 * kColumn + 2 * 0.5 * 0.95 * kFs + 0.55 * kFs, 1e-9);
    EXPECT_TRUE(strips[0].keepWithNext);
    // The second slice's ruler takes its gap; its first tab line gets none.
    EXPECT_NEAR(strips[3].height, 1.12 * kFs + 0.55 * kFs, 1e-9);
    // Chord columns are counted from the start of the slice, so column 60 becomes 10 and x is 48.
    EXPECT_NEAR(textsOf(strips[3])[0].x, (60 - 50) * kColumn, 1e-9);
    EXPECT_NEAR(strips[4].height, 1.2 * kMono, 1e-9);
    // The repeat note has a strip of its own after a text tab.
    EXPECT_NEAR(strips.back().height, 1.3 * kFs, 1e-9);
    EXPECT_EQ(textsOf(strips.back())[0].text, "x2");
    EXPECT_EQ(textsOf(strips.back())[0].font, SheetFont::italic);
}

TEST(SheetTabLayoutTest, StavesCarryTheRulerOverTheFirstStaffAndTheRepeatBeside) {
    TabRun r;
    std::vector<std::string> lines;
    for (int staff = 0; staff < 2; ++staff) {
        for (const char* s : {"e", "B", "G", "D", "A", "E"}) lines.push_back(std::string(s) + "|---0---2---|");
        if (staff == 0) lines.push_back("");
    }
    const std::vector<TabChord> chords{{SheetChunk{"Am", std::nullopt, ""}, 2}, {SheetChunk{"C", std::nullopt, ""}, 9}};
    const auto strips = r.run.tab(TabSheetLine{lines, "x2", chords}, 400);
    ASSERT_EQ(strips.size(), 3u);  // ruler, first staff, second staff
    EXPECT_EQ(textsOf(strips[0]).size(), 2u);
    int shapes = 0;
    for (const auto& m : strips[1].marks) shapes += std::holds_alternative<LineMark>(m);
    EXPECT_GE(shapes, 6);  // drawn strings, not monospaced text
    const auto lastTexts = textsOf(strips[2]);
    EXPECT_TRUE(std::any_of(lastTexts.begin(), lastTexts.end(),
                            [](const TextMark& t) { return t.text == "x2" && t.font == SheetFont::italic; }));
    // These short staves fit in a width of 400, so nothing is cut.
    EXPECT_EQ(r.run.tabBreaks, 0);
}

TEST(SheetTabLayoutTest, DiagramsGetGuttersAndWrapIntoRows) {
    TabRun r;
    ChordVoicing high;
    high.frets = {-1, 1, 3, 3, 3, 1};
    high.baseFret = 7;
    ChordVoicing open;
    open.frets = {-1, 3, 2, 0, 1, 0};
    r.sheet.diagrams = {FretSheetDiagram{"E", high, 6, 0}, FretSheetDiagram{"C", open, 6, 0}};
    for (int i = 0; i < 10; ++i) r.sheet.diagrams.push_back(PianoSheetDiagram{"C" + std::to_string(i), {0, 4, 7}, 3, std::nullopt});
    std::vector<SheetMark> marks;
    const double bottom = r.run.diagrams(marks, 100);
    std::vector<DiagramMark> boxes;
    for (const auto& m : marks)
        if (auto* d = std::get_if<DiagramMark>(&m)) boxes.push_back(*d);
    ASSERT_EQ(boxes.size(), 12u);
    ASSERT_TRUE(boxes[0].geometry && boxes[1].geometry);
    EXPECT_NEAR(boxes[0].geometry->gutter, 1.1 * kFs, 1e-9);  // played at the 7th fret
    EXPECT_EQ(boxes[1].geometry->gutter, 0);                   // open position
    EXPECT_EQ(boxes[0].geometry->frets, 4);
    // Six strings leave five spaces of 6.2, plus 3 on either side, which makes 37.
    EXPECT_NEAR(boxes[1].width, 5 * 0.62 * kFs + 2 * 0.3 * kFs, 1e-9);
    EXPECT_FALSE(boxes[2].geometry);
    // Rows: a new row starts 0.8 fs under the tallest diagram of the row above.
    double rowTop = 100, rowHeight = 0;
    std::vector<double> rowStarts{100};
    for (const auto& b : boxes) {
        // The 12.32 above a box belongs to its row, so it is taken off to get the row's top.
        const double top = b.y - 1.12 * 1.1 * kFs;
        if (top > rowTop + 1e-9) {
            EXPECT_NEAR(top, rowTop + rowHeight + 0.8 * kFs, 1e-9);
            rowTop = top;
            rowHeight = 0;
            rowStarts.push_back(top);
        }
        rowHeight = std::max(rowHeight, 1.12 * 1.1 * kFs + b.height);
        EXPECT_LE(b.x + b.width, 595.28 - 40 + 1e-9);
    }
    EXPECT_GE(rowStarts.size(), 3u);
    // The returned bottom is that of the last row, without the 0.8 fs that would part it from a
    // next one.
    EXPECT_NEAR(bottom, rowTop + rowHeight, 1e-9);
}

}  // namespace
}  // namespace bramet::print_layout
