/*
 * Checks the arithmetic that ties a list of equal rows to pixels: which row lies at a y, which
 * rows a view meets, what offset brings a row into view and how many rows make a page. The tests
 * share one list in which row n starts at 80 + 50 * n, with an inset above and one below. Nothing
 * here needs a widget.
 */
#include "core/presentation/widgets/row_geometry.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

RowGeometry tenThousand() { return RowGeometry{.rowExtent = 50, .topInset = 80, .bottomInset = 20, .count = 10'000}; }

TEST(RowGeometryTest, RowAtPoint) {
    const auto g = tenThousand();
    struct Case {
        const char* name;
        double y;
        std::optional<std::size_t> row;
    };
    const Case cases[] = {
        {"in the top inset", 79.9, std::nullopt},
        {"first pixel of the first row", 80, 0},
        {"last pixel of the first row", 129.9, 0},
        {"row 9000", 80 + 50 * 9000 + 1, 9000},
        {"last row", 80 + 50 * 9999 + 49, 9999},
        {"in the bottom inset", 80 + 50 * 10000 + 5, std::nullopt},
        {"above everything", -3, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(g.rowAt(c.y), c.row) << c.name;
    EXPECT_DOUBLE_EQ(g.extent(), 80 + 500'000 + 20);
}

TEST(RowGeometryTest, RowsMeetingAView) {
    const auto g = tenThousand();
    struct Case {
        const char* name;
        double top, bottom;
        std::size_t first, last;
    };
    // The range is half-open, so `last` is one past the last row met. For 0 to 600, (600 - 80) /
    // 50 = 10.4: row 10 is partly in view and `last` is 11.
    const Case cases[] = {
        {"top of the list", 0, 600, 0, 11},
        {"between row edges", 105, 155, 0, 2},
        {"on row edges", 130, 180, 1, 2},
        {"near row 9000", 80 + 50 * 9000, 80 + 50 * 9000 + 600, 9000, 9012},
        {"past the end", 80 + 50 * 9995, 80 + 50 * 10010, 9995, 10000},
        {"only the inset", 0, 80, 0, 0},
        {"empty view", 300, 300, 0, 0},
    };
    for (const auto& c : cases) {
        const auto r = g.rowsMeeting(c.top, c.bottom);
        // Which indices an empty range holds does not matter here; it counts as 0, 0.
        EXPECT_EQ(r.size() == 0 ? 0 : r.first, c.first) << c.name;
        EXPECT_EQ(r.size() == 0 ? 0 : r.last, c.last) << c.name;
    }
    EXPECT_TRUE(RowGeometry{}.rowsMeeting(0, 1000).empty()) << "no rows";
}

TEST(RowGeometryTest, OffsetShowingARow) {
    const auto g = tenThousand();
    const double view = 600;
    const double maxOffset = g.extent() - view;
    struct Case {
        const char* name;
        std::size_t row;
        RowAlign align;
        double offset;
        double expected;
    };
    // The insets are kept free. Row 20 ends at 1130, so nearest gives 1130 - 600 + 20 = 550. Row
    // 9999 at start would need 499,950, past the maximum of 499,500.
    const Case cases[] = {
        {"already in view stays", 3, RowAlign::nearest, 0, 0},
        {"below the view comes up to the bottom", 20, RowAlign::nearest, 0, 80 + 50 * 21 - view + 20},
        {"above the view comes down under the top bar", 5, RowAlign::nearest, 2000, 50 * 5},
        {"start puts it under the top bar", 9000, RowAlign::start, 0, 50 * 9000},
        {"center", 9000, RowAlign::center, 0, 80 + 50 * 9000 - (view - 50) / 2},
        {"first row at start is offset 0", 0, RowAlign::start, 4000, 0},
        {"last row at start is clamped", 9999, RowAlign::start, 0, maxOffset},
        {"a row past the end counts as the last", 12000, RowAlign::nearest, 0, maxOffset},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(g.offsetShowing(c.row, c.align, c.offset, view), c.expected) << c.name;
}

TEST(RowGeometryTest, RowsPerPageIsAtLeastOne) {
    const auto g = tenThousand();
    EXPECT_EQ(g.rowsPerPage(600), 10u);  // 500 px of room between the insets
    // The insets alone take 100, more than this view has, yet a page is still one row.
    EXPECT_EQ(g.rowsPerPage(90), 1u);
}

}  // namespace
}  // namespace bramet
