/*
 * Checks how visible lines are grouped into blocks and how those blocks are divided between two
 * columns. Small builders make one line each, with source index 0 and no key, because the grouping
 * cases vary just the kind of line and its chorus flag.
 */
#include "features/songs/domain/utils/reading/score_blocks.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

VisibleScoreLine lyric(std::string text, bool chorus = false) {
    return {ChordProLine{{{std::nullopt, std::nullopt, std::move(text)}}, std::nullopt, std::nullopt}, 0, chorus,
            std::nullopt, false};
}
VisibleScoreLine blank(bool chorus = false) { return {ChordProLine{}, 0, chorus, std::nullopt, false}; }
VisibleScoreLine directive(std::string d, bool chorus = false) {
    return {ChordProLine{{}, std::move(d), std::nullopt}, 0, chorus, std::nullopt, false};
}
VisibleScoreLine tab(bool chorus = false) {
    return {ChordProLine{{}, "tab", std::vector<std::string>{"e|-0-|"}}, 0, chorus, std::nullopt, false};
}

TEST(ScoreBlocksTest, Blocks) {
    struct Case {
        const char* name;
        std::vector<VisibleScoreLine> lines;
        std::vector<ScoreBlock> expected;
    };
    const Case cases[] = {
        {"no lines", {}, {}},
        {"a blank closes its block", {lyric("Verse"), blank(), lyric("Chorus line", true)}, {{0, 2}, {2, 3}}},
        {"a second blank opens its own block", {lyric("A"), blank(), blank(), lyric("B")}, {{0, 2}, {2, 3}, {3, 4}}},
        {"chorus flag change splits", {lyric("A"), lyric("B", true), lyric("C", true)}, {{0, 1}, {1, 3}}},
        {"a divider stays", {lyric("A"), directive(" divider "), lyric("B")}, {{0, 3}}},
        {"a divider in another chorus state splits", {lyric("A"), directive("divider", true)}, {{0, 1}, {1, 2}}},
        {"other directives open a block", {lyric("A"), directive("c: Verse"), lyric("B"), directive("key: D")},
         {{0, 1}, {1, 3}, {3, 4}}},
        {"tab blocks open a block as directives", {lyric("A"), tab(), lyric("B")}, {{0, 1}, {1, 3}}},
        {"a blank in a chorus stays in it", {lyric("A", true), blank(false), lyric("B", true)}, {{0, 2}, {2, 3}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scoreBlocks(c.lines), c.expected) << c.name;
    }
}

TEST(ScoreBlocksTest, BestSplit) {
    struct Case {
        const char* name;
        std::vector<double> left;
        std::vector<double> right;
        ColumnSplit expected;
    };
    // A result holds the height of the taller column and the number of blocks on the left. Three
    // blocks of 10 give 20 when split after 1 or 2, and 2 wins. With 10.25 in the middle, 20 and
    // 20.25 still count as equal. With 14 on the right, two blocks each give max(20, 28) = 28,
    // while three and one give 30.
    const Case cases[] = {
        {"no block", {}, {}, {0, 0}},
        {"one block", {42}, {40}, {42, 1}},
        {"ties go to the later split with the taller left", {10, 10, 10}, {10, 10, 10}, {20, 2}},
        {"clearly better split wins", {30, 10, 10, 10}, {30, 10, 10, 10}, {30, 1}},
        {"near-equal within half a unit counts as equal", {10, 10.25, 10}, {10.375, 10, 10}, {20.25, 2}},
        {"right column narrower makes blocks taller", {10, 10, 10, 10}, {14, 14, 14, 14}, {28, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bestSplit(c.left, c.right), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace bramet
