/*
 * Checks the letter rail's logic without any widget: vertical positions go in, and letter, start,
 * end and haptic callbacks come out through a recorder. Gestures run from press through moves to
 * release, while activate() jumps directly and reports no start or end. The second test also
 * covers the spoken texts and the scale that fits the column into a given height.
 */
#include "features/library/presentation/alphabet_rail.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// The callbacks capture this, so a Recorder must stay in place and outlive the rail that uses it.
struct Recorder {
    std::vector<std::string> events;
    int haptics = 0;
    AlphabetRail::Actions actions() {
        return {[this](const std::string& l) { events.push_back(l); }, [this] { events.push_back("start"); },
                [this] { events.push_back("end"); }, [this] { ++haptics; }};
    }
};

TEST(AlphabetRail, GesturesPickEachActiveCellOnce) {
    struct Step {
        char kind;  // p press, m move, r release
        double y;
    };
    struct Case {
        const char* name;
        std::set<std::string> active;
        std::vector<Step> steps;
        std::vector<std::string> events;
        int haptics;
    };
    // Cells are 20 high with "#" first, so 21 to 39 is "A", 41 is "B" and 270 is cell 13, "M". An
    // empty active set leaves every letter selectable. Positions outside the column are clamped to
    // the first or last cell.
    const Case cases[] = {
        {"within one cell, then the next", {}, {{'p', 21}, {'m', 25}, {'m', 39}, {'m', 41}, {'r', 0}},
         {"start", "A", "B", "end"}, 2},
        {"inactive letters are skipped", {"A", "D"}, {{'p', 21}, {'m', 41}, {'m', 61}, {'m', 81}, {'r', 0}},
         {"start", "A", "D", "end"}, 2},
        {"above the first and below the last cell", {}, {{'p', -50}, {'m', 5000}, {'r', 0}},
         {"start", "#", "Z", "end"}, 2},
        {"a tap", {}, {{'p', 270}, {'r', 0}}, {"start", "M", "end"}, 1},
        {"a tap on an inactive letter", {"A"}, {{'p', 270}, {'r', 0}}, {"start", "end"}, 0},
    };
    for (const auto& c : cases) {
        Recorder r;
        AlphabetRail rail(railLabels(true), r.actions());
        rail.setActiveLetters(c.active);
        for (const auto& s : c.steps) {
            if (s.kind == 'p') rail.pressAt(s.y);
            if (s.kind == 'm') rail.moveTo(s.y);
            // The y of a release step is not used.
            if (s.kind == 'r') rail.release();
        }
        EXPECT_EQ(r.events, c.events) << c.name;
        EXPECT_EQ(r.haptics, c.haptics) << c.name;
        EXPECT_EQ(rail.currentIndex(), -1) << c.name;
    }
}

TEST(AlphabetRail, CellsAreAccessibleElementsInThreeLanguages) {
    Recorder r;
    AlphabetRail rail(railLabels(false), r.actions());
    rail.setActiveLetters({"B"});
    EXPECT_EQ(rail.letters().front(), "Z");
    EXPECT_EQ(rail.letters().back(), "#");
    // In descending order Z is 0, so B is 24, A is 25 and "#" is 26.
    const std::size_t b = 24;
    ASSERT_EQ(rail.letters()[b], "B");
    EXPECT_EQ(rail.cellLabel(26, "it"), "Caratteri speciali");
    EXPECT_EQ(rail.cellLabel(b, "it"), "Lettera B");
    EXPECT_EQ(rail.cellLabel(b, "es"), "Letra B");
    EXPECT_EQ(rail.cellLabel(b, "en"), "Letter B");
    EXPECT_EQ(rail.cellHint(b, "it"), "Tocca due volte per saltare alla sezione B");
    EXPECT_EQ(rail.cellHint(0, "it"), "Nessun brano per la lettera Z");
    EXPECT_EQ(rail.cellHint(0, "en"), "No songs for the letter Z");

    rail.activate(0);  // inactive: nothing
    rail.activate(b);
    EXPECT_EQ(r.events, std::vector<std::string>{"B"});
    EXPECT_EQ(r.haptics, 1);
    EXPECT_EQ(rail.currentIndex(), -1);

    EXPECT_DOUBLE_EQ(rail.fitScale(1000), 1.0);
    // 27 cells of 20 need 540, so 270 gives 0.5. Spare room never enlarges the column, as 1000
    // still gives 1.0.
    EXPECT_DOUBLE_EQ(rail.fitScale(270), 0.5);
}

}  // namespace
}  // namespace bramet
