/*
 * Checks how a tab staff is cut into systems that fit a width, and how far each system is then
 * stretched to fill its line. The staffs are short strings with bars and notes at known columns,
 * so the expected breaks can be counted by hand. A system is a first and a last column, both
 * included, and neighbours share the column of their break. The last test chains the steps:
 * tabSystems gives the ranges, tabStretches their factors, and drawTabSystem draws one range with
 * its factor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "features/songs/domain/utils/tab/tab_staff_drawing.hpp"
#include "support/tab_png.hpp"

namespace bramet {
namespace {

using test::staffWith;

// 40 columns with the line's notation placed from column 12 on; bars only at
// the two ends, so every break is an even one.
TabStaff fortyWith(const std::string& notation) {
    std::string body = "|" + std::string(11, '-') + notation;
    // Pads to 39 characters, so the closing bar lands in column 39. The notation may take at most
    // 27 characters: with more, the unsigned subtraction wraps to a huge count.
    body += std::string(39 - body.size(), '-') + "|";
    return staffWith(body);
}

std::vector<TabSystem> sys(std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<TabSystem> out;
    for (auto [s, e] : ranges) out.push_back(TabSystem{s, e});
    return out;
}

TEST(TabSystemsTest, breaksAStaffIntoSystems) {
    const std::string barred = "|------------|------------|------------|";  // bars 0, 13, 26, 39
    struct Case {
        const char* name;
        TabStaff staff;
        int width;
        int reserve;
        std::vector<TabSystem> expected;
    };
    // Sharing a column, a system of width 16 advances by 15 at most, so the 39 steps need three
    // systems. With free columns the breaks are 39 / 3 = 13 and 26. A note in column 13 moves the
    // first to 12 and the rest is divided again: 12 + 27 / 2 = 25.5, rounded to 26. A reserve of 4
    // counts as four more columns: 43 / 3 gives 14, then 14 + 29 / 2 = 28.5 gives 29.
    const Case cases[] = {
        {"fits", staffWith(barred), 40, 0, sys({{0, 39}})},
        {"ends on bars", staffWith(barred), 20, 0, sys({{0, 13}, {13, 26}, {26, 39}})},
        {"even pieces, 13 inside a note", fortyWith("-5"), 16, 0, sys({{0, 12}, {12, 26}, {26, 39}})},
        {"even pieces, all free", fortyWith(""), 16, 0, sys({{0, 13}, {13, 26}, {26, 39}})},
        {"two-digit fret over 12 and 13", fortyWith("12"), 16, 0, sys({{0, 14}, {14, 27}, {27, 39}})},
        {"bent note and its bend column", fortyWith("7b9"), 16, 0, sys({{0, 11}, {11, 25}, {25, 39}})},
        {"hammer-on: tie goes left", fortyWith("5h7"), 16, 0, sys({{0, 11}, {11, 25}, {25, 39}})},
        {"slide", fortyWith("5/7"), 16, 0, sys({{0, 11}, {11, 25}, {25, 39}})},
        {"width below 4 counts as 4", staffWith("|---------|"), 1, 0, sys({{0, 3}, {3, 5}, {5, 8}, {8, 10}})},
        {"reserve moves the even breaks", fortyWith(""), 16, 4, sys({{0, 14}, {14, 29}, {29, 39}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.staff.systems(c.width, c.reserve), c.expected);
    }
}

TEST(TabSystemsTest, breaksNeverCutNotationWhileAFreeColumnExists) {
    const char* notations[] = {"12", "7b9", "7b9r7", "5h7", "5p3", "5/7", "5\\3", "5s7", "(12)", "<12>", "5-/7"};
    for (const char* n : notations) {
        SCOPED_TRACE(n);
        const auto staff = fortyWith(n);
        for (const auto& s : staff.systems(16)) {
            for (const auto& note : staff.notes()) {
                // The last column of the note, one further when it has a bend. A break on the
                // first or last column passes; one strictly between them fails.
                const int last = note.column + note.width - 1 + (note.bend ? 1 : 0);
                EXPECT_FALSE(s.end > note.column && s.end < last) << "break " << s.end << " inside " << note;
            }
        }
    }
}

TEST(TabSystemsTest, reserveIsUsedOnlyWithoutAnExtraSystem) {
    // 20 columns fit a width of 20 exactly; keeping 3 free would need a second system.
    const auto fits = staffWith("|------------------|");
    // The free function drops a reserve that would cost another system; the member function in the
    // next check keeps it and needs two.
    EXPECT_EQ(tabSystems(fits, 20, 3), sys({{0, 19}}));
    EXPECT_EQ(fits.systems(20, 3).size(), 2u);
    // Three systems either way: the reserve is kept.
    const auto forty = fortyWith("");
    EXPECT_EQ(tabSystems(forty, 16, 4), sys({{0, 14}, {14, 29}, {29, 39}}));
    EXPECT_EQ(tabSystems(forty, 16, 0), sys({{0, 13}, {13, 26}, {26, 39}}));
}

TEST(TabSystemsTest, reserveNeverPushesABreakPastTheStaff) {
    // Columns 10 to 20 are all notes: with a reserve the even break would
    // otherwise land beyond the last column and leave an empty last system.
    const auto staff = staffWith("|---------55555555555");
    ASSERT_EQ(staff.width(), 21);
    const auto systems = staff.systems(14, 5);
    ASSERT_FALSE(systems.empty());
    EXPECT_EQ(systems.front().start, 0);
    EXPECT_EQ(systems.back().end, 20);
    // The exact breaks are left open. What must hold is that no range runs backwards or past the
    // staff, and that each starts where the previous one ended, so no column is lost.
    for (std::size_t i = 0; i < systems.size(); ++i) {
        EXPECT_LE(systems[i].start, systems[i].end) << systems[i];
        EXPECT_LE(systems[i].end, 20) << systems[i];
        if (i > 0) {
            EXPECT_EQ(systems[i].start, systems[i - 1].end);
        }
    }
}

TEST(TabSystemsTest, stretchFactors) {
    const auto three = sys({{0, 12}, {12, 26}, {26, 39}});  // 13, 15 and 14 columns
    struct Case {
        const char* name;
        std::vector<TabSystem> systems;
        double full;
        double last;
        std::vector<double> expected;
    };
    const double f1 = 200.0 / 130, f2 = 200.0 / 150;
    // A factor is the target divided by columns times 10, and the last one is capped at the
    // average of those before it. For a target of 300, 300 / 140 = 2.14 is cut to (1.54 + 1.33) /
    // 2 = 1.44; for 200, its own 1.43 stays. In the short case 180 / 40 = 4.5 is cut to 1.0. A
    // lone system is not stretched, and an empty list still gives one factor.
    const Case cases[] = {
        {"single system", sys({{0, 39}}), 500, 500, {1.0}},
        {"no systems", {}, 500, 500, {1.0}},
        {"fill the width", three, 200, 200, {f1, f2, 200.0 / 140}},
        {"last capped at the average", three, 200, 300, {f1, f2, (f1 + f2) / 2}},
        {"never shrunk", three, 50, 50, {1.0, 1.0, 1.0}},
        {"short last system", sys({{0, 19}, {19, 22}}), 200, 180, {200.0 / 200, 1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = tabStretches(c.systems, 10, c.full, c.last);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-12) << i;
    }
}

TEST(TabSystemsTest, narrowWidthSystemsFillTheLineWhenDrawn) {
    // The way callers use the three steps: 30 columns of 7 units fit beside a
    // 2-column label; the repeat note beside the last system needs 20 units.
    const std::vector<std::string> block{
        "e|--5h7--7b9r7--|--(5)--<12>-|--0--3--5--|--3--0--5--|",
        "B|--8/10--------|------------|-----------|-----------|",
        "G|--7~~~~-------|--t9p5-x----|-----------|-----------|",
        "D|--9r7---------|--0---------|-----------|-----------|",
    };
    const auto staves = TabStaff::parseBlock(block);
    ASSERT_TRUE(staves.has_value());
    const auto& staff = staves->front();
    const double cell = 7;
    const double available = 2 * cell + 30 * cell;
    const double lead = staff.labelColumns() * cell;
    const double repeat = 20;
    const int columns = static_cast<int>((available - lead) / cell);
    // Rounded up so that the reserved columns cover the whole note: 20 / 7 = 2.86 gives 3.
    const int reserve = static_cast<int>(std::ceil(repeat / cell));
    const auto systems = tabSystems(staff, columns, reserve);
    ASSERT_GE(systems.size(), 2u);
    EXPECT_EQ(systems.front().start, 0);
    EXPECT_EQ(systems.back().end, staff.width() - 1);
    // The label's width comes off both targets because the drawn width includes it again as the
    // lead; the last system also leaves room for the repeat note.
    const auto stretches = tabStretches(systems, cell, available - lead, available - lead - repeat);
    ASSERT_EQ(stretches.size(), systems.size());
    for (std::size_t i = 0; i < systems.size(); ++i) {
        SCOPED_TRACE(systems[i].toString());
        EXPECT_LE(systems[i].end - systems[i].start + 1, columns);
        const auto drawing = drawTabSystem(staff, systems[i].start, systems[i].end,
                                           TabStaffMetrics{cell * stretches[i], 10},
                                           [](std::string_view t, TabTextKind, double size) {
                                               return 0.6 * size * static_cast<double>(t.size());
                                           },
                                           i == 0, lead);
        if (i + 1 < systems.size()) {
            EXPECT_NEAR(drawing.width, available, 1e-9) << "a middle system fills the line";
        } else {
            EXPECT_LE(drawing.width, available + 1e-9);
        }
        // Every system starts and ends on a bar here, so no edge is dashed.
        for (const auto& shape : drawing.shapes) {
            // A string line with equal x values is vertical, the form a dashed edge takes.
            if (const auto* l = std::get_if<TabLineShape>(&shape); l && l->ink == TabInk::string) {
                EXPECT_NE(l->x1, l->x2) << "no dashed edge";
            }
        }
    }
}

}  // namespace
}  // namespace bramet
