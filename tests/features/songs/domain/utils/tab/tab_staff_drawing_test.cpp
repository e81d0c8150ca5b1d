/*
 * Pins the shapes that one system of a tab staff is drawn with. A staff is parsed from text lines,
 * draw lays out a range of its columns, and the filters pick lines, texts, curves and polylines
 * from the result by type, ink or position. Expected coordinates are worked out from the font size
 * and the column width, with y growing downwards. A dense system is also compared with a stored
 * text and rendered to a PNG.
 */
#include "features/songs/domain/utils/tab/tab_staff_drawing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/golden_file.hpp"
#include "support/tab_png.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// With these values 1.3 fs is 13 units, and the middle of column c lies at 6c + 3 when there is no
// label room.
constexpr double kFs = 10;  // font size
constexpr double kCw = 6;   // column width

// Returns the first staff and ignores further ones. Lines that are not tablature throw, so a
// mistyped test staff fails at once instead of reading an empty optional.
TabStaff staffOf(std::vector<std::string> lines) {
    auto staves = TabStaff::parseBlock(lines);
    if (!staves) throw std::runtime_error("not tablature");
    return staves->front();
}

using test::staffWith;

// Both start and end belong to the system, so 0 to 4 makes five columns. labelWidth is extra room
// on the left: it widens the drawing and shifts the columns to the right.
TabSystemDrawing draw(const TabStaff& staff, int start, int end, double cw = kCw, bool labels = false,
                      double labelWidth = 0) {
    return drawTabSystem(staff, start, end, TabStaffMetrics{cw, kFs}, test::monospaceMeasure, labels, labelWidth);
}

TabSystemDrawing drawAll(const TabStaff& staff, double cw = kCw) { return draw(staff, 0, staff.width() - 1, cw); }

// Keeps the drawing order, which the tests rely on when they index the result. Without an ink,
// shapes of type S pass whatever their ink.
template <typename S>
std::vector<S> shapesOf(const TabSystemDrawing& d, std::optional<TabInk> ink = std::nullopt) {
    std::vector<S> out;
    for (const auto& shape : d.shapes) {
        if (const auto* s = std::get_if<S>(&shape); s && (!ink || s->ink == *ink)) out.push_back(*s);
    }
    return out;
}

// Horizontal string lines at exactly y. The comparison has no tolerance, so callers build y as a
// sum such as 0.6 * kFs + 1.3 * kFs; a value that rounds differently from the drawn one would find
// nothing.
std::vector<TabLineShape> stringPieces(const TabSystemDrawing& d, double y) {
    std::vector<TabLineShape> out;
    for (const auto& l : shapesOf<TabLineShape>(d, TabInk::string)) {
        if (l.y1 == y && l.y2 == y) out.push_back(l);
    }
    return out;
}

// A dashed edge is drawn in the string ink too. What tells its dashes from the strings is that
// they are vertical, with both ends at x.
std::vector<TabLineShape> dashes(const TabSystemDrawing& d, double x) {
    std::vector<TabLineShape> out;
    for (const auto& l : shapesOf<TabLineShape>(d, TabInk::string)) {
        if (l.x1 == x && l.x2 == x) out.push_back(l);
    }
    return out;
}

std::vector<std::string> drawnTexts(const TabSystemDrawing& d, TabTextKind kind) {
    std::vector<std::string> out;
    for (const auto& t : shapesOf<TabTextShape>(d)) {
        if (t.kind == kind) out.push_back(t.text);
    }
    return out;
}

// Margins of 0.6 fs lie above and below the strings. A hammer-on, vibrato or tap adds a letter row
// of 1.1 fs, a bend a row of 1.7 fs, and a slide adds none. With both rows, "|--7b9-5h7" has its
// first string at 0.6 + 1.1 + 1.7 = 3.4 fs and a height of 3.4 + 2.6 + 0.6 = 6.6 fs, which is 66
// units.
TEST(TabDrawingTest, rowsSetTheHeightAndTheFirstString) {
    struct Case {
        const char* line;
        double top;     // y of the first string, in fs
        double height;  // in fs
    };
    // Three strings: (3 - 1) x 1.3 fs between first and last.
    const Case cases[] = {
        {"|--5--7--|", 0.6, 0.6 + 2.6 + 0.6},
        {"|--5h7---|", 0.6 + 1.1, 0.6 + 1.1 + 2.6 + 0.6},
        {"|--5~~---|", 0.6 + 1.1, 0.6 + 1.1 + 2.6 + 0.6},
        {"|--t5----|", 0.6 + 1.1, 0.6 + 1.1 + 2.6 + 0.6},
        {"|--7b9---|", 0.6 + 1.7, 0.6 + 1.7 + 2.6 + 0.6},
        {"|--7b9-5h7", 0.6 + 1.1 + 1.7, 0.6 + 1.1 + 1.7 + 2.6 + 0.6},
        {"|--5/7---|", 0.6, 0.6 + 2.6 + 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto d = drawAll(staffWith(c.line));
        EXPECT_NEAR(d.height, c.height * kFs, 1e-9);
        EXPECT_NEAR(d.stringsCenter, (c.top + 1.3) * kFs, 1e-9);
        const auto bars = shapesOf<TabLineShape>(d, TabInk::bar);
        ASSERT_FALSE(bars.empty());
        EXPECT_NEAR(bars.front().y1, c.top * kFs, 1e-9);
        EXPECT_NEAR(bars.front().y2, (c.top + 2.6) * kFs, 1e-9);
        // Every line in the table has ten columns, and without labels nothing is added to their 60
        // units.
        EXPECT_NEAR(d.width, 10 * kCw, 1e-9);
    }
}

TEST(TabDrawingTest, sixStringPlainSystemHasNoExtraRows) {
    const auto staff = staffOf({"e|-0-|", "B|-1-|", "G|-0-|", "D|-2-|", "A|-3-|", "E|---|"});
    const auto d = draw(staff, 0, 4, kCw, true, 8);
    // Five gaps of 1.3 fs and two margins of 0.6 fs give 77 units; the width is 5 x 6 + 8 = 38.
    EXPECT_NEAR(d.height, 5 * 1.3 * kFs + 1.2 * kFs, 1e-9);
    EXPECT_NEAR(d.width, 5 * kCw + 8, 1e-9);
    EXPECT_EQ(drawnTexts(d, TabTextKind::small), (std::vector<std::string>{"e", "B", "G", "D", "A", "E"}));
}

TEST(TabDrawingTest, countRowSitsUnderTheStrings) {
    // The counts stand at columns 1, 3 and 5, which leaves column 6, the closing bar, as a system
    // without any.
    const auto staff = staffOf({" 1 & 2", "|-0-1-|", "|-----|", "|-----|"});
    const auto d = drawAll(staff);
    EXPECT_NEAR(d.height, (0.6 + 2.6 + 0.6 + 1.4) * kFs, 1e-9);
    const auto small = shapesOf<TabTextShape>(d);
    std::vector<std::string> counts;
    for (const auto& t : small) {
        // Fret numbers are texts of another kind. Labels and bend amounts are small texts too, but
        // this drawing has neither, so the counts are what remains.
        if (t.kind != TabTextKind::small) continue;
        counts.push_back(t.text);
        // The count row begins under the bottom margin, at 38, and is 14 high; its texts sit in
        // the middle, at 45.
        EXPECT_NEAR(t.y, (0.6 + 2.6 + 0.6 + 0.7) * kFs, 1e-9);
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"1", "&", "2"}));
    // Tokens that lie outside the system add no row.
    EXPECT_NEAR(draw(staff, 6, 6).height, (0.6 + 2.6 + 0.6) * kFs, 1e-9);
}

TEST(TabDrawingTest, edgesAreDashedOnlyWithoutABar) {
    const auto staff = staffWith("|--5--|--7--|");  // bars at 0, 6, 12
    // Middle of column c in a system that begins at column start.
    auto x = [](int c, int start) { return (c - start + 0.5) * kCw; };
    {
        const auto d = draw(staff, 0, 12);
        EXPECT_TRUE(dashes(d, x(0, 0)).empty());
        EXPECT_TRUE(dashes(d, x(12, 0)).empty());
        const auto pieces = stringPieces(d, 0.6 * kFs + 1.3 * kFs);  // plain second string
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_DOUBLE_EQ(pieces[0].x1, x(0, 0));
        EXPECT_DOUBLE_EQ(pieces[0].x2, x(12, 0)) << "ends in the middle of the closing bar";
    }
    {
        // Columns 3 and 9 hold no bar, so both edges are dashed. The left one runs through the
        // middle of its column, at 3, but the right one along the outer edge of column 9, at 39 +
        // 3 = 42, which is also the drawing's width.
        const auto d = draw(staff, 3, 9);
        const double left = x(3, 3);
        const double right = x(9, 3) + kCw / 2;
        // Dashes every 0.6 fs from the first string down to the last: 2.6 fs / 0.6 fs -> 5.
        EXPECT_EQ(dashes(d, left).size(), 5u);
        EXPECT_EQ(dashes(d, right).size(), 5u);
        // The dashes start at 6, 12, 18, 24 and 30, and the last string lies at 32, so the fifth
        // has just 2 units left.
        const auto last = dashes(d, right).back();
        EXPECT_DOUBLE_EQ(last.y2, 0.6 * kFs + 2.6 * kFs) << "the last dash stops at the last string";
        const auto pieces = stringPieces(d, 0.6 * kFs + 1.3 * kFs);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_DOUBLE_EQ(pieces[0].x2, right);
        EXPECT_DOUBLE_EQ(d.width, 7 * kCw);
    }
}

TEST(TabDrawingTest, gapsAndShortRemnantsInterruptStrings) {
    // Column width 4: x(c) = 4c + 2. Gaps at 2 and 4 span [8, 12] and [16, 20];
    // the 4-unit remnant between them is under 0.45 fs and is left out.
    const auto staff = staffOf({"|- - -----|", "|- - -----|", "|- - -----|"});
    EXPECT_EQ(staff.gaps(), (std::set<int>{2, 4}));
    const auto d = drawAll(staff, 4);
    const auto pieces = stringPieces(d, 0.6 * kFs);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(pieces[0].x1, 2);
    EXPECT_DOUBLE_EQ(pieces[0].x2, 8);
    EXPECT_DOUBLE_EQ(pieces[1].x1, 20);
    EXPECT_DOUBLE_EQ(pieces[1].x2, 42);

    // At the left edge even a tiny first piece is drawn.
    const auto edge = staffOf({"| ---|", "| ---|", "| ---|"});
    const auto e = drawAll(edge, 4);
    const auto first = stringPieces(e, 0.6 * kFs);
    // The gap at column 1 spans [4, 8], so the first piece runs from 2 to 4. Its 2 units are below
    // the 4.5 that drop a remnant between two gaps, yet it must stay.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_DOUBLE_EQ(first[0].x1, 2);
    EXPECT_DOUBLE_EQ(first[0].x2, 4);
}

TEST(TabDrawingTest, notesInterruptTheirString) {
    const auto d = drawAll(staffWith("|--12--|"));
    // "12" covers columns 3 and 4: centre x(3.5) = 24; half width 0.6 x 12.5 = 7.5, clearance 1.2.
    const auto pieces = stringPieces(d, 0.6 * kFs);
    ASSERT_EQ(pieces.size(), 2u);
    // Text measures 0.6 of its size per character, so two digits at size 12.5 take 15 units. The
    // string stops at 15.3 and goes on at 32.7.
    EXPECT_DOUBLE_EQ(pieces[0].x2, 24 - 7.5 - 1.2);
    EXPECT_DOUBLE_EQ(pieces[1].x1, 24 + 7.5 + 1.2);
    const auto notes = shapesOf<TabTextShape>(d, TabInk::note);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "12");
    EXPECT_DOUBLE_EQ(notes[0].x, 24);
    EXPECT_DOUBLE_EQ(notes[0].size, 1.25 * kFs);
}

TEST(TabDrawingTest, noteKindsHaveTheirOwnLook) {
    const auto d = drawAll(staffWith("|-(5)-<7>-x-|"));
    // This local hides the helper function of the same name for the rest of the test. The texts
    // come in drawing order: ghost, harmonic, muted.
    const auto drawnTexts = shapesOf<TabTextShape>(d);
    ASSERT_EQ(drawnTexts.size(), 3u);
    EXPECT_EQ(drawnTexts[0].text, "5");
    EXPECT_EQ(drawnTexts[0].ink, TabInk::mark) << "ghost notes are drawn in the mark ink";
    EXPECT_DOUBLE_EQ(drawnTexts[0].x, (3 + 0.5) * kCw) << "centred on the three columns of '(5)'";
    EXPECT_EQ(drawnTexts[1].text, "7");
    // The digit does not sit in the middle of "<7>", at 45, but 3.225 units to the right of it.
    EXPECT_DOUBLE_EQ(drawnTexts[1].x, (7 + 0.5) * kCw + 0.3225 * kFs);
    EXPECT_EQ(drawnTexts[2].text, "X");
    // The angle brackets are not drawn as text; a closed outline of four points in the note ink
    // takes their place.
    const auto diamonds = shapesOf<TabPolylineShape>(d, TabInk::note);
    ASSERT_EQ(diamonds.size(), 1u);
    EXPECT_TRUE(diamonds[0].closed);
    EXPECT_EQ(diamonds[0].points.size(), 4u);
    EXPECT_DOUBLE_EQ(diamonds[0].strokeWidth, 1.0);
}

TEST(TabDrawingTest, linksToMutedNotesAndCrowdedSlides) {
    struct Case {
        const char* line;
        double cw;
        std::size_t slideLines;
        std::size_t curves;
    };
    // Whether a slide fits depends on the column width. At 4 the line would start at 14 + 3.75 +
    // 1.2 = 18.95, but the text of the 7 already begins at 22 - 3.75 = 18.25, so it is dropped. At
    // 6 it starts at 25.95 and the 7 begins at 29.25, which leaves room.
    const Case cases[] = {
        {"|--5/7--|", 6, 1, 0},
        {"|--5/7--|", 4, 0, 0},  // x2 <= x1: the notes touch
        {"|--5/x--|", 6, 1, 0},  // drawn as a slide out of the 5
        {"|--5hx--|", 6, 0, 0},  // a hammer-on to a muted note is not drawn
        {"|--5h7--|", 6, 0, 1},
        {"|--/7---|", 6, 1, 0},
        {"|--5/---|", 6, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " cw " + std::to_string(c.cw));
        const auto d = drawAll(staffWith(c.line), c.cw);
        EXPECT_EQ(shapesOf<TabLineShape>(d, TabInk::mark).size(), c.slideLines);
        EXPECT_EQ(shapesOf<TabCurveShape>(d).size(), c.curves);
    }
    // The slide out of the 5 towards the muted note goes up 1.4 columns from the 5's clearance.
    const auto d = drawAll(staffWith("|--5/x--|"));
    const auto slide = shapesOf<TabLineShape>(d, TabInk::mark).at(0);
    // Middle of column 3 at 21, plus half a digit, 0.6 x 12.5 / 2 = 3.75, plus the clearance of
    // 1.2: 25.95. The line therefore ends at 25.95 + 8.4 = 34.35.
    const double x1 = 3.5 * kCw + 3.75 + 1.2;
    EXPECT_DOUBLE_EQ(slide.x1, x1);
    EXPECT_DOUBLE_EQ(slide.x2, x1 + 1.4 * kCw);
    EXPECT_LT(slide.y2, slide.y1) << "slideUp rises";
}

TEST(TabDrawingTest, slideDirectionWithoutASign) {
    // The letter s gives no direction, so the frets decide: 5 to 7 rises and 7 to 5 falls. Equal
    // frets count as rising, and a slide without a target falls.
    const struct {
        const char* line;
        bool up;
    } cases[] = {{"|--5s7--|", true}, {"|--7s5--|", false}, {"|--5s5--|", true}, {"|--5s---|", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto lines = shapesOf<TabLineShape>(drawAll(staffWith(c.line)), TabInk::mark);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].y2 < lines[0].y1, c.up);
    }
}

TEST(TabDrawingTest, bendLabels) {
    // Labels count whole tones while frets are semitones, so the fret difference is halved: 9 - 7
    // = 2 gives "full", 10 - 7 = 3 gives one and a half. A bend without a target has an arrow but
    // no label, and a release adds a second arrow.
    const struct {
        const char* line;
        std::vector<std::string> labels;
        std::size_t arrows;
    } cases[] = {
        {"|--7b9---|", {"full"}, 1},   {"|--7b10--|", {"1\u00BD"}, 1}, {"|--7b8---|", {"\u00BD"}, 1},
        {"|--7b11--|", {"2"}, 1},      {"|--7b12--|", {"2\u00BD"}, 1}, {"|--7b----|", {}, 1},
        {"|--7b9r7-|", {"full"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto d = drawAll(staffWith(c.line));
        EXPECT_EQ(drawnTexts(d, TabTextKind::small), c.labels);
        EXPECT_EQ(shapesOf<TabPolylineShape>(d, TabInk::mark).size(), c.arrows);
    }
}

TEST(TabDrawingTest, prebendReleasedToALowerFret) {
    const auto d = drawAll(staffWith("|--9r7---|"));
    // "9r7" starts bent and falls back to 7, so the amount is 9 - 7 = 2 semitones and the label
    // "full". The bend row puts the first string at 23 units; the upper arrow ends at 7.92 and the
    // release at 23 - 1.5 = 21.5.
    const double top = (0.6 + 1.7) * kFs;
    const double tip = 0.792 * kFs;
    const double centre = (4 + 0.5) * kCw;  // the note covers columns 3 to 5
    const double reach = 1.3 * kCw;
    const double sy = top - 0.15 * kFs;

    const auto lines = shapesOf<TabLineShape>(d, TabInk::mark);
    // The bend itself is one straight upright line, from 17.375 to the tip, because the pitch is
    // already raised when the note starts.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].x1, centre);
    EXPECT_DOUBLE_EQ(lines[0].x2, centre);
    EXPECT_DOUBLE_EQ(lines[0].y1, top - 0.5625 * kFs);
    EXPECT_DOUBLE_EQ(lines[0].y2, tip);

    const auto arrows = shapesOf<TabPolylineShape>(d, TabInk::mark);
    ASSERT_EQ(arrows.size(), 2u);
    // The middle one of an arrow's points is its tip. The pairs are compared exactly, so the
    // expected values must be calculated without other rounding.
    EXPECT_EQ(arrows[0].points[1], (std::pair<double, double>{centre, tip}));
    EXPECT_GT(arrows[0].points[0].second, tip) << "points up";
    EXPECT_EQ(arrows[1].points[1], (std::pair<double, double>{centre + reach, sy}));
    EXPECT_LT(arrows[1].points[0].second, sy) << "points down";

    const auto label = shapesOf<TabTextShape>(d, TabInk::mark);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].text, "full");
    EXPECT_DOUBLE_EQ(label[0].y, tip - 0.54 * kFs);

    const auto curves = shapesOf<TabCurveShape>(d);
    // The single curve is the release. It leaves 2 units under the tip, at 9.92, and ends 1.3
    // columns to the right, where the second arrow points down.
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_DOUBLE_EQ(curves[0].x1, centre);
    EXPECT_DOUBLE_EQ(curves[0].y1, tip + 0.2 * kFs);
    EXPECT_DOUBLE_EQ(curves[0].x2, centre + reach);
    EXPECT_DOUBLE_EQ(curves[0].y2, sy);
}

TEST(TabDrawingTest, vibratoWaveIsCutAtTheSystemEdge) {
    // Each half wave is one curve 3.5 units long, and a remainder too short for a full half is
    // dropped rather than squeezed in.
    const auto staff = staffWith("|--5~~~~~~~~~~|");  // vibrato to column 13
    const double letterMiddle = 1.1 * kFs / 2;  // the letter row is the top row
    auto waves = [](const TabSystemDrawing& d) { return shapesOf<TabCurveShape>(d); };
    const auto full = waves(draw(staff, 0, 14));
    const auto cut = waves(draw(staff, 0, 6));
    // From the note's right edge x(3) + 3.75 = 24.75 to x(13) + 3 = 84: 59.25 / 3.5 -> 16 halves.
    EXPECT_EQ(full.size(), 16u);
    // Cut at x(6) + 3 = 42: 17.25 / 3.5 -> 4 halves.
    EXPECT_EQ(cut.size(), 4u);
    ASSERT_FALSE(full.empty());
    EXPECT_DOUBLE_EQ(full[0].y1, letterMiddle);
    EXPECT_LT(full[0].cy, letterMiddle) << "the first half wave bulges up";
    EXPECT_GT(full[1].cy, letterMiddle);
    // A vibrato that began in an earlier system is not drawn.
    EXPECT_TRUE(waves(draw(staff, 6, 14)).empty());
}

TEST(TabDrawingTest, labelsOnlyWithRoomAndOnRequest) {
    const auto staff = staffOf({"F#|-0-|", "  |-1-|", "B |-0-|"});
    {
        const auto d = draw(staff, 0, 4, kCw, true, 12);
        // The staff has no ghost notes and no bends, so the texts in the mark ink are the labels
        // alone.
        const auto labels = shapesOf<TabTextShape>(d, TabInk::mark);
        ASSERT_EQ(labels.size(), 2u) << "an unlabelled string gets no text";
        EXPECT_EQ(labels[0].text, "F#");
        // left = x(0) = 15; w = 2 x 0.6 x 7.2 = 8.64; x0 = 15 - 8.64 - 2.1.
        EXPECT_NEAR(labels[0].x, 15 - 8.64 - 2.1 + 8.64 / 2, 1e-9);
        EXPECT_EQ(labels[1].text, "B");
    }
    EXPECT_TRUE(shapesOf<TabTextShape>(draw(staff, 0, 4, kCw, false, 12), TabInk::mark).empty());
    EXPECT_TRUE(shapesOf<TabTextShape>(draw(staff, 0, 4, kCw, true, 0), TabInk::mark).empty());
    {
        // Too wide for the room: starts at x = 0.
        const auto d = draw(staff, 0, 4, kCw, true, 2);
        // With 2 units of room the bar lies at 2 + 3 = 5, and 5 - 8.64 - 2.1 would be negative.
        // The text is held at 0 instead, which puts its middle at 4.32.
        const auto labels = shapesOf<TabTextShape>(d, TabInk::mark);
        ASSERT_FALSE(labels.empty());
        EXPECT_NEAR(labels[0].x, 8.64 / 2, 1e-9);
    }
}

TEST(TabDrawingTest, doubleBarGetsTwoStrokesInsideTheSystem) {
    const auto staff = staffWith("|--5--||--7--|");  // double bar at 7
    // One stroke each for the bars at 0 and 13 and two for the double bar, whose column is that of
    // its second "|". Starting at 7 loses the stroke at 6 and the bar at 0.
    EXPECT_EQ(shapesOf<TabLineShape>(draw(staff, 0, 13), TabInk::bar).size(), 4u);
    EXPECT_EQ(shapesOf<TabLineShape>(draw(staff, 7, 13), TabInk::bar).size(), 2u)
        << "the first stroke lies before the system";
}

// The golden text holds every shape of one system with bends, slides,
// vibrato, bars, a harmonic, counts and labels. Set BRAMET_UPDATE_GOLDEN=1 to
// rewrite it after a deliberate change, then review the diff and the PNG.
const std::vector<std::string> kGoldenBlock{
    "   1   &   2   &   3   &   4   &",
    "e|--7~~~~---7b9r7-|--10b-full----<7>-||",
    "B|--8/10----------|----------9r7-----||",
    "G|---------5h7----|--t9p5-x----------||",
    "D|--0-------------|--0---\\-----------||",
    "A|--0s2-----------|-------------(5)--||",
    "E|----------------|--3-let ring------||",
};

TEST(TabDrawingTest, goldenSystem) {
    auto staves = TabStaff::parseBlock(kGoldenBlock);
    ASSERT_TRUE(staves.has_value());
    const auto& staff = staves->front();
    // The column width of 7 and the 12 units of label room are part of the stored result; changing
    // either shifts coordinates and breaks the match.
    const auto drawing = draw(staff, 0, staff.width() - 1, 7, true, 2 * 6);
    const auto path = test::sourceDir() / "tests/fixtures/tab/golden_system.txt";
    test::expectMatchesGolden(drawing.toString(), path);
}

TEST(TabDrawingTest, rendersAPngHeadless) {
    auto staves = TabStaff::parseBlock(kGoldenBlock);
    ASSERT_TRUE(staves.has_value());
    const auto& staff = staves->front();
    const auto drawing = draw(staff, 0, staff.width() - 1, 7, true, 2 * 6);
    const char* binaryDir = std::getenv("BRAMET_BINARY_DIR");
    test::TempDir temp;
    // With BRAMET_BINARY_DIR set the image goes there and can be looked at after the run.
    // Otherwise it goes to temp, which must live until the pixels below are read.
    const auto path = (binaryDir ? std::filesystem::path(binaryDir) : temp.path()) / "tab_system.png";
    ASSERT_TRUE(test::writeTabSystemPng(drawing, path));
    // The first bar line is drawn in its ink; the paper above the strings is blank.
    const auto bar = shapesOf<TabLineShape>(drawing, TabInk::bar).at(0);
    // Half way down the bar is between the third and fourth of the six strings, so no string line
    // crosses the sampled point.
    const auto ink = test::pixelOfPng(path, bar.x1, (bar.y1 + bar.y2) / 2);
    ASSERT_TRUE(ink.has_value());
    EXPECT_LT(*ink & 0xFF, 0x60u);
    // Equal top and bottom bytes of the 24-bit value mean that two colour channels agree; with the
    // low byte under 0x60 the pixel is also dark.
    EXPECT_EQ(*ink >> 16, *ink & 0xFF) << "a grey";
    EXPECT_EQ(test::pixelOfPng(path, 1, 1), 0xFFFFFFu);
}

TEST(TabDrawingTest, valueOperations) {
    const auto staff = staffWith("|--5h7--|");
    // The two drawings are made separately, so equality and hash must rest on the shapes' values.
    // Another column width has to give an unequal drawing.
    const auto a = drawAll(staff);
    const auto b = drawAll(staff);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<TabSystemDrawing>{}(a), std::hash<TabSystemDrawing>{}(b));
    EXPECT_NE(a, drawAll(staff, 7));
    const TabStaffMetrics metrics{6, 10};
    EXPECT_EQ(metrics.toString(), "TabStaffMetrics(columnWidth: 6.00, fontSize: 10.00)");
    EXPECT_DOUBLE_EQ(metrics.stringGap(), 13);
}

}  // namespace
}  // namespace bramet
