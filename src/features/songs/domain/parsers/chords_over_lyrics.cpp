#include "features/songs/domain/parsers/chords_over_lyrics.hpp"

#include <map>
#include <optional>
#include <vector>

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

// The first character after leading white space is "{": only such lines
// can be directives or open and close blocks, so the patterns are asked of
// them alone.
bool startsWithBrace(std::u16string_view line) {
    std::size_t i = 0;
    while (i < line.size() && text::isEcmaScriptSpace(line[i])) ++i;
    return i < line.size() && line[i] == u'{';
}

using Pieces = std::vector<ChordLinePiece>;

struct Analysis {
    std::vector<std::optional<Pieces>> chordLines;  // by line index
    std::vector<bool> skipped;
    std::map<std::size_t, std::u16string> comments;
    bool any = false;

    bool isChordLine(std::size_t i) const { return chordLines[i].has_value(); }
};

std::vector<std::u16string> splitText(std::string_view text) {
    return text::splitLines(std::u16string_view(normalizeLineEndings(std::u16string_view(text::toUtf16(text)))));
}

// A lone "A" or "E" is as likely an English or Italian word as a chord.
bool isWordLike(const Pieces& pieces) {
    if (pieces.size() != 1) return false;
    const auto* chord = std::get_if<ChordPiece>(&pieces[0]);
    return chord != nullptr && (chord->chord == "A" || chord->chord == "E") && chord->before.empty() &&
           chord->after.empty();
}


Analysis analyze(const std::vector<std::u16string>& lines) {
    Analysis a;
    a.chordLines.resize(lines.size());
    a.skipped.assign(lines.size(), false);
    std::vector<std::size_t> wordLike;
    bool inBlock = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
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
        if (brace || ChordsOverLyrics::isTabStaffLine(line)) {
            a.skipped[i] = true;
            continue;
        }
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

// Each piece at its own column where the line still allows it; pieces that
// would touch are pushed right, one blank apart.
std::u16string chordsOnly(const Pieces& pieces) {
    std::u16string out;
    for (const auto& piece : pieces) {
        const std::size_t written = out.size();
        const auto column = static_cast<std::size_t>(columnOf(piece));
        if (written != 0 && written >= column) {
            out += u' ';
        } else {
            out.append(column - written, u' ');
        }
        if (isLabel(piece)) {
            out += text::toUtf16(std::get<MarkPiece>(piece).text);
        } else {
            appendTag(out, piece);
        }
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

std::u16string mergeIntoLyric(const Pieces& pieces, std::u16string_view lyric) {
    std::size_t headSize = pieces.size();
    while (headSize > 0 && isTailMark(pieces[headSize - 1])) --headSize;

    std::u16string out;
    const std::size_t n = lyric.size();
    std::size_t reached = 0;  // lyric column reached, padding included
    std::size_t copied = 0;   // lyric units copied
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
        appendTag(out, pieces[k]);
    }
    if (copied < n) out.append(lyric.substr(copied));
    if (headSize < pieces.size()) {
        out.resize(text::trimRight(out).size());
        for (std::size_t k = headSize; k < pieces.size(); ++k) {
            out += u' ';
            appendTag(out, pieces[k]);
        }
    }
    return out;
}

std::string joinLinesUtf8(const std::vector<std::u16string>& lines) {
    std::u16string out;
    std::size_t total = lines.size();
    for (const auto& line : lines) total += line.size();
    out.reserve(total);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) out += u'\n';
        out += lines[i];
    }
    return text::toUtf8(out);
}

}  // namespace

bool ChordsOverLyrics::hasChordLines(std::string_view text) {
    return analyze(splitText(text)).any;
}

std::string ChordsOverLyrics::toChordPro(std::string_view text) {
    const auto lines = splitText(text);
    const Analysis a = analyze(lines);
    if (!a.any) return std::string(text);

    std::vector<std::u16string> out;
    out.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!a.isChordLine(i)) {
            const auto comment = a.comments.find(i);
            out.push_back(comment != a.comments.end() ? comment->second : lines[i]);
            continue;
        }
        const Pieces& pieces = *a.chordLines[i];
        const bool last = i + 1 >= lines.size();
        const bool standsAlone = isLabel(pieces.front()) || last || text::isBlank(std::u16string_view(lines[i + 1])) ||
                                 a.skipped[i + 1] || a.isChordLine(i + 1);
        if (standsAlone) {
            out.push_back(chordsOnly(pieces));
        } else {
            out.push_back(mergeIntoLyric(pieces, lines[i + 1]));
            ++i;
        }
    }
    return joinLinesUtf8(out);
}

std::string ChordsOverLyrics::toVisual(std::string_view text) {
    const auto lines = splitText(text);
    const Analysis a = analyze(lines);
    if (!a.any) return std::string(text);

    std::vector<std::u16string> out;
    out.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (a.isChordLine(i)) {
            out.push_back(chordsOnly(*a.chordLines[i]));
        } else if (const auto comment = a.comments.find(i); comment != a.comments.end()) {
            out.push_back(comment->second);
        } else {
            out.push_back(lines[i]);
        }
    }
    return joinLinesUtf8(out);
}

bool ChordsOverLyrics::isTabStaffLine(std::u16string_view line) {
    // A staff line has a bar and a run of dashes: most lines have neither.
    const std::size_t dashes = line.find(u"--");
    if (dashes == std::u16string_view::npos || line.find(u'|') == std::u16string_view::npos) return false;
    return tabStringLinePattern().test(line);
}

}  // namespace bramet
