/*
 * Pins down the document that the ChordPro parser builds from a text, line by line and segment by
 * segment. Small builders produce the expected lines, and a table runner parses each case and
 * compares the whole document, so a missing or extra line fails as well. The tables go from plain
 * lines and directives to rewritten forms such as sections, tab blocks, highlights and fingerings.
 * After them come tests on very large or badly formed input, and on the separate lookups for capo
 * and time signature.
 */
#include "features/songs/domain/parsers/chordpro_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bramet {
namespace {

// The three values of a segment are chord, annotation and the text that follows. The builders here
// set at most one of the first two.
ChordProSegment parsedText(std::string text) { return {std::nullopt, std::nullopt, std::move(text)}; }
ChordProSegment parsedChord(std::string chord, std::string text) { return {std::move(chord), std::nullopt, std::move(text)}; }
ChordProSegment parsedAnnotation(std::string annotation, std::string text) {
    return {std::nullopt, std::move(annotation), std::move(text)};
}
// With no argument this is an empty line, which is what the parser gives for an empty text and
// after a final line break.
ChordProLine L(std::vector<ChordProSegment> segments = {}) { return {std::move(segments), std::nullopt, std::nullopt}; }
// The directive is the text between the braces, without them and untrimmed; the segments are what
// follows the closing brace.
ChordProLine D(std::string directive, std::vector<ChordProSegment> segments = {}) {
    return {std::move(segments), std::move(directive), std::nullopt};
}
// Keeps the raw lines in the third member instead of segments. A block without lines still has a
// list, though an empty one, and so differs from an ordinary line, where the list is absent.
ChordProLine Tab(std::vector<std::string> lines) { return {{}, "tab", std::move(lines)}; }
ChordProLine Divider() { return D("divider"); }

// An empty list of lines means that the parser dropped the whole text, which is not the same as
// one empty line.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<ChordProLine> lines;
};

void expectCases(const std::vector<ParseCase>& cases) {
    for (const auto& c : cases) {
        // Does not stop at a failure, so one run reports each case that differs, by name.
        EXPECT_EQ(ChordProParser::parse(c.text), ChordProDocument{c.lines}) << c.name;
    }
}

TEST(ChordProParser, LinesAndSegments) {
    // A bracket group opens a segment that runs to the next bracket. An empty pair takes the text
    // after it along: "ab[]x[G]y" loses the "x". An unclosed bracket cuts the line off there, so
    // "[G]a [C" keeps only the chord and "a ". Only annotations are trimmed, chords are not.
    expectCases({
        {"empty text", "", {L()}},
        {"final LF gives a final empty line", "Hello\n", {L({parsedText("Hello")}), L()}},
        {"plain text keeps its blanks", "  la la  ", {L({parsedText("  la la  ")})}},
        {"text before the first chord", "Hello [G]world", {L({parsedText("Hello "), parsedChord("G", "world")})}},
        {"annotation", "[Am]Hel[*stacc.]lo", {L({parsedChord("Am", "Hel"), parsedAnnotation("stacc.", "lo")})}},
        {"annotation trimmed, may be empty", "[* soft ][*]", {L({parsedAnnotation("soft", ""), parsedAnnotation("", "")})}},
        {"chord kept as written", "[ G7 ]x", {L({parsedChord(" G7 ", "x")})}},
        {"unclosed bracket alone", "[G", {L()}},
        {"empty pair is dropped", "ab[]x[G]y", {L({parsedText("ab"), parsedChord("G", "y")})}},
        {"empty pair first", "[]x[G]y", {L({parsedChord("G", "y")})}},
        {"bracket inside a group", "a [[G]b", {L({parsedText("a "), parsedChord("[G", "b")})}},
        {"unclosed bracket after a group", "[G]a [C", {L({parsedChord("G", "a ")})}},
        {"accented and astral lyrics", "Perché [Am]🎸 canción[E]ñ",
         {L({parsedText("Perché "), parsedChord("Am", "🎸 canción"), parsedChord("E", "ñ")})}},
    });
}

TEST(ChordProParser, Directives) {
    // Only spaces and tabs may stand before the brace; after a no-break space the same text is a
    // lyric. A rest of mere blanks gives no segments, but blanks in front of a chord are kept as a
    // segment of their own.
    expectCases({
        {"inner text as written", "{ Title : Song }", {D(" Title : Song ")}},
        {"segments after the brace", "{c: Intro} [G] [C]", {D("c: Intro", {parsedText(" "), parsedChord("G", " "), parsedChord("C", "")})}},
        {"blank rest gives no segments", "{c: Intro}   ", {D("c: Intro")}},
        {"blanks and tabs before the brace", " \t{key: G}", {D("key: G")}},
        {"other white space before the brace is lyric text", "\xC2\xA0{key: G}", {L({parsedText("\xC2\xA0{key: G}")})}},
        {"unclosed brace is lyric text", "{title: X", {L({parsedText("{title: X")})}},
        {"empty braces are lyric text", "{}", {L({parsedText("{}")})}},
        {"chorus environment stays", "{soc}\n{start_of_chorus: Refrain}\n{end_of_chorus}\n{eoc}",
         {D("soc"), D("start_of_chorus: Refrain"), D("end_of_chorus"), D("eoc")}},
        {"unknown directive stays", "{x_bramet_listen: https://example.org}", {D("x_bramet_listen: https://example.org")}},
    });
}

TEST(ChordProParser, SectionEnvironments) {
    // A section start becomes a comment directive. Without a label its name is used, underscores
    // turned to spaces and the first letter capital: "pre_chorus" gives "Pre chorus". A label
    // takes the name's place, and an empty label attribute removes the line. Starts of chorus and
    // tab are not rewritten, and neither is a line with text after the closing brace.
    expectCases({
        {"verse start", "{start_of_verse}", {D("c: Verse")}},
        {"short verse start", "{sov}", {D("c: Verse")}},
        {"short bridge start", "{SOB}", {D("c: Bridge")}},
        {"underscores become spaces", "{start_of_pre_chorus}", {D("c: Pre chorus")}},
        {"label after a colon", "{start_of_verse: Verse 2}", {D("c: Verse 2")}},
        {"label after blanks", "{ sov  Verse 3 }", {D("c: Verse 3")}},
        {"label attribute", "{start_of_verse label=\"First\"}", {D("c: First")}},
        {"empty label attribute drops the line", "{start_of_verse: label=' '}\nx", {L({parsedText("x")})}},
        {"end lines go", "{end_of_verse}\n{eov}\n{ eob }\n{end_of_bridge}", {}},
        {"grid start and end go, its lines stay", "{start_of_grid}\n| G . | C . |\n{end_of_grid}",
         {L({parsedText("| G . | C . |")})}},
        {"short grid forms go", "{sog}\n{eog}", {}},
        {"grid with a label", "{start_of_grid label=\"Intro\"}", {D("c: Intro")}},
        {"grid with a plain rest still goes", "{start_of_grid: shape=\"2x4\"}", {}},
        {"other plain blocks go", "{start_of_abc}\n{start_of_ly}\n{start_of_svg}\n{start_of_textblock}", {}},
        {"chorus and tab starts stay", "{start_of_chorus}", {D("start_of_chorus")}},
        {"blanks around the name and after the brace", "\t{ START_OF_Verse }  ", {D("c: Verse")}},
        {"blanks around the colon", "{start_of_verse  :  Verse 4  }", {D("c: Verse 4")}},
        {"empty rest after the colon", "{sov:}", {D("c: Verse")}},
        {"colons in the rest", "{sov:a:b}", {D("c: a:b")}},
        {"short form needs a separator", "{sovereign}", {D("sovereign")}},
        {"name needs a character", "{start_of_}", {D("start_of_")}},
        {"name stops at other characters", "{start_of_verse-2}", {D("start_of_verse-2")}},
        {"text after the brace is no section", "{start_of_verse}x", {D("start_of_verse", {parsedText("x")})}},
        {"end with text after the brace stays", "{end_of_verse} x", {D("end_of_verse", {parsedText(" x")})}},
    });
}

TEST(ChordProParser, TabBlocks) {
    // Within a block nothing is interpreted, so chords and highlight marks remain as typed. Only a
    // bare start opens one: with a label it is an ordinary directive, and the following lines are
    // parsed as lyrics.
    expectCases({
        {"unclosed block runs to the end", "{sot}\ne|--0--|\n\nB|--1--|", {Tab({"e|--0--|", "", "B|--1--|"})}},
        {"block with no lines", "{sot}\n{eot}", {Tab({})}},
        {"another brace line ends the block", "{sot}\ne|--0--|\n{c: Verse}", {Tab({"e|--0--|"}), D("c: Verse")}},
        {"long forms, any case and blanks", "{ START_OF_TAB }\nx\n{ End_Of_Tab }\ny",
         {Tab({"x"}), L({parsedText("y")})}},
        {"tab lines are not rewritten", "{sot}\n  [G]e|-{soh}0{eoh}-|  \n{eot}", {Tab({"  [G]e|-{soh}0{eoh}-|  "})}},
        {"labelled start is a directive line", "{start_of_tab: Intro}\ne|-0-|\n{end_of_tab}",
         {D("start_of_tab: Intro"), L({parsedText("e|-0-|")}), D("end_of_tab")}},
        {"block after a section start", "{start_of_verse}\n{sot}\n-\n{eot}\n[G]x",
         {D("c: Verse"), Tab({"-"}), L({parsedChord("G", "x")})}},
    });
}

TEST(ChordProParser, LinkesoftLines) {
    // What surrounds the highlights decides. If a line holds nothing else, it becomes a heading: "
    // Verse ", an empty one and "1" are trimmed, joined and give "Verse 1". With other text on the
    // line only the marks go and the inside stays as it is. The content of an inline directive is
    // parsed again, so a section start inside it is rewritten too.
    expectCases({
        {"highlight only", "{soh}Intro{eoh}", {D("c: Intro")}},
        {"several highlights joined", "  {SOH} Verse {EOH} {soh}{eoh} {soh}1{eoh} ", {D("c: Verse 1")}},
        {"empty highlight goes", "{soh}{eoh}", {}},
        {"highlight in text keeps its inside", "Play {soh}softly{eoh} now", {L({parsedText("Play softly now")})}},
        {"highlight inside kept unchanged", "[G]a{soh} b {eoh}", {L({parsedChord("G", "a b ")})}},
        {"unclosed highlight stays", "{soh}Intro", {D("soh", {parsedText("Intro")})}},
        {"unclosed highlight in text stays", "a {soh}Intro", {L({parsedText("a {soh}Intro")})}},
        {"end of part goes", "{end_of_part}", {}},
        {"part with a label", "{start_of_part: Bridge}", {D("c: Bridge")}},
        {"part without a label goes", "{start_of_part}\n{start_of_part:  }", {}},
        {"inline chord line", "{inline: [G]Hello [C]there }", {L({parsedChord("G", "Hello "), parsedChord("C", "there")})}},
        {"inline section start is rewritten too", "{inline:{start_of_verse}}", {D("c: Verse")}},
    });
}

TEST(ChordProParser, DividersAndFingeringLines) {
    // A divider needs four marks, and blanks between them are not counted: "- - -" has five
    // characters but three marks. In a fingering line the parts after the chord become
    // annotations: "- 022100" gives two of them, while "0 3 2 0 1 0" stays one. "2024" consists of
    // digits but remains lyric text.
    expectCases({
        {"four dashes", "----", {Divider()}},
        {"four equals with blanks", " = = = = ", {Divider()}},
        {"mixed marks", "_*-=", {Divider()}},
        {"three dashes are text", "---", {L({parsedText("---")})}},
        {"blanks do not count", "- - -", {L({parsedText("- - -")})}},
        {"fingering", "[Am] x02210", {L({parsedChord("Am", " "), parsedAnnotation("x02210", "")})}},
        {"fingering with indent and dash", "  [E] - 022100", {L({parsedText("  "), parsedChord("E", " "), parsedAnnotation("-", " "), parsedAnnotation("022100", "")})}},
        {"chord trimmed in a fingering", "[ C ]0 3 2 0 1 0  ", {L({parsedChord("C", ""), parsedAnnotation("0 3 2 0 1 0", "")})}},
        {"year is no fingering", "[Coda] 2024", {L({parsedChord("Coda", " 2024")})}},
    });
}

TEST(ChordProParser, LineEndingsAndByteOrderMark) {
    // CRLF counts as one break, otherwise "a\r\nb" would get an empty line in between. A
    // byte-order mark is removed only at the very start, where it would keep the first directive
    // from being recognized; elsewhere it is text.
    expectCases({
        {"CRLF, CR, U+2028 and U+2029", "a\r\nb\rc\xE2\x80\xA8" "d\xE2\x80\xA9" "e",
         {L({parsedText("a")}), L({parsedText("b")}), L({parsedText("c")}), L({parsedText("d")}), L({parsedText("e")})}},
        {"CRLF tab block", "{sot}\r\ne|-0-|\r\n{eot}\r\n", {Tab({"e|-0-|"}), L()}},
        {"leading byte-order mark", "\xEF\xBB\xBF{title: X}", {D("title: X")}},
        {"inner byte-order mark stays", "a\xEF\xBB\xBF", {L({parsedText("a\xEF\xBB\xBF")})}},
    });
}

TEST(ChordProParser, EmptyAndChordOnlyLinesOfParsedText) {
    // The unclosed bracket ends with its line and does not swallow the chord on the next one, so
    // four lines come out. The first counts as empty because it has no segments, the third because
    // it holds only blanks.
    const auto document = ChordProParser::parse("[G\n[G] [C]\n   \nla");
    ASSERT_EQ(document.lines.size(), 4u);
    EXPECT_TRUE(document.lines[0].isEmpty());
    EXPECT_FALSE(document.lines[1].isEmpty());
    EXPECT_TRUE(document.lines[1].isChordOnly());
    EXPECT_TRUE(document.lines[2].isEmpty());
    EXPECT_FALSE(document.lines[3].isChordOnly());
}

// These inputs would make a parser with unbounded backtracking or deep recursion hang or crash.
// Most checks therefore look only at the number of lines: the point is that parsing ends and gives
// a sensible document.
TEST(ChordProParser, HostileInputEndsAndGivesADocument) {
    const auto brackets = ChordProParser::parse(std::string(10'000, '['));
    // No bracket is ever closed, so no segment arises and one empty line is left.
    EXPECT_EQ(brackets.lines, std::vector<ChordProLine>{L()});

    std::string highlights;
    for (int i = 0; i < 100; ++i) highlights += "{soh}x ";
    // Without a closing mark the first "{soh}" is read as a directive. It is five characters long,
    // so the rest from position 5 on is lyric text, later marks included.
    EXPECT_EQ(ChordProParser::parse(highlights).lines,
              std::vector<ChordProLine>{D("soh", {parsedText(highlights.substr(5))})});

    // A long run of blanks between a chord and a character that fits no fingering.
    const std::string spaces = "[A]" + std::string(10'000, ' ') + "!";
    EXPECT_EQ(ChordProParser::parse(spaces).lines.size(), 1u);

    const std::string braces(5'000, '{');
    EXPECT_EQ(ChordProParser::parse(braces + std::string(5'000, '}')).lines.size(), 1u);

    // Lines that send the section and fingering patterns into long backtracking.
    const std::string longLines[] = {
        "{sov" + std::string(100'000, ' ') + "x",
        "{start_of_verse:" + std::string(100'000, ' ') + "label=\"",
        "{soh}" + std::string(100'000, ' ') + "{eoh}x",
        "{inline:" + std::string(100'000, '}') + "x",
        "  [G]" + std::string(100'000, '-') + "x",
    };
    // Many highlight groups on a line that is not made only of them.
    std::string groups;
    // Built beside the marked text as its expected form: each "{soh}a{eoh} " has to come out as "a
    // ".
    std::string plain;
    for (int i = 0; i < 40; ++i) {
        groups += "{soh}a{eoh} ";
        plain += "a ";
    }
    // The final "x" prevents the line from being a heading, which shows only at its end, after 40
    // complete groups.
    EXPECT_EQ(ChordProParser::parse(groups + "x").lines, std::vector<ChordProLine>{L({parsedText(plain + "x")})});
    // The message carries just the first 20 characters, since the lines are over 100,000 long.
    for (const auto& line : longLines) EXPECT_EQ(ChordProParser::parse(line).lines.size(), 1u) << line.substr(0, 20);

    std::string big;
    // Five source lines that give three parsed ones: the section heading, the lyric line, and one
    // tab block made from the last three.
    const std::string verse = "{start_of_verse}\n[G]Lantern on the [D/F#]water {soh}x{eoh}\n{sot}\ne|-0-|\n{eot}\n";
    while (big.size() < 1'000'000) big += verse;
    const auto document = ChordProParser::parse(big);
    // The text consists of whole copies, so the division is exact. A copy has 78 bytes, which
    // makes 12,821 copies and 12,821 * 3 + 1 = 38,464 lines; the extra one is the empty line after
    // the final break.
    EXPECT_EQ(document.lines.size(), big.size() / verse.size() * 3 + 1);
}

TEST(ChordProParser, ExtractCapo) {
    struct Case {
        const char* text;
        std::optional<int> capo;
    };
    // A capo directive wins over a mention in words, even one that comes first: "Capo 5" followed
    // by "{capo: 3}" gives 3. A mention counts only at the start of a line, a comment or a
    // bracket, so "Play it with Capo 5" gives nothing. Zero is returned as zero, and a number too
    // large gives no value rather than a wrong one.
    const Case cases[] = {
        {"{c: Capo on 2}", 2},
        {"Capo 5\n{capo: 3}", 3},
        {"{comment: Capo 4}\n{capo: 1}", 1},
        {"Intro\n{c: capo: the 7}", 7},
        {"Intro\n  [Capo 4]", 4},
        {"Capo: al 6", 6},
        {"{CAPO:0}", 0},
        {"Capo", std::nullopt},
        {"Play it with Capo 5", std::nullopt},
        {"{capo: 99999999999999999999}", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ChordProParser::extractCapo(c.text), c.capo) << c.text;
}

TEST(ChordProParser, ExtractCapoFindsALaterCapoAfterLongBlankRuns) {
    // Each text starts with a candidate that fails only after the long run of blanks or line
    // breaks. The search must then carry on from there and find the real capo further down,
    // instead of giving up.
    const std::string blanks(100'000, ' ');
    EXPECT_EQ(ChordProParser::extractCapo("{c: Capo" + blanks + "x\n{c: Capo 3}"), 3);
    EXPECT_EQ(ChordProParser::extractCapo("Capo:" + blanks + "x\nCapo 4"), 4);
    EXPECT_EQ(ChordProParser::extractCapo(std::string(100'000, '\n') + "Capo x\n Capo the 5"), 5);
}

TEST(ChordProParser, ExtractTimeSignature) {
    struct Case {
        const char* text;
        std::optional<std::string> signature;
    };
    // Blanks around the slash are dropped, but the digits are kept as written, so "04/4" retains
    // its zero. "123/4" is refused for its three digits, while "99/99" passes: the value itself is
    // not checked for musical sense.
    const Case cases[] = {
        {"{meter: 6 / 8}", "6/8"},
        {"{title: X}\n{TIME:04/4 }", "04/4"},
        {"{time: 99/99}", "99/99"},
        {"{time: 3:45}", std::nullopt},
        {"{time: 123/4}", std::nullopt},
        {"{tempo: 3/4}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ChordProParser::extractTimeSignature(c.text), c.signature) << c.text;
}

// The constructor turns 0 and negative numbers into no capo. The lookup above does return 0 for
// "{CAPO:0}", so the two differ on that value, and code using the result need not test for it.
TEST(ParsedChordProResult, CapoBelowOneIsAbsent) {
    EXPECT_EQ(ParsedChordProResult("x", 0).capo, std::nullopt);
    EXPECT_EQ(ParsedChordProResult("x", -2).capo, std::nullopt);
    EXPECT_EQ(ParsedChordProResult("x", 3).capo, 3);
    EXPECT_EQ(ParsedChordProResult("x").capo, std::nullopt);
}

}  // namespace
}  // namespace bramet
