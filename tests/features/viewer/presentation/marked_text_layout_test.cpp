// Lyrics with text markup are set piece after piece, each piece in the look
// its tags ask for, in the line's own box; a bold word still takes its room
// when a chord stands over it or the line wraps.

#include <gtest/gtest.h>

#include "fake_text_measurer.hpp"
#include "features/viewer/presentation/layout/chord_line_layout.hpp"
#include "features/viewer/presentation/layout/marked_text.hpp"
#include "layout_probe.hpp"

namespace bramet::test {
namespace {

// Every character is 8 pixels wide at font size 16.
struct MarkedTextLayoutTest : ::testing::Test {
    FakeLineContext f;
    ViewerSettings settings;

    LayoutBox lay(const std::string& chordPro, double width = 600) {
        line = lineOf(chordPro);
        return layoutChordLine(ChordLineInput{&line, &settings, false, nullptr, std::nullopt}, width, f.ctx);
    }
    ChordProLine line;
};

TEST_F(MarkedTextLayoutTest, EachPieceTakesItsLookAndStandsAfterTheLast) {
    struct Case {
        const char* name;
        const char* line;
        const char* piece;
        double x;
        int weight;
        bool italic, underline, strikethrough;
        FontFamily family;
    };
    const Case cases[] = {
        {"bold in a plain line", "plain <b>bold</b> end", "bold", 48, 700, false, false, false, FontFamily::text},
        {"italic after it", "plain <b>bold</b> <i>it</i>", "it", 88, 400, true, false, false, FontFamily::text},
        {"underlined", "a <u>line</u>", "line", 16, 400, false, true, false, FontFamily::text},
        {"struck", "<s>gone</s>", "gone", 0, 400, false, false, true, FontFamily::text},
        {"monospace", "x <tt>code</tt>", "code", 16, 400, false, false, false, FontFamily::monospace},
        {"bold under a chord", "[C]<b>Sun</b>rise", "Sun", 0, 700, false, false, false, FontFamily::text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = lay(c.line);
        const auto* piece = findText(box.items, c.piece);
        ASSERT_NE(piece, nullptr) << ::testing::PrintToString(textsOf(box.items));
        EXPECT_DOUBLE_EQ(piece->x, c.x);
        EXPECT_EQ(piece->style.weight, c.weight);
        EXPECT_EQ(piece->style.italic, c.italic);
        EXPECT_EQ(piece->style.underline, c.underline);
        EXPECT_EQ(piece->style.strikethrough, c.strikethrough);
        EXPECT_EQ(piece->style.family, c.family);
        EXPECT_DOUBLE_EQ(piece->style.lineBox(), lyricTextStyle(settings.fontSize).lineBox());
    }
    // The chord's block is the bold piece, the rest of the word follows it.
    const auto chorded = lay("[C]<b>Sun</b>rise");
    const auto* rest = findText(chorded.items, "rise");
    ASSERT_NE(rest, nullptr);
    EXPECT_GE(rest->x, 24);
    EXPECT_EQ(rest->style.weight, 400);
}

TEST_F(MarkedTextLayoutTest, SmallerBiggerAndRaisedPiecesKeepTheLineBox) {
    const auto box = lay("x<sup>2</sup> <big>B</big> <small>s</small>");
    const auto* x = findText(box.items, "x");
    const auto* sup = findText(box.items, "2");
    const auto* big = findText(box.items, "B");
    const auto* small = findText(box.items, "s");
    ASSERT_TRUE(x && sup && big && small);
    EXPECT_LT(sup->style.size, x->style.size);
    EXPECT_LT(sup->y, x->y) << "a superscript stands higher";
    EXPECT_GT(big->style.size, x->style.size);
    EXPECT_LT(small->style.size, x->style.size);
    for (const auto* t : {sup, big, small}) EXPECT_DOUBLE_EQ(t->style.lineBox(), x->style.lineBox());
    EXPECT_DOUBLE_EQ(sup->x, 8);
}

// A marked line wraps as a plain one, each row keeping its pieces' looks.
TEST_F(MarkedTextLayoutTest, AWrappedLineKeepsTheLookOnEveryRow) {
    const auto box = lay("<b>one two three four</b>", 100);
    const auto texts = textsOf(box.items);
    EXPECT_EQ(texts, (std::vector<std::string>{"one two ", "three four"}));
    for (const auto& t : primsOf<TextPrim>(box.items)) EXPECT_EQ(t.style.weight, 700) << t.text;
}

}  // namespace
}  // namespace bramet::test
