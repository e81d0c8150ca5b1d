/*
 * Runs a chord sheet through the real pipeline and reads back the pixels it produces. ChordPro
 * text is parsed, reduced to visible lines, laid out into a display list with Pango measurements,
 * then painted by paintSheet on an in-memory Cairo surface. The layout has to come first, because
 * its height sizes the surface and its hit rectangles say where to sample. Separate tests cover
 * the clip rectangle and the measurer's width cache.
 */
#include "features/viewer/presentation/paint/sheet_painter.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/reading/visible_score_lines.hpp"
#include "features/viewer/presentation/layout/sheet_layout.hpp"
#include "features/viewer/presentation/paint/pango_text_measurer.hpp"

namespace bramet::test {
namespace {

std::filesystem::path shotDir() {
    const char* bin = std::getenv("BRAMET_BINARY_DIR");
    auto dir = std::filesystem::path(bin ? bin : ".") / "screenshots" / "viewer";
    std::filesystem::create_directories(dir);
    return dir;
}

struct Surface {
    cairo_surface_t* surface;
    cairo_t* cr;
    Surface(int w, int h, const Rgba& background) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, background.r, background.g, background.b);
        cairo_paint(cr);
    }
    ~Surface() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Cairo may hold back drawing, so the flush has to come before the raw data is read. RGB24
    // stores each pixel in 32 bits with the top 8 unused, hence the step of 4 bytes and the mask.
    // Coordinates are device pixels, so a caller adds its own translation.
    unsigned pixel(int x, int y) {
        cairo_surface_flush(surface);
        auto* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        return *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
    }
};

unsigned rgbOf(const Rgba& c) {
    // Adding 0.5 before the cast rounds to the nearest byte instead of down: 0.5 gives 127.5 + 0.5
    // = 128.
    auto byte = [](double v) { return static_cast<unsigned>(v * 255 + 0.5); };
    return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

const char* kPainterSong = R"({c: Verse 1}
[G]Once upon a [Cmaj7]time be[D]fore
[*|] [G] [C] [*|] [Am] [D] [*|]
{soc}
[C]Sing it [G]loud
{eoc}
{c: Riff}
[Am]   [D]
{sot}
e|--0--2--3h5--|
B|--1--3--5----|
G|--0--2--4/6--|
{eot}
[*x2]
)";

struct PaintCase {
    const char* name;
    SheetPalette palette;
    bool ink;
    int columns;
    double width;
};

class SheetPainterTest : public ::testing::TestWithParam<PaintCase> {};

TEST_P(SheetPainterTest, PaintsTheSheetToAPng) {
    const auto& c = GetParam();
    PangoTextMeasurer measurer;
    ChordNameCache names;
    SheetScope scope;
    // Set before the context is built, so the layout sees the flag however the context holds the
    // scope.
    scope.ink = c.ink;
    LineContext ctx{measurer, names, scope};
    ViewerSettings settings;
    auto lines = VisibleScoreLines::of(ChordProParser::parse(kPainterSong), false);
    auto list = layoutSheet(SheetLayoutInput{&lines, &settings, c.columns, 24}, c.width, ctx);
    int w = static_cast<int>(c.width) + 32;
    int h = static_cast<int>(list.height()) + 32;
    Surface s(w, h, c.palette[ColorRole::surface]);
    // Sheet coordinate 0,0 lands at 16,16, which centres the sheet in the 32 extra pixels. The
    // sampling further down adds the same 16.
    cairo_translate(s.cr, 16, 16);
    paintSheet(list, s.cr, c.palette, Rect{0, 0, c.width, list.height()});
    auto file = shotDir() / (std::string("sheet_") + c.name + ".png");
    // The picture is written before the colours are checked, so it is there to look at when one of
    // those checks fails.
    ASSERT_EQ(cairo_surface_write_to_png(s.surface, file.c_str()), CAIRO_STATUS_SUCCESS);
    // The first chord chip is filled (or outlined in ink) where the layout put it.
    ASSERT_FALSE(list.hits().empty());
    const auto& chip = list.hits().front().rect;
    // Two pixels in from the left edge at half height: inside the chip, yet clear of its corners.
    unsigned corner = s.pixel(static_cast<int>(chip.x + 16 + 2), static_cast<int>(chip.y + 16 + chip.height / 2));
    if (c.ink) {
        EXPECT_EQ(corner, rgbOf(c.palette[ColorRole::surface]));
    } else {
        EXPECT_EQ(corner, rgbOf(c.palette[ColorRole::primaryContainer]));
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// The same name ends up in the file name, as in sheet_ink.png.
INSTANTIATE_TEST_SUITE_P(Looks, SheetPainterTest,
                         ::testing::Values(PaintCase{"light_narrow", SheetPalette::light(), false, 1, 360},
                                           PaintCase{"dark_wide", SheetPalette::dark(), false, 2, 900},
                                           PaintCase{"ink", SheetPalette::light(), true, 1, 480}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SheetPainterClipTest, DrawsNothingOutsideTheClip) {
    PangoTextMeasurer measurer;
    ChordNameCache names;
    SheetScope scope;
    LineContext ctx{measurer, names, scope};
    ViewerSettings settings;
    auto lines = VisibleScoreLines::of(ChordProParser::parse(kPainterSong), false);
    auto list = layoutSheet(SheetLayoutInput{&lines, &settings, 1, 24}, 400, ctx);
    auto palette = SheetPalette::light();
    Surface s(400, static_cast<int>(list.height()), palette[ColorRole::surface]);
    // The clip starts one pixel below the sheet's bottom edge, so nothing in the list meets it and
    // the surface must keep its background.
    paintSheet(list, s.cr, palette, Rect{0, list.height() + 1, 400, 100});
    for (int y = 0; y < static_cast<int>(list.height()); y += 3) {
        for (int x = 0; x < 400; x += 3) ASSERT_EQ(s.pixel(x, y), rgbOf(palette[ColorRole::surface]));
    }
}

TEST(PangoTextMeasurerTest, WidthsGrowWithTextAndComeFromTheCache) {
    PangoTextMeasurer measurer;
    SheetTextStyle style;
    double one = measurer.width("M", style);
    double two = measurer.width("MM", style);
    EXPECT_GT(one, 0);
    EXPECT_NEAR(two, 2 * one, 0.5);
    // Counted before the size 32 measurement, which uses another style and is not one of these two
    // entries.
    EXPECT_EQ(measurer.cachedWidths(), 2u);
    EXPECT_DOUBLE_EQ(measurer.width("M", style), one);
    EXPECT_GT(measurer.width("M", SheetTextStyle{.size = 32}), one);
    measurer.fontsChanged();
    EXPECT_EQ(measurer.cachedWidths(), 0u);
    auto e = measurer.extents(style);
    EXPECT_GT(e.ascent, e.descent);
}

}  // namespace
}  // namespace bramet::test
