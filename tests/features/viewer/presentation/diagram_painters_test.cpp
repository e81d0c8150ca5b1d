/*
 * Checks the painters of the fretboard, piano and bass diagrams through the primitives they
 * return. Each test fills a diagram with inks, paints it, and then picks out shapes by kind and
 * ink or compares the texts in paint order. Most of the diagrams are also written as PNG files to
 * look at, but their pixels are not compared.
 */
#include "features/viewer/presentation/diagrams/diagram_painters.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "features/viewer/presentation/paint/sheet_painter.hpp"
#include "layout_probe.hpp"

namespace bramet::test {
namespace {

// The nut and the dots have a colour role of their own here, so a test can find them by ink. Grid,
// marks and labels share one role and cannot be told apart that way.
const Ink kGrid{ColorRole::onSurfaceVariant}, kNut{ColorRole::onSurface}, kDot{ColorRole::primary},
    kDotText{ColorRole::surface}, kMark{ColorRole::onSurfaceVariant}, kLabel{ColorRole::onSurfaceVariant},
    kCapo{ColorRole::tertiary};

FretboardDiagram box(ChordVoicing v, int capo = 0, int rows = 4) {
    FretboardDiagram d{.voicing = std::move(v), .capo = capo, .rows = rows};
    d.grid = kGrid;
    d.nut = kNut;
    d.dot = kDot;
    d.dotText = kDotText;
    d.mark = kMark;
    d.label = kLabel;
    d.capoInk = kCapo;
    return d;
}

// Draws the items at four times their size, so 120 by 130 becomes 480 by 520 pixels. The folder
// lies under BRAMET_BINARY_DIR, or under the working directory when that is not set. Only the
// success of the write is checked.
void writeDiagramPng(const std::vector<Primitive>& items, const std::string& name, double w, double h) {
    const char* bin = std::getenv("BRAMET_BINARY_DIR");
    auto dir = std::filesystem::path(bin ? bin : ".") / "screenshots" / "viewer";
    std::filesystem::create_directories(dir);
    const double scale = 4;
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w * scale), static_cast<int>(h * scale));
    auto* cr = cairo_create(surface);
    auto palette = SheetPalette::light();
    // A new RGB24 surface is black, so the background has to be painted before the items.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    paintPrimitives(items, cr, palette);
    EXPECT_EQ(cairo_surface_write_to_png(surface, (dir / ("diagram_" + name + ".png")).c_str()), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

const ChordVoicing kC{.frets = {-1, 3, 2, 0, 1, 0}, .fingers = {0, 3, 2, 0, 1, 0}};

// The texts come in paint order: capo label, finger numbers by string, the barre's single number,
// then fret numbers. Four rows away from the nut number only their first fret, as in 5. With more
// rows the numbers stand at certain frets of the window: 7 to 12 gives 7, 9 and 12. A capo counts
// too: capo 2 makes the first of five rows fret 3, so 3, 5 and 7 appear.
TEST(FretboardPainterTest, HeadAndFretLabels) {
    struct Case {
        const char* name;
        FretboardDiagram diagram;
        bool nut;
        std::vector<std::string> labels;
    };
    ChordVoicing high{.frets = {1, 3, 3, 2, 1, 1}, .fingers = {1, 3, 4, 2, 1, 1}, .baseFret = 5, .barres = {1}};
    ChordVoicing high7 = high;
    high7.baseFret = 7;
    const Case cases[] = {
        {"nut_4_rows", box(kC), true, {"3", "2", "1"}},
        {"capo_2_5_rows", box(kC, 2, 5), false, {"C2", "3", "2", "1", "3", "5", "7"}},
        {"base_5_4_rows", box(high, 0, 4), false, {"3", "4", "2", "1", "5"}},
        {"base_7_6_rows", box(high7, 0, 6), false, {"3", "4", "2", "1", "7", "9", "12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto items = paintFretboard(c.diagram);
        writeDiagramPng(items, c.name, 120, 130);
        bool nut = false;
        // The nut is found by its ink alone. It must be missing with a capo as well as with a
        // higher base fret.
        for (const auto& r : primsOf<RectPrim>(items)) nut = nut || (r.fill == kNut);
        EXPECT_EQ(nut, c.nut);
        EXPECT_EQ(textsOf(items), c.labels);
    }
}

TEST(FretboardPainterTest, FingersOnlyWhereGiven) {
    ChordVoicing v{.frets = {1, 3, 3, 2, 1, 1}, .fingers = {0, 0, 0, 0, 0, 0}, .barres = {1}};
    auto items = paintFretboard(box(v));
    EXPECT_TRUE(textsOf(items).empty());
    // A barre capsule and one dot per fretted string off the barre.
    std::size_t capsules = 0;
    for (const auto& r : primsOf<RectPrim>(items)) capsules += r.fill == kDot ? 1 : 0;
    EXPECT_EQ(capsules, 1u);
    // The barre at fret 1 covers the three strings fretted there, which leaves the frets 3, 3 and
    // 2 for the dots.
    EXPECT_EQ(primsOf<CirclePrim>(items).size(), 3u);
    // Open strings are rings and muted ones crosses above the head.
    auto c = paintFretboard(box(kC));
    std::size_t rings = 0;
    for (const auto& circle : primsOf<CirclePrim>(c)) rings += circle.stroke.has_value() ? 1 : 0;
    EXPECT_EQ(rings, 2u);
}

TEST(PianoPainterTest, BassMarks) {
    PianoDiagram d{.octaves = 2, .marked = {0, 4, 7}, .bass = 6};
    d.whiteKey = Ink{ColorRole::surface};
    d.blackKey = Ink{ColorRole::onSurface};
    d.outline = Ink{ColorRole::outline};
    d.whiteMark = Ink{ColorRole::primary};
    d.blackMark = Ink{ColorRole::primaryContainer};
    d.bassMark = Ink{ColorRole::tertiary};
    auto items = paintPiano(d);
    writeDiagramPng(items, "piano_black_bass", 14 * 12 + 4, 52);
    auto circles = primsOf<CirclePrim>(items);
    // The indexes below need all five circles, so a wrong count ends the test here.
    ASSERT_EQ(circles.size(), 5u);  // C, E, G, and two for the F♯ bass
    EXPECT_EQ(circles[3].fill, d.blackMark);
    EXPECT_EQ(circles[4].fill, d.bassMark);
    // The bass mark is painted after the black key's own mark and is smaller, so both colours
    // remain visible.
    EXPECT_LT(circles[4].radius, circles[3].radius);
    // Bass 0 is already among the marked notes: its circle takes the bass ink and no further one
    // is added, which leaves three.
    d.bass = 0;
    auto white = primsOf<CirclePrim>(paintPiano(d));
    ASSERT_EQ(white.size(), 3u);
    EXPECT_EQ(white[0].fill, d.bassMark);
}

TEST(BassPainterTest, FirstFretLabelAndOpenRings) {
    // The window starts at fret 3, yet the open E on fret 0 must still be drawn, as a ring above
    // the grid.
    BassDiagram d{.notes = {{0, 0, "E", true}, {1, 3, "C", false}, {2, 5, "5", false}}, .firstFret = 3};
    d.grid = kGrid;
    d.nut = kNut;
    d.note = Ink{ColorRole::primary};
    d.noteText = Ink{ColorRole::surface};
    d.root = Ink{ColorRole::tertiary};
    d.rootText = Ink{ColorRole::surface};
    auto items = paintBass(d);
    writeDiagramPng(items, "bass_from_3", 90, 120);
    // The number of the first fret is painted before the note names, so it is the first text.
    EXPECT_EQ(textsOf(items).front(), "3");
    for (const auto& r : primsOf<RectPrim>(items)) EXPECT_NE(r.fill, kNut);
    // This holds every circle, filled or not; the open string is the first note and so the first
    // circle.
    auto rings = primsOf<CirclePrim>(items);
    ASSERT_FALSE(rings.empty());
    EXPECT_TRUE(rings[0].stroke.has_value());
    EXPECT_LT(rings[0].cy, d.topInset);
}

}  // namespace
}  // namespace bramet::test
