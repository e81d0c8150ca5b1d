// The chord-sheet converters read lines as UTF-8 while their columns count
// UTF-16 units. The reference below is the converter as it read every line
// on its UTF-16 form, built on the UTF-16 calls of ChordLine and
// SectionHeaders; both must give the same text for any input: accents,
// characters beyond the BMP under a chord, odd white space, every line-break
// kind and broken bytes included.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chord_line.hpp"
#include "features/songs/domain/parsers/chords_over_lyrics.hpp"
#include "features/songs/domain/parsers/section_headers.hpp"
#include "features/songs/domain/utils/chordpro/line_endings.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

namespace sheet_reference {

using Pieces = std::vector<ChordLinePiece>;

// Skips ECMAScript white space first, so an indented directive still counts. An empty or all-blank
// line runs the index to the end and gives false, and the bounds test must stay in front of the
// character read.
bool startsWithBrace(std::u16string_view line) {
    std::size_t i = 0;
    while (i < line.size() && text::isEcmaScriptSpace(line[i])) ++i;
    return i < line.size() && line[i] == u'{';
}

// chordLines and skipped run parallel to the input lines, while comments is sparse and keyed by
// line index. A line entered in comments is also marked skipped, so a chord line above it does not
// take the heading for its lyric.
struct Analysis {
    std::vector<std::optional<Pieces>> chordLines;
    std::vector<bool> skipped;
    std::map<std::size_t, std::u16string> comments;
    bool any = false;
};

// Sorts the lines in one forward pass. The order of the tests matters: an open block comes first,
// then a block start, other directives and tab staves, headings, and chords last, so a chord-like
// line inside a tab block never reaches the chord test.
Analysis analyze(const std::vector<std::u16string>& lines) {
    // The word boundary after the name lets a start directive carry a value, as in {start_of_tab:
    // Riff}. The end pattern below wants the closing brace right after the name, with at most
    // white space between.
    static const text::Regex kStart(R"(^\s*\{\s*(start_of_tab|sot|start_of_grid|sog)\b)",
                                    text::RegexOption::caseInsensitive);
    static const text::Regex kEnd(R"(^\s*\{\s*(end_of_tab|eot|end_of_grid|eog)\s*\})",
                                  text::RegexOption::caseInsensitive);
    Analysis a;
    a.chordLines.resize(lines.size());
    a.skipped.assign(lines.size(), false);
    std::vector<std::size_t> wordLike;
    bool inBlock = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        const bool brace = startsWithBrace(line);
        // While a block is open nothing but its end is looked for, and the end line is skipped
        // too. A block that is never closed therefore skips the rest of the sheet.
        if (inBlock) {
            a.skipped[i] = true;
            if (brace && kEnd.test(line)) inBlock = false;
            continue;
        }
        if (brace && kStart.test(line)) {
            a.skipped[i] = true;
            inBlock = true;
            continue;
        }
        if (brace || ChordsOverLyrics::isTabStaffLine(line)) {
            a.skipped[i] = true;
            continue;
        }
        // bracketsToComments gives text back for chords as well, so the {c: prefix is what tells a
        // heading from a line such as "[G]". The replacement may hold a line break of its own:
        // "[Chorus] x2" becomes a comment line and a mark line under one index.
        std::optional<std::u16string> heading;
        if (text::trimLeft(line).starts_with(u'[')) {
            std::u16string replaced = SectionHeaders::bracketsToComments(line);
            if (replaced.starts_with(u"{c:")) heading = std::move(replaced);
        } else {
            heading = SectionHeaders::plainToComment(line);
        }
        if (heading) {
            a.comments.emplace(i, std::move(*heading));
            a.skipped[i] = true;
            continue;
        }
        if (auto pieces = ChordLine::pieces(line)) {
            // A lone A or E may be a word of the lyric, so such a line is put aside instead of
            // setting any. A sign held in before or after the chord takes it out of this group.
            const auto* chord = pieces->size() == 1 ? std::get_if<ChordPiece>(&(*pieces)[0]) : nullptr;
            const bool word = chord != nullptr && (chord->chord == "A" || chord->chord == "E") &&
                              chord->before.empty() && chord->after.empty();
            if (word) {
                wordLike.push_back(i);
            } else {
                a.any = true;
            }
            a.chordLines[i] = std::move(pieces);
        }
    }
    // The lines put aside stay chord lines when the sheet has another chord line. Otherwise they
    // are cleared here, so "A" over "words" alone is plain text, yet the same two lines followed
    // by "G D" give a chord.
    if (!a.any) {
        for (std::size_t i : wordLike) a.chordLines[i].reset();
    }
    return a;
}

// Pieces are stored as UTF-8 and widened here, because the output is measured in UTF-16 units
// until join turns it back. Marks get "[* " in front, which keeps them apart from chords.
void appendTag(std::u16string& out, const ChordLinePiece& piece) {
    if (const auto* chord = std::get_if<ChordPiece>(&piece)) {
        out += u'[';
        out += text::toUtf16(chord->before);
        out += text::toUtf16(chord->chord);
        out += text::toUtf16(chord->after);
        out += u']';
    } else {
        out += u"[* ";
        out += text::toUtf16(std::get<MarkPiece>(piece).text);
        out += u']';
    }
}

bool isLabel(const ChordLinePiece& piece) {
    const auto* mark = std::get_if<MarkPiece>(&piece);
    return mark != nullptr && mark->isLabel;
}

// Places pieces by padding up to their column, measured against the text already written, brackets
// included. In "Am7 B" the tag "[Am7]" fills 5 units while B belongs at column 4, so it cannot be
// met and one space parts them.
std::u16string chordsOnly(const Pieces& pieces) {
    std::u16string out;
    for (const auto& piece : pieces) {
        const std::size_t written = out.size();
        const auto column = static_cast<std::size_t>(columnOf(piece));
        // The test for zero keeps a first piece at column 0 from getting a space in front. It also
        // leaves the subtraction below with a column no smaller than what is written, so the
        // unsigned value cannot wrap.
        if (written != 0 && written >= column) {
            out += u' ';
        } else {
            out.append(column - written, u' ');
        }
        // A label such as "Intro:" is written bare, since it is text for the reader and not a tag.
        if (isLabel(piece)) {
            out += text::toUtf16(std::get<MarkPiece>(piece).text);
        } else {
            appendTag(out, piece);
        }
    }
    return out;
}

// Tells which marks may move behind the lyric: "x2" or "(softly)" may, but labels, misspelled
// chords and bars made of just | and : keep their column.
bool isTailMark(const ChordLinePiece& piece) {
    const auto* mark = std::get_if<MarkPiece>(&piece);
    return mark != nullptr && !mark->isLabel && !mark->isMisspelled &&
           !(!mark->text.empty() && mark->text.find_first_not_of("|:") == std::string::npos);
}

// Cuts the lyric at the column of each head piece and puts the tag into the cut. For "C   G" over
// "Hi", C lands at 0, then "Hi" is copied, two spaces fill up to column 4, and the result is
// "[C]Hi  [G]".
std::u16string mergeIntoLyric(const Pieces& pieces, std::u16string_view lyric) {
    // Counts back from the end, so a mark with a chord or bar after it stays among the head pieces
    // and keeps its place.
    std::size_t headSize = pieces.size();
    while (headSize > 0 && isTailMark(pieces[headSize - 1])) --headSize;
    std::u16string out;
    const std::size_t n = lyric.size();
    // reached is the lyric column arrived at, without the tags, and may run past the lyric through
    // padding. copied is the number of lyric units taken and stops at n. Measuring out.size()
    // instead would shift later chords by the width of the tags.
    std::size_t reached = 0;
    std::size_t copied = 0;
    for (std::size_t k = 0; k < headSize; ++k) {
        const auto column = static_cast<std::size_t>(columnOf(pieces[k]));
        if (reached < column) {
            // The cut is made at a unit, not at a character, so it can fall between the two halves
            // of a surrogate pair.
            const std::size_t upTo = std::min(column, n);
            if (copied < upTo) {
                out.append(lyric.substr(copied, upTo - copied));
                reached = copied = upTo;
            }
            if (reached < column) {
                out.append(column - reached, u' ');
                reached = column;
            }
        }
        appendTag(out, pieces[k]);
    }
    if (copied < n) out.append(lyric.substr(copied));
    // The blanks at the lyric's end go before the trailing marks are added, which leaves exactly
    // one space in front of each of them.
    if (headSize < pieces.size()) {
        out.resize(text::trimRight(out).size());
        for (std::size_t k = headSize; k < pieces.size(); ++k) {
            out += u' ';
            appendTag(out, pieces[k]);
        }
    }
    return out;
}

// Breaks go between entries, so a final empty entry is what gives the text its closing line feed.
// Narrowing happens once, over the joined text.
std::string join(const std::vector<std::u16string>& lines) {
    std::u16string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) out += u'\n';
        out += lines[i];
    }
    return text::toUtf8(out);
}

// The views look into temporaries that live until the return expression ends, and the vector
// returned owns its strings. Endings are normalized before the split, on the UTF-16 text.
std::vector<std::u16string> linesOf(std::string_view text) {
    return text::splitLines(std::u16string_view(normalizeLineEndings(std::u16string_view(text::toUtf16(text)))));
}

bool hasChordLines(std::string_view text) { return analyze(linesOf(text)).any; }

// Without a chord line the input itself is returned, so its line endings and any broken bytes
// survive. Otherwise the lines are rebuilt and joined with line feeds.
std::string toChordPro(std::string_view text) {
    const auto lines = linesOf(text);
    const Analysis a = analyze(lines);
    if (!a.any) return std::string(text);
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!a.chordLines[i]) {
            const auto comment = a.comments.find(i);
            out.push_back(comment != a.comments.end() ? comment->second : lines[i]);
            continue;
        }
        const Pieces& pieces = *a.chordLines[i];
        // The bounds test has to come before the reads of i + 1. A chord line merges when a
        // non-blank line follows that is neither skipped nor a chord line, and when it does not
        // open with a label.
        const bool standsAlone = isLabel(pieces.front()) || i + 1 >= lines.size() ||
                                 text::isBlank(std::u16string_view(lines[i + 1])) || a.skipped[i + 1] ||
                                 a.chordLines[i + 1].has_value();
        if (standsAlone) {
            out.push_back(chordsOnly(pieces));
        } else {
            out.push_back(mergeIntoLyric(pieces, lines[i + 1]));
            // The lyric has been written as part of the merged line, so it is stepped over here
            // and would otherwise appear twice.
            ++i;
        }
    }
    return join(out);
}

// Unlike toChordPro, this never merges: a chord line is respaced in place and its lyric follows on
// its own line, so the index needs no extra step.
std::string toVisual(std::string_view text) {
    const auto lines = linesOf(text);
    const Analysis a = analyze(lines);
    if (!a.any) return std::string(text);
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (a.chordLines[i]) {
            out.push_back(chordsOnly(*a.chordLines[i]));
        } else if (const auto comment = a.comments.find(i); comment != a.comments.end()) {
            out.push_back(comment->second);
        } else {
            out.push_back(lines[i]);
        }
    }
    return join(out);
}

}  // namespace sheet_reference

// Uses EXPECT for the three calls, so one bad sheet reports each conversion that differs.
// PrintToString escapes bytes that could not be read in the failure message.
void expectAsTheReference(const std::string& sheet, const std::string& what) {
    EXPECT_EQ(ChordsOverLyrics::hasChordLines(sheet), sheet_reference::hasChordLines(sheet))
        << what << "\nsheet: " << testing::PrintToString(sheet);
    EXPECT_EQ(ChordsOverLyrics::toChordPro(sheet), sheet_reference::toChordPro(sheet))
        << what << "\nsheet: " << testing::PrintToString(sheet);
    EXPECT_EQ(ChordsOverLyrics::toVisual(sheet), sheet_reference::toVisual(sheet))
        << what << "\nsheet: " << testing::PrintToString(sheet);
}

// Flattens the pieces so that a mismatch prints readably. "none" keeps a line that is no chord
// line apart from an empty list, which gives an empty string.
std::string piecesText(const std::optional<std::vector<ChordLinePiece>>& pieces) {
    if (!pieces) return "none";
    std::string out;
    for (const auto& piece : *pieces) out += toString(piece) + "\n";
    return out;
}

// The words chord sheets are made of, with the characters that make UTF-8
// and UTF-16 differ: accents (one unit, two bytes), a guitar and a treble clef
// beyond the BMP (two units, four bytes), Unicode blanks, broken bytes. A
// misspelled chord holding one ("E7" and a guitar) is kept as a mark, so the
// columns after it count its two units.
const std::vector<std::string>& sheetWords() {
    static const std::vector<std::string> words = {
        "G", "D/F#", "Em7", "Cadd9", "Am", "(Am)", "Bb*", "||:Am", "C|", "|", "||", ":|", "%", "x2", "(x3)", "N.C.",
        "nc", "DO", "SOL7", "REm", "La", "E5th", "A", "E", "Ah", "C/E/G", "6/9", "C6/9", "Intro:", "Verse2:", "-->",
        "...", "x02210", "(2)", "Lantern", "on", "the", "water,", "caf\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xF0\x9F\x8E\xB8",
        "\xF0\x9D\x84\x9E" "x", "E7\xF0\x9F\x8E\xB8", "B\xC3\xA97", "Chorus:", "[Verse 1]", "[Chorus]", "[G]", "[*soft]", "(Bridge)", "Ritornello",
        "{title: Song}", "{start_of_tab}", "{end_of_tab}", "{sog}", "{eog}", "e|--3--|", "B|-----|", "--", "(softly)",
        "\xFF", "\xC3", "\xE2\x80", "\xED\xA0\x80", "G\xC2\xA0", "\xC2\xA0", "\xE2\x80\x83", "\xE3\x80\x80",
        "\xEF\xBB\xBF", "\xC2\x85", "\t",
    };
    return words;
}

const std::vector<std::string>& lineBreaks() {
    // The plain line feed is listed four times among eleven entries, so about a third of the
    // random breaks are ordinary and sheets keep some usual line pairs.
    static const std::vector<std::string> breaks = {"\n", "\n", "\n", "\n", "\r\n", "\r", "\xE2\x80\xA8",
                                                    "\xE2\x80\xA9", "\x0B", "\x0C", "\xC2\x85"};
    return breaks;
}

// Draws 0 to 7 words, so empty lines occur as well. Words are parted by 1 to 5 spaces, and about
// one line in five that has words starts with a gap, whose width is a second draw.
std::string randomLine(std::mt19937& random) {
    const auto& words = sheetWords();
    std::uniform_int_distribution<std::size_t> pickWord(0, words.size() - 1);
    std::uniform_int_distribution<int> count(0, 7);
    std::uniform_int_distribution<int> gap(1, 5);
    std::string line;
    const int n = count(random);
    for (int k = 0; k < n; ++k) {
        if (k != 0 || gap(random) == 1) line.append(static_cast<std::size_t>(gap(random)), ' ');
        line += words[pickWord(random)];
    }
    return line;
}

// The seed is fixed, so a failing line comes back on the next run with the same standard library.
// ASSERT ends the test at the first mismatch, while the word loop below goes on and reports them
// all.
TEST(ChordLinePaths, Utf8LinesCutIntoThePiecesOfTheirUtf16Form) {
    std::mt19937 random(105);
    for (int round = 0; round < 20000; ++round) {
        const std::string line = randomLine(random);
        const std::u16string wide = text::toUtf16(line);
        const auto fromBytes = ChordLine::pieces(std::string_view(line));
        const auto fromUnits = ChordLine::pieces(std::u16string_view(wide));
        ASSERT_EQ(piecesText(fromBytes), piecesText(fromUnits)) << testing::PrintToString(line);
    }
    for (const auto& word : sheetWords()) {
        const std::u16string wide = text::toUtf16(word);
        EXPECT_EQ(ChordLine::chordOf(std::string_view(word)), ChordLine::chordOf(std::u16string_view(wide)))
            << testing::PrintToString(word);
        EXPECT_EQ(ChordLine::isNoise(std::string_view(word)), ChordLine::isNoise(std::u16string_view(wide)))
            << testing::PrintToString(word);
    }
}

// In the second sheet G stands at column 1 while the guitar fills units 0 and 1, so the reference
// cuts the pair in half. The pair of sheets starting with "A" covers a lone letter without and
// with a real chord line beside it.
TEST(ChordsOverLyricsPaths, SheetsAtTheEdgeConvertAsTheUtf16FormDid) {
    // A chord over the second half of a character beyond the BMP, over an
    // accent, past the end of its lyric, with a trailing remark.
    const std::vector<std::string> sheets = {
        "G    D\n\xF0\x9F\x8E\xB8\xF0\x9F\x8E\xB8 strum along\n",
        " G  D   Em\n\xF0\x9F\x8E\xB8x\xF0\x9D\x84\x9E y\n",
        "G     D\ncaf\xC3\xA9 \xC3\xA9t\xC3\xA9 ok\n",
        "G  D  Em  C\nshort\n",
        "G  D  (softly)\nla la la   \n",
        "G  D  x2\n\xF0\x9F\x8E\xB8 \xF0\x9F\x8E\xB8\xE2\x80\x83\n",
        "Intro: G  D\nwords\n",
        "\xEF\xBB\xBFG D\r\nwords\r\n\r\n[Chorus]\rC G\xE2\x80\xA8la\xE2\x80\xA9",
        "G D\n\xFF\xFE broken \xC3 bytes\n",
        "\xC3\xA9 G D\nwords\n",
        "A\nwords\n",
        "A\nwords\nG D\nmore\n",
        "{start_of_tab}\nG D\n{end_of_tab}\nG D\nla\n",
        "e|--3--|\nG   D\n\xC2\xA0\xC2\xA0la\n",
    };
    for (const auto& sheet : sheets) expectAsTheReference(sheet, "edge sheet");
}

TEST(ChordsOverLyricsPaths, RandomSheetsConvertAsTheUtf16FormDid) {
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> lineCount(1, 10);
    std::uniform_int_distribution<std::size_t> pickBreak(0, lineBreaks().size() - 1);
    for (int round = 0; round < 6000; ++round) {
        std::string sheet;
        const int n = lineCount(random);
        for (int l = 0; l < n; ++l) {
            sheet += randomLine(random);
            sheet += lineBreaks()[pickBreak(random)];
        }
        expectAsTheReference(sheet, "random sheet " + std::to_string(round));
        // EXPECT does not stop a test, so the loop is left by hand after the first bad sheet
        // instead of printing thousands more.
        if (HasFailure()) return;
    }
}

TEST(ChordsOverLyricsPaths, TheFixtureSheetsConvertAsTheUtf16FormDid) {
    int read = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(test::sourceDir() / "tests/fixtures/scores/chord_sheets")) {
        const auto sheet = test::readFile(entry.path());
        if (!sheet) continue;
        expectAsTheReference(*sheet, entry.path().string());
        ++read;
    }
    // Entries that cannot be read are passed over above, so without this check a folder with no
    // readable sheet would pass with nothing compared.
    EXPECT_GE(read, 1);
}

}  // namespace
}  // namespace bramet
