// ChordPro's text markup as other tools write it: the tags leave the text
// and become marks over what they enclose, across the chords of a line;
// anything that is not one of the known tags stays text as written.

#include "features/songs/domain/parsers/chordpro_parser.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace bramet {
namespace {

// Takes the look by value, so the shared constants below stay unchanged when the range is filled
// in. The range is half open: 0 to 4 covers the four bytes of "Bold".
ChordProMark mark(std::size_t begin, std::size_t end, ChordProMark look) {
    look.begin = begin;
    look.end = end;
    return look;
}
const ChordProMark kBold{.bold = true};
const ChordProMark kItalic{.italic = true};

// Text and marks of each segment of the first line.
struct Seen {
    std::string text;
    std::vector<ChordProMark> marks;
    bool operator==(const Seen&) const = default;
};
// GoogleTest finds this overload through the namespace of Seen, so it has to stay beside the type;
// a failed comparison then shows text and marks in readable form.
void PrintTo(const Seen& s, std::ostream* out) {
    *out << '"' << s.text << "\" marks:";
    for (const auto& m : s.marks) {
        *out << " [" << m.begin << "," << m.end << (m.bold ? " b" : "") << (m.italic ? " i" : "")
             << (m.underline ? " u" : "") << (m.strikethrough ? " s" : "") << (m.monospace ? " tt" : "")
             << " rise " << m.rise << " size " << m.sizeSteps << "]";
    }
}
std::vector<Seen> seen(const std::string& chordPro) {
    std::vector<Seen> out;
    // The document needs a name here, because the loop below refers to segments inside it and a
    // temporary could be gone before the first pass.
    const auto document = ChordProParser::parse(chordPro);
    for (const auto& s : document.lines.at(0).segments) out.push_back({s.text, s.marks});
    return out;
}

TEST(ChordProMarkupTest, TagsBecomeMarksAndEverythingElseStaysText) {
    struct Case {
        const char* name;
        const char* line;
        std::vector<Seen> segments;
    };
    // Mark offsets start again at 0 in each segment and count bytes of the text without its tags.
    // In "<b>[C]Sun[G]rise</b> now" the tag before the first chord leaves an empty segment without
    // marks, and the bold is then split into 0 to 3 of "Sun" and 0 to 4 of "rise now". Nested tags
    // give adjoining marks instead of overlapping ones, the middle one carrying both looks. A
    // known tag leaves the text even if it yields no mark, as the colour span shows.
    const Case cases[] = {
        {"bold and italic", "<b>Bold</b> and <i>italic</i> words",
         {{"Bold and italic words", {mark(0, 4, kBold), mark(9, 15, kItalic)}}}},
        {"a tag cut by chords styles every part", "<b>[C]Sun[G]rise</b> now",
         {{"", {}}, {"Sun", {mark(0, 3, kBold)}}, {"rise now", {mark(0, 4, kBold)}}}},
        {"nested tags add up", "<b>a<i>b</i>c</b>",
         {{"abc", {mark(0, 1, kBold), mark(1, 2, {.bold = true, .italic = true}), mark(2, 3, kBold)}}}},
        {"span attributes", "<span weight=\"bold\" style='italic' underline=\"single\">x</span>y",
         {{"xy", {mark(0, 1, {.bold = true, .italic = true, .underline = true})}}}},
        {"a numeric weight", "<span weight=\"800\">x</span>", {{"x", {mark(0, 1, kBold)}}}},
        {"colours and fonts by name are not taken", "<span foreground=\"red\" font_family=\"Comic Sans\">x</span>",
         {{"x", {}}}},
        {"the small kinds", "<u>u</u><s>s</s><tt>t</tt><sup>2</sup><sub>0</sub><big>B</big><small>m</small>",
         {{"ust20Bm",
           {mark(0, 1, {.underline = true}), mark(1, 2, {.strikethrough = true}), mark(2, 3, {.monospace = true}),
            mark(3, 4, {.rise = 1}), mark(4, 5, {.rise = -1}), mark(5, 6, {.sizeSteps = 1}),
            mark(6, 7, {.sizeSteps = -1})}}}},
        {"upper-case tags", "<B>x</B>", {{"x", {mark(0, 1, kBold)}}}},
        {"an unclosed tag lasts to the end of its line", "<i>to the end", {{"to the end", {mark(0, 10, kItalic)}}}},
        {"a closing tag that closes nothing goes", "plain</i> text", {{"plain text", {}}}},
        {"a self-closed tag opens nothing", "<b/>plain", {{"plain", {}}}},
        {"other tags and entities stay as written", "<script>alert(1)</script> &lt;b&gt; <b",
         {{"<script>alert(1)</script> &lt;b&gt; <b", {}}}},
        {"a span with an unquoted attribute is text", "<span weight=bold>x</span>",
         {{"<span weight=bold>x", {}}}},
        {"multi-byte text counts bytes", "é<b>ñ</b>", {{"éñ", {mark(2, 4, kBold)}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seen(c.line), c.segments);
    }
    // The next line starts with no tag open.
    const auto doc = ChordProParser::parse("<b>open\nnext");
    // Stops the test if the second line is absent, since the next check indexes it directly.
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_TRUE(doc.lines[1].segments.at(0).marks.empty());
}

// The map form keeps the marks; a stored mark outside its text is dropped.
TEST(ChordProMarkupTest, MarksSurviveTheMapFormAndBadOnesAreDropped) {
    // The text begins with a chord, so the first segment is already the one under C, holding "Hey
    // you" with bold on 0 to 3 and italic on 4 to 7.
    const auto segment = ChordProParser::parse("[C]<b>Hey</b> <i>you</i>").lines.at(0).segments.at(0);
    ASSERT_EQ(segment.marks.size(), 2u);
    EXPECT_EQ(ChordProSegment::fromMap(segment.toMap()), segment);
    // A segment without marks leaves the key out of the map altogether instead of storing an empty
    // list.
    EXPECT_EQ(ChordProSegment{.text = "plain"}.toMap().contains("marks"), false);

    auto json = segment.toMap();
    // Three entries that can't be used: an end of 99 in a text of seven bytes, a range that ends
    // before it begins, and a string in place of an object.
    json["marks"].push_back({{"begin", 2}, {"end", 99}, {"bold", true}});
    json["marks"].push_back({{"begin", 3}, {"end", 1}, {"bold", true}});
    json["marks"].push_back("not a mark");
    // Bad entries are dropped one by one, so the two good marks ahead of them survive and the
    // segment equals the original.
    EXPECT_EQ(ChordProSegment::fromMap(json), segment);
}

}  // namespace
}  // namespace bramet
