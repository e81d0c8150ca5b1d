#include "features/songs/domain/parsers/chords_over_lyrics.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "core/text/decode_text_file.hpp"
#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chord_line.hpp"
#include "features/songs/domain/parsers/section_headers.hpp"
#include "features/songs/domain/utils/chordpro/line_endings.hpp"
#include "features/songs/domain/utils/tab/tab_staff.hpp"

namespace bramet {

namespace {

using text::Regex;
using text::RegexOption;

const Regex& blockStartPattern() {
    static const Regex k(R"(^\s*\{\s*(start_of_tab|sot|start_of_grid|sog)\b)", RegexOption::caseInsensitive);
    return k;
}

const Regex& blockEndPattern() {
    static const Regex k(R"(^\s*\{\s*(end_of_tab|eot|end_of_grid|eog)\s*\})", RegexOption::caseInsensitive);
    return k;
}

// Bars and repeat signs alone: "|", "||:", ":|".
bool isBarsOnly(std::string_view mark) {
    return !mark.empty() && mark.find_first_not_of("|:") == std::string_view::npos;
}

// The converters read the lines as UTF-8 views of one copy of the text and
// write UTF-8; columns still count UTF-16 units. Broken bytes are read as
// U+FFFD first, as the UTF-16 form would read them.

// Whether the character at `i` is `\s` (ECMAScript): its byte length, or 0.
std::size_t sheetSpaceAt(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) ? 1 : 0;
    std::size_t next = i;
    return text::isEcmaScriptSpace(text::decodeUtf8(s, next)) ? next - i : 0;
}

// The first character after leading white space is "{": only such lines
// can be directives or open and close blocks, so the patterns are asked of
// them alone.
bool startsWithBrace(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t n = sheetSpaceAt(line, i);
        if (n == 0) break;
        i += n;
    }
    return i < line.size() && line[i] == '{';
}

// After leading Unicode white space, the line starts with "[".
bool startsWithBracket(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t next = i;
        if (!text::isWhiteSpace(text::decodeUtf8(line, next))) break;
        i = next;
    }
    return i < line.size() && line[i] == '[';
}

bool isSheetTabStaffLine(std::string_view line) {
    if (line.find("--") == std::string_view::npos || line.find('|') == std::string_view::npos) return false;
    return tabStringLinePattern().test(line);
}

bool hasSupplementaryCharacter(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0xF0) return true;
    }
    return false;
}

using Pieces = std::vector<ChordLinePiece>;

struct Analysis {
    std::vector<std::optional<Pieces>> chordLines;  // by line index
    std::vector<bool> skipped;
    std::map<std::size_t, std::string> comments;
    bool any = false;

    bool isChordLine(std::size_t i) const { return chordLines[i].has_value(); }
};

// The text as the converters read it: valid UTF-8 with LF line ends, and
// its lines as views of it.
struct SheetLines {
    std::string text;
    std::vector<std::string_view> lines;
};

// Whether every byte is ASCII, eight at a time.
bool isAsciiSheet(std::string_view s) {
    std::size_t i = 0;
    for (; s.size() - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    }
    return true;
}

SheetLines splitText(std::string_view input) {
    SheetLines sheet;
    if (isAsciiSheet(input) || text::isValidUtf8(input)) {
        sheet.text = normalizeLineEndings(input);
    } else {
        sheet.text = normalizeLineEndings(std::string_view(text::toUtf8(text::toUtf16(input))));
    }
    const std::string_view all = sheet.text;
    sheet.lines.reserve(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
    std::size_t start = 0;
    while (true) {
        const std::size_t lf = all.find('\n', start);
        if (lf == std::string_view::npos) {
            sheet.lines.push_back(all.substr(start));
            return sheet;
        }
        sheet.lines.push_back(all.substr(start, lf - start));
        start = lf + 1;
    }
}

// A lone "A" or "E" is as likely an English or Italian word as a chord.
bool isWordLike(const Pieces& pieces) {
    if (pieces.size() != 1) return false;
    const auto* chord = std::get_if<ChordPiece>(&pieces[0]);
    return chord != nullptr && (chord->chord == "A" || chord->chord == "E") && chord->before.empty() &&
           chord->after.empty();
}

Analysis analyze(const std::vector<std::string_view>& lines) {
    Analysis a;
    a.chordLines.resize(lines.size());
    a.skipped.assign(lines.size(), false);
    std::vector<std::size_t> wordLike;
    bool inBlock = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const bool brace = startsWithBrace(line);
        if (inBlock) {
            a.skipped[i] = true;
            if (brace && blockEndPattern().test(line)) inBlock = false;
            continue;
        }
        if (brace && blockStartPattern().test(line)) {
            a.skipped[i] = true;
            inBlock = true;
            continue;
        }
        if (brace || isSheetTabStaffLine(line)) {
            a.skipped[i] = true;
            continue;
        }
        std::optional<std::string> heading;
        if (startsWithBracket(line)) {
            std::string replaced = SectionHeaders::bracketsToComments(line);
            if (replaced.starts_with("{c:")) heading = std::move(replaced);
        } else {
            heading = SectionHeaders::plainToComment(line);
        }
        if (heading) {
            a.comments.emplace(i, std::move(*heading));
            a.skipped[i] = true;
            continue;
        }
        if (auto pieces = ChordLine::piecesOfValidUtf8(line)) {
            if (isWordLike(*pieces)) {
                wordLike.push_back(i);
                a.chordLines[i] = std::move(pieces);
            } else {
                a.chordLines[i] = std::move(pieces);
                a.any = true;
            }
        }
    }
    // Word-like lines count only beside a real chord line.
    if (!a.any) {
        for (std::size_t i : wordLike) a.chordLines[i].reset();
    }
    return a;
}

void appendTag(std::string& out, const ChordLinePiece& piece) {
    if (const auto* chord = std::get_if<ChordPiece>(&piece)) {
        out += '[';
        out += chord->before;
        out += chord->chord;
        out += chord->after;
        out += ']';
    } else {
        out += "[* ";
        out += std::get<MarkPiece>(piece).text;
        out += ']';
    }
}

bool isLabel(const ChordLinePiece& piece) {
    const auto* mark = std::get_if<MarkPiece>(&piece);
    return mark != nullptr && mark->isLabel;
}

// Each piece at its own column where the line still allows it; pieces that
// would touch are pushed right, one blank apart.
std::string chordsOnly(const Pieces& pieces) {
    std::string out;
    std::size_t written = 0;  // in UTF-16 units
    for (const auto& piece : pieces) {
        const auto column = static_cast<std::size_t>(columnOf(piece));
        const std::size_t padding = written != 0 && written >= column ? 1 : column - written;
        out.append(padding, ' ');
        const std::size_t start = out.size();
        if (isLabel(piece)) {
            out += std::get<MarkPiece>(piece).text;
        } else {
            appendTag(out, piece);
        }
        written += padding + text::utf16Length(std::string_view(out).substr(start));
    }
    return out;
}

// Trailing remarks, repeat counts and other noise after the last chord or bar
// go behind the lyric instead of into it.
bool isTailMark(const ChordLinePiece& piece) {
    const auto* mark = std::get_if<MarkPiece>(&piece);
    return mark != nullptr && !mark->isLabel && !mark->isMisspelled &&
           !isBarsOnly(mark->text);
}

void appendTag16(std::u16string& out, const ChordLinePiece& piece) {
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

// mergeIntoLyric on the UTF-16 form, for a lyric with characters beyond the
// BMP: a chord's column may fall between the two halves of one, and each
// half then reads as U+FFFD.
std::string mergeIntoLyricUtf16(const Pieces& pieces, std::size_t headSize, std::u16string_view lyric) {
    std::u16string out;
    const std::size_t n = lyric.size();
    std::size_t reached = 0;
    std::size_t copied = 0;
    for (std::size_t k = 0; k < headSize; ++k) {
        const auto column = static_cast<std::size_t>(columnOf(pieces[k]));
        if (reached < column) {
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
        appendTag16(out, pieces[k]);
    }
    if (copied < n) out.append(lyric.substr(copied));
    if (headSize < pieces.size()) {
        out.resize(text::trimRight(out).size());
        for (std::size_t k = headSize; k < pieces.size(); ++k) {
            out += u' ';
            appendTag16(out, pieces[k]);
        }
    }
    return text::toUtf8(out);
}

std::string mergeIntoLyric(const Pieces& pieces, std::string_view lyric) {
    std::size_t headSize = pieces.size();
    while (headSize > 0 && isTailMark(pieces[headSize - 1])) --headSize;
    if (hasSupplementaryCharacter(lyric)) return mergeIntoLyricUtf16(pieces, headSize, text::toUtf16(lyric));

    // Every character of the lyric is one UTF-16 unit here.
    std::string out;
    out.reserve(lyric.size() + 8 * pieces.size());
    const std::size_t n = text::utf16Length(lyric);
    std::size_t reached = 0;     // lyric column reached, padding included
    std::size_t copied = 0;      // lyric units copied
    std::size_t copiedByte = 0;  // where they end in the lyric's bytes
    for (std::size_t k = 0; k < headSize; ++k) {
        const auto column = static_cast<std::size_t>(columnOf(pieces[k]));
        if (reached < column) {
            const std::size_t upTo = std::min(column, n);
            if (copied < upTo) {
                std::size_t end = copiedByte;
                for (std::size_t unit = copied; unit < upTo; ++unit) text::decodeUtf8(lyric, end);
                out.append(lyric.substr(copiedByte, end - copiedByte));
                copiedByte = end;
                reached = copied = upTo;
            }
            if (reached < column) {
                out.append(column - reached, ' ');
                reached = column;
            }
        }
        appendTag(out, pieces[k]);
    }
    if (copied < n) out.append(lyric.substr(copiedByte));
    if (headSize < pieces.size()) {
        out.resize(text::trimRightView(out).size());
        for (std::size_t k = headSize; k < pieces.size(); ++k) {
            out += ' ';
            appendTag(out, pieces[k]);
        }
    }
    return out;
}

// The converted lines written one after the other, "\n" between them.
class SheetWriter {
public:
    explicit SheetWriter(std::size_t size) { _out.reserve(size + size / 4); }
    void line(std::string_view text) {
        if (_lines++ != 0) _out += '\n';
        _out += text;
    }
    std::string take() { return std::move(_out); }

private:
    std::string _out;
    std::size_t _lines = 0;
};

}  // namespace

bool ChordsOverLyrics::hasChordLines(std::string_view text) {
    return analyze(splitText(text).lines).any;
}

std::string ChordsOverLyrics::toChordPro(std::string_view text) {
    const SheetLines sheet = splitText(text);
    const auto& lines = sheet.lines;
    const Analysis a = analyze(lines);
    if (!a.any) return std::string(text);

    SheetWriter out(sheet.text.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!a.isChordLine(i)) {
            const auto comment = a.comments.find(i);
            out.line(comment != a.comments.end() ? std::string_view(comment->second) : lines[i]);
            continue;
        }
        const Pieces& pieces = *a.chordLines[i];
        const bool last = i + 1 >= lines.size();
        const bool standsAlone = isLabel(pieces.front()) || last || text::isBlank(lines[i + 1]) ||
                                 a.skipped[i + 1] || a.isChordLine(i + 1);
        if (standsAlone) {
            out.line(chordsOnly(pieces));
        } else {
            out.line(mergeIntoLyric(pieces, lines[i + 1]));
            ++i;
        }
    }
    return out.take();
}

std::string ChordsOverLyrics::toVisual(std::string_view text) {
    const SheetLines sheet = splitText(text);
    const auto& lines = sheet.lines;
    const Analysis a = analyze(lines);
    if (!a.any) return std::string(text);

    SheetWriter out(sheet.text.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (a.isChordLine(i)) {
            out.line(chordsOnly(*a.chordLines[i]));
        } else if (const auto comment = a.comments.find(i); comment != a.comments.end()) {
            out.line(comment->second);
        } else {
            out.line(lines[i]);
        }
    }
    return out.take();
}

bool ChordsOverLyrics::isTabStaffLine(std::u16string_view line) {
    // A staff line has a bar and a run of dashes: most lines have neither.
    const std::size_t dashes = line.find(u"--");
    if (dashes == std::u16string_view::npos || line.find(u'|') == std::u16string_view::npos) return false;
    return tabStringLinePattern().test(line);
}

}  // namespace bramet
