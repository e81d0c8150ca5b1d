// The parser reads the usual lines straight from the UTF-8 bytes and gives
// the others to its general UTF-16 path: both must give the same document for
// any text, the odd white space, broken bytes and dialect lines included.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Shows that the two paths agree, not that the document is right; chordpro_parser_test.cpp holds
// the expected documents. The text is printed through PrintToString because control characters and
// broken bytes would be unreadable as they are.
void expectSamePaths(const std::string& text, const std::string& what) {
    // Sends even the plain lines through the general path, which makes it the yardstick for the
    // byte scan.
    const ChordProDocument general = chordpro_detail::parseEveryLineAsUtf16(text);
    const ChordProDocument parsed = ChordProParser::parse(text);
    EXPECT_EQ(parsed, general) << what << "\ntext: " << testing::PrintToString(text);
}

// Lines at the edge of what the byte scan takes.
TEST(ChordProParserPaths, LinesAtTheEdgeOfTheByteScanReadAsTheGeneralPathReadsThem) {
    // Many entries are near misses of a form the parser rewrites: "{endless: night}" starts like
    // an end directive, "{eovx}" like a short one, and "{start_of_: x}" lacks the name. Others put
    // white space or letters beyond ASCII where a byte comparison and a Unicode pattern could
    // disagree.
    const std::vector<std::string> lines = {
        "",
        "[G]Lantern on the [D/F#]water",
        "[G] [D/F#] [Em7] [Cadd9]",
        "[*stacc.]  text [ * soft ] [] [G",
        "[\xC2\xA0*\xE2\x80\x83 mark \xEF\xBB\xBF] after",  // trims of Unicode blanks in an annotation
        "{title: Lantern}",
        "  \t{key: G} [G]after the directive",
        "{key: G}\xC2\xA0\xE3\x80\x80",                     // a blank rest in Unicode blanks
        "{Title}",
        "{}",
        "{ title: spaced}",
        "{t",
        "\xC2\xA0{title: after a no-break space}",
        "text {title: inside}",
        "{title: one} {two}",
        "{subtitle: words}",
        "{Sot}",
        "{SO}",
        "{e}",
        "{endless: night}",
        "{EOB}",
        "{eoh}",
        "{in}",
        "{INLINE:words}",
        "{start_of_verse: Verse 1}",
        "{start_of_verse}",
        "{start_of_my_part}",
        "{START_OF_GRID: 4/4}",
        "{start_of_abc}",
        "{sov: x}",
        "{sob}",
        "{start_of_verse label=\"V1\"}",
        "{start_of_verse: LABEL = 'x'}",
        "{start_of_verse:  \xC2\xA0 }",
        "{start_of_verse\xE2\x80\x83: spaced}\xE3\x80\x80",
        "{start_of_verse: a}b}",
        "{start_of_verse: [G]x} [D]y",
        "{start_of_versex:y}",
        "{start_of_: x}",
        "{start_of_chorus: Final chorus}",
        "{end_of_verse  }",
        "{end_of_verse x}",
        "{end_of_chorus}",
        "{eog}\xC2\xA0",
        "{eovx}",
        "{Start_Of_Chorus}",
        "{sov}",
        "{eov}",
        "{end_of_verse}",
        "{end_of_\xE2\x84\xAA}",  // U+212A, a K for case-insensitive patterns
        "{inline: words}",
        "{soh}Chorus{eoh}",
        "a {soh}b{eoh} c",
        "{start_of_part: Intro}",
        "{end_of_part}",
        "{sot}",
        "<b>bold</b> [G]text",
        "{title: <i>x</i>}",
        "----",
        "---",
        "= = = =",
        " -\xC2\xA0-\xC2\xA0- ",
        "-\xC2\x85--",  // U+0085 trims but is no `\s`
        "----\xC2\x85",
        "[*\xC2\x85 note\xC2\x85] y",
        "__**",
        "[Am] x02210",
        "[E] - 022100",
        "[Coda] 2024",
        "[Am]",
        "[C]Oh-oh-[D]oh, the [Bm7]river",     // a letter after the fret characters
        "[Am] x 0 2 2 1 0 h",
        "[Am] 0-2-2\xC2\xA0",                // a blank beyond ASCII among the frets
        "[Am]o",
        "\xE2\x80\x83[Am] 002210",
        "# a comment [G]",
        "[G]caf\xC3\xA9 [D]\xF0\x9F\x8E\xB8 strum",
        "\xFF\xFE broken [G]bytes \xC3",
        "[\xC3]x",
    };
    // One line at a time first, so that a failure points at the line causing it.
    for (const auto& line : lines) expectSamePaths(line, "line alone");
    // Joined together, the lines also test state carried from one to the next: "{sot}" opens a tab
    // block, so the line after it is taken as tab text until another brace line ends the block.
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    expectSamePaths(all, "all lines in one text");
    // The literals are split because a hex escape reads on through further hex digits: without the
    // gap, the "d" after \xA8 would become part of the escape.
    expectSamePaths("\xEF\xBB\xBF" "a\r\nb\rc\xE2\x80\xA8" "d\xE2\x80\xA9" "[G]e\r\n", "byte-order mark and line ends");
    // The second block has no end directive of its own; the title line is what closes it.
    expectSamePaths("{start_of_tab}\ne|--0--|\n \xC2\xA0{ EOT }\xE3\x80\x80\n[G]after\n{sot}\nx\n{title: t}\n",
                    "tab blocks");
}

// Adds real songs to the made-up lines. The folders are listed at run time, so a new fixture
// placed directly in them is covered without a change here.
TEST(ChordProParserPaths, TheFixtureSongsReadAsTheGeneralPathReadsThem) {
    const std::filesystem::path root = test::sourceDir();
    std::vector<std::filesystem::path> files = {root / "bench/data/bench-song.cho"};
    for (const auto* folder : {"tests/fixtures/scores/chord_sheets", "tests/fixtures/serializer"}) {
        // Lists one level only, in no fixed order, and throws if the folder does not exist, which
        // fails the test.
        for (const auto& entry : std::filesystem::directory_iterator(root / folder)) files.push_back(entry.path());
    }
    int read = 0;
    for (const auto& file : files) {
        const auto text = test::readFile(file);
        // A path that cannot be read is passed over, and the count below keeps the test from
        // succeeding with too few files.
        if (!text) continue;
        expectSamePaths(*text, file.string());
        ++read;
    }
    // A lower bound, not the exact number, so adding fixtures does not break it.
    EXPECT_GE(read, 4);
}

// Random sheets built from the pieces songs are made of, in random order and
// with random blanks: every mismatch names its text.
TEST(ChordProParserPaths, RandomSheetsReadAsTheGeneralPathReadsThem) {
    // Fragments are included on purpose, as neighbours can complete each other: "{start_of_"
    // followed by "tab}" makes a whole directive, and a lone lead byte may meet bytes that do not
    // belong to it.
    const std::vector<std::string> pieces = {
        "[G]", "[D/F#]", "[Em7]", "[*stacc.]", "[* ]", "[]", "[", "]", "{", "}", "{title: Song}", "{c: Chorus}",
        "{start_of_verse: V}", "{end_of_verse}", "{sov}", "{eoc}", "{soh}", "{eoh}", "{inline: in}",
        "{start_of_part}", "{end_of_part}", "{sot}", "{eot}", "{start_of_tab}", "{end_of_tab}", "{x}", "{E}",
        "<b>", "</b>", "<span weight=\"bold\">", "</span>", "<", ">", "#", "-", "--", "=", "_", "*", "x02210",
        "002210", "2024", " ", "  ", "\t", "\xC2\xA0", "\xE2\x80\x83", "\xEF\xBB\xBF", "\xC2\x85", "\xE3\x80\x80",
        "\r", "\r\n", "\xE2\x80\xA8", "la", "Lantern", "caf\xC3\xA9", "\xF0\x9F\x8E\xB8", "\xFF", "\xC3", "\xE2\x80",
        ":", "label=\"Intro\"", "\xE2\x84\xAA", "{subtitle: s}", "{Sot}", "{so", "{e", "{End_Of_", "{eo", "{i",
        "{INLINE", "{start_of_", "tab}", "part}", "verse", "{Start_of_Part:", "{soh}",
    };
    // A fixed seed, so that a failing sheet number can be found again by running the test once
    // more with the same standard library.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    // Zero pieces are allowed and give an empty line, which matters inside tab blocks as well as
    // between them.
    std::uniform_int_distribution<int> piecesPerLine(0, 7);
    std::uniform_int_distribution<int> linesPerSheet(1, 12);
    for (int sheet = 0; sheet < 4000; ++sheet) {
        std::string text;
        const int lineCount = linesPerSheet(random);
        for (int l = 0; l < lineCount; ++l) {
            const int count = piecesPerLine(random);
            for (int k = 0; k < count; ++k) text += pieces[pick(random)];
            // Each line ends in \n, so a "\r" drawn as the last piece turns into a CRLF, and the
            // sheet as a whole ends with a break.
            text += '\n';
        }
        expectSamePaths(text, "random sheet " + std::to_string(sheet));
        // The helper only records a failure and goes on, so the loop has to stop itself; otherwise
        // one defect could print thousands of sheets.
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace bramet
