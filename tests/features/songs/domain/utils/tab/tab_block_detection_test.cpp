/*
 * Checks when song text counts as holding a tab block. An opening start_of_tab or sot directive in
 * braces is enough, in either letter case and with an optional label after a colon; a closing
 * directive is not needed.
 */
#include "features/songs/domain/utils/tab/tab_block_detection.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(TabBlockDetectionTest, HasTabBlockIn) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"{start_of_tab}\ne|--|\n{end_of_tab}", true},
        {"{sot}", true},
        {"{ SOT }", true},
        {"{Start_Of_Tab: Riff}", true},
        {"{sot:Intro}", true},
        {"Verse\n{ START_OF_TAB }\ne|--|", true},
        {"{start_of_tab : Riff}", true},
        // Blanks of any kind before the name, the long s as its other case,
        // a later brace after earlier ones.
        {"{\xC2\xA0\u3000\tsot}", true},
        {"{\xC5\xBFot}", true},
        {"{title: Song}\n[G]words {x}\n{ s\xC5\xBFtart_of_tab}", false},
        {"{title: Song}\n[G]words {x}\n{ \xC5\xBFtart_of_tab}", true},
        {"{sot", false},
        {"{sot Riff}", false},
        {"{sotx}", false},
        {"{start_of_tablature}", false},
        {"start_of_tab", false},
        {"{start_of_chorus}", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasTabBlockIn(std::string_view(c.text)), c.expected) << c.text;
    }
    EXPECT_FALSE(hasTabBlockIn(std::nullopt));
}

TEST(TabBlockDetectionTest, OnlyTextContentCounts) {
    EXPECT_TRUE(hasTabBlock(TextContent{"{sot}"}));
    // The string would match as plain text, as the line before shows, so the content type decides
    // here and the PDF gives false.
    EXPECT_FALSE(hasTabBlock(PdfContent{"{sot}", std::nullopt}));
    EXPECT_FALSE(hasTabBlock(UnloadedContent{}));
}

}  // namespace
}  // namespace bramet
