// Characters of a song line on real Pango layouts: the index routine between
// UTF-16 positions and Pango byte indexes, the character nearest a point and
// a character's origin, and the ink painted from those origins.

#include "features/viewer/presentation/annotations/text_line_geometry.hpp"

#include <gtest/gtest.h>

#include "features/viewer/presentation/annotations/text_annotation_layer.hpp"
#include "features/viewer/presentation/paint/sheet_text_cache.hpp"

namespace bramet {
namespace {

const SheetTextStyle kLyric{.size = 16, .lineHeight = 1.2};

struct GeometrySheet {
    SheetTextCache texts;
    FontFamilies families;
    DisplayList list;

    // A line at `rect` with runs (text, x, y in the line).
    void line(int index, Rect rect, std::vector<AnnotationTextRun> runs) {
        list.addLineMarker(AnnotationLineMarker{index, 16, rect, list.textRuns().size(), runs.size()});
        for (auto& r : runs) list.addTextRun(std::move(r));
    }
    TextLineGeometry at(std::size_t marker) {
        return TextLineGeometry(list, list.lineMarkers()[marker], texts, families);
    }
    PangoLayout* layout(const char* text) { return texts.layout(text, kLyric, families); }
};

TEST(TextLineGeometryTest, UnitsAndPangoIndexesMeetAtClusterStarts) {
    GeometrySheet sheet;
    struct Case {
        const char* name;
        const char* text;
        std::size_t unit;
        int index;          // Pango's byte index of the unit
        std::size_t back;   // the unit of that index
    };
    const Case cases[] = {
        {"é is one unit in two bytes", "caf\xC3\xA9s", 4, 5, 4},
        {"a combining accent belongs to its letter", "e\xCC\x81x", 1, 0, 0},
        {"after the accented letter", "e\xCC\x81x", 2, 3, 2},
        {"the low half of a pair is the pair", "a\xF0\x9F\x8E\xB8" "b", 2, 1, 1},
        {"after the pair", "a\xF0\x9F\x8E\xB8" "b", 3, 5, 3},
        {"CJK: one unit, three bytes", "\xE6\xAD\x8C\xE8\xAF\x8D", 1, 3, 1},
        {"past the end", "ab", 7, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PangoLayout* layout = sheet.layout(c.text);
        EXPECT_EQ(pangoIndexOfUnit(layout, c.unit), c.index);
        EXPECT_EQ(unitOfPangoIndex(layout, c.index), c.back);
    }
    // A byte inside a cluster goes back to its start.
    EXPECT_EQ(unitOfPangoIndex(sheet.layout("a\xF0\x9F\x8E\xB8" "b"), 3), 1u);
    EXPECT_EQ(unitOfPangoIndex(sheet.layout("e\xCC\x81x"), 2), 0u);
}

// Two runs on one line, "Once " then "upon" further right (a chord widened
// the first syllable), the line box 19.2 high at the top of the line.
struct TwoRuns : ::testing::Test {
    GeometrySheet sheet;
    void SetUp() override {
        sheet.line(0, {0, 0, 400, 40}, {{"Once ", kLyric, 0, 20}, {"upon", kLyric, 100, 20}});
        sheet.line(1, {0, 40, 400, 30}, {});  // chords only
    }
};

TEST_F(TwoRuns, CharNearPicksTheRunThenTheCharacter) {
    auto g = sheet.at(0);
    const auto upon = g.charOrigin(5);
    ASSERT_TRUE(upon);
    EXPECT_DOUBLE_EQ(upon->x, 100);
    struct Case {
        const char* name;
        double x, y;
        int index;
    };
    const Case cases[] = {
        {"on the first letter", 2, 30, 0},
        {"left of the text: the first", -50, 30, 0},
        {"on the second run's first letter", 101, 30, 5},
        {"right of the end: the last character", 390, 30, 8},
        {"below the line, under the second run", 101, 200, 5},
        {"above the line, over the first run", 2, -80, 0},
        {"between the runs, nearer the second", 95, 30, 5},
        // The first run ends at its trailing blank: its last character.
        {"between the runs, nearer the first", 70, 30, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = g.charNear(c.x, c.y);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->index, c.index);
        EXPECT_EQ(hit->origin, g.charOrigin(c.index).value());
    }
    EXPECT_FALSE(sheet.at(1).charNear(10, 50));
}

TEST_F(TwoRuns, EqualScoresGoToTheEarlierRun) {
    // Two runs on top of each other at the same place: the first one wins.
    GeometrySheet same;
    same.line(0, {0, 0, 400, 40}, {{"ab", kLyric, 0, 0}, {"cd", kLyric, 0, 0}});
    auto hit = same.at(0).charNear(1, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->index, 0);
}

TEST_F(TwoRuns, CharOriginOnlyForCharactersTheLineHas) {
    auto g = sheet.at(0);
    EXPECT_FALSE(g.charOrigin(9));
    EXPECT_FALSE(g.charOrigin(-1));
    EXPECT_FALSE(sheet.at(1).charOrigin(0));
    // Left to right, on the line box's font band.
    double x = -1;
    for (int c = 0; c < 9; ++c) {
        auto o = g.charOrigin(c);
        ASSERT_TRUE(o) << c;
        EXPECT_GT(o->x, x) << c;
        EXPECT_GT(o->y, 19.0);
        EXPECT_LT(o->y, 24.0);
        x = o->x;
    }
}

TEST(TextLineGeometryTest, EveryUnitOfAnEmojiHasItsOrigin) {
    GeometrySheet sheet;
    sheet.line(0, {0, 0, 400, 30}, {{"a\xF0\x9F\x8E\xB8" "b", kLyric, 0, 0}});
    auto g = sheet.at(0);
    EXPECT_EQ(g.charOrigin(2), g.charOrigin(1));
    EXPECT_GT(g.charOrigin(3)->x, g.charOrigin(1)->x);
    // A point on the emoji's right half goes past it; its index is never inside it.
    for (double x = 0; x < 60; x += 1) {
        auto hit = g.charNear(x, 10);
        ASSERT_TRUE(hit);
        EXPECT_NE(hit->index, 2) << x;
    }
}

struct GeometryCanvas {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
    cairo_t* cr = cairo_create(surface);
    ~GeometryCanvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    int alpha(int x, int y) {
        cairo_surface_flush(surface);
        const auto* data = cairo_image_surface_get_data(surface);
        return data[y * cairo_image_surface_get_stride(surface) + x * 4 + 3];
    }
};

TEST_F(TwoRuns, InkIsPaintedFromItsCharacterOrTheLineCorner) {
    sheet.line(2, {0, 2000, 400, 40}, {{"far away", kLyric, 0, 0}});
    const auto upon = sheet.at(0).charOrigin(5).value();
    struct Case {
        const char* name;
        TextLineAnchor anchor;
        double x, y;  // where the dot must be, in sheet pixels
    };
    const Case cases[] = {
        {"from its character", {0, 5}, upon.x, upon.y},
        {"a character the line no longer has: the top left", {0, 42}, 0, 0},
        {"the line alone: the top left", {0, std::nullopt}, 0, 0},
        {"a line without lyrics: its top left", {1, 3}, 0, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryCanvas canvas;
        // A dot 1 em right and 1 em down of the origin, 0.5 em wide: 16 px, 8 px.
        StrokeList strokes{makeStroke(AnnotationTool::pen, 0xFF000000, 0.5, c.anchor, {1.0f, 1.0f})};
        paintTextAnnotations(canvas.cr, sheet.list, strokes, Rect{0, 0, 400, 300}, sheet.texts, sheet.families);
        EXPECT_GT(canvas.alpha(static_cast<int>(c.x + 16), static_cast<int>(c.y + 16)), 200);
        EXPECT_EQ(canvas.alpha(static_cast<int>(c.x + 16), static_cast<int>(c.y + 24)), 0);
    }
}

TEST_F(TwoRuns, LinesFarOutOfViewAreNotPainted) {
    sheet.line(2, {0, 2000, 400, 40}, {{"far away", kLyric, 0, 0}});
    GeometryCanvas canvas;
    StrokeList strokes{makeStroke(AnnotationTool::pen, 0xFF000000, 0.5, TextLineAnchor{2, std::nullopt}, {1.0f, 1.0f})};
    // Painted with the line moved into the surface, it would show; the clip leaves it out.
    cairo_translate(canvas.cr, 0, -1900);
    paintTextAnnotations(canvas.cr, sheet.list, strokes, Rect{0, 1400, 400, 100}, sheet.texts, sheet.families);
    EXPECT_EQ(canvas.alpha(16, 116), 0);
    GeometryCanvas shown;
    cairo_translate(shown.cr, 0, -1900);
    paintTextAnnotations(shown.cr, sheet.list, strokes, Rect{0, 1900, 400, 300}, sheet.texts, sheet.families);
    EXPECT_GT(shown.alpha(16, 116), 200);
}

}  // namespace
}  // namespace bramet
