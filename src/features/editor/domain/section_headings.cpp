/*
 * Puts a heading line or an empty comment into a song text and returns the new text with its
 * caret. Both entry points build the heading in the mode's form and hand it to one placement
 * routine, which picks the spot from the selection or the caret's line. A heading named Verse is
 * followed by a pass that renumbers the verse headings of the whole text. Line tests decide
 * whether an existing heading is replaced and whether a chord line must stay with its lyrics.
 */
#include "features/editor/domain/section_headings.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/editor/domain/editor_lines.hpp"
#include "features/songs/domain/parsers/section_headers.hpp"
#include "features/songs/domain/utils/chordpro/chordpro_visual_converter.hpp"

namespace bramet {

namespace {

constexpr auto kNoPosition = std::u16string::npos;

std::u16string headingFor(std::u16string_view name, bool visual) {
    std::u16string out = visual ? u"{" : u"{c: ";
    out += name;
    out += u'}';
    return out;
}

// A line feed at the offset itself ends the current line, so the search starts one before it;
// offset 0 returns first, as 0 - 1 would wrap.
std::size_t lineStartBefore(std::u16string_view text, std::size_t at) {
    if (at == 0) return 0;
    const std::size_t feed = text.rfind(u'\n', at - 1);
    return feed == kNoPosition ? 0 : feed + 1;
}

std::size_t lineEndFrom(std::u16string_view text, std::size_t at) {
    const std::size_t feed = text.find(u'\n', at);
    return feed == kNoPosition ? text.size() : feed;
}

// Rewrites every verse heading with its number in text order; the caret
// moves by the change in length of the headings that end at or before it.
TextEditValue renumberVerseHeadings(std::u16string text, int caret, bool visual) {
    static const text::Regex kChordPro(R"(\{c:[ \t]*Verse(?:[ \t]+\d+)?\})");
    static const text::Regex kVisual(R"(\{[ \t]*Verse(?:[ \t]+\d+)?\})");
    const text::Regex& pattern = visual ? kVisual : kChordPro;
    int number = 0;
    int shift = 0;
    std::u16string out;
    std::size_t copied = 0;
    for (const auto& match : pattern.all(text)) {
        ++number;
        const std::u16string rewritten = headingFor(u"Verse " + text::toUtf16(std::to_string(number)), visual);
        out.append(text, copied, match.start() - copied);
        out += rewritten;
        copied = match.end();
        // In "{c: Verse}\nla\n{c: Verse}" each heading grows from 10 to 12 units: a caret at 24,
        // the end, moves to 28, while one at 12 has only the first heading before it and moves to
        // 14.
        if (static_cast<int>(match.end()) <= caret) {
            shift += static_cast<int>(rewritten.size()) - static_cast<int>(match.end() - match.start());
        }
    }
    out.append(text, copied, kNoPosition);
    return TextEditValue::withCaret(std::move(out), caret + shift);
}

TextEditValue placeHeading(const TextEditValue& value, const std::u16string& heading, bool visual,
                           HeadingPlacement placement) {
    const std::u16string& text = value.text;
    const bool replaceHeading = placement == HeadingPlacement::replaceHeading;
    // Without a valid selection both ends go to the end of the text. Trailing line feeds are
    // dropped below, so a line selected together with its line feed still counts as one line.
    std::size_t s = value.isValidSelection() ? static_cast<std::size_t>(value.start()) : text.size();
    std::size_t e = value.isValidSelection() ? static_cast<std::size_t>(value.end()) : text.size();
    s = std::min(s, text.size());
    e = std::min(e, text.size());
    while (e > s && text[e - 1] == u'\n') --e;

    const std::u16string_view selected = std::u16string_view(text).substr(s, e - s);
    // A selection over several lines is kept: the heading goes above its first line, or takes the
    // place of that line if it is a replaceable heading. Either way it starts at ls, so one caret
    // formula fits both.
    if (selected.find(u'\n') != kNoPosition) {
        const std::size_t ls = lineStartBefore(text, s);
        const std::size_t le = lineEndFrom(text, s);
        std::u16string out = text;
        if (replaceHeading && isSectionHeadingLine(std::u16string_view(text).substr(ls, le - ls))) {
            out.replace(ls, le - ls, heading);
        } else {
            out.insert(ls, heading + u"\n");
        }
        return TextEditValue::withCaret(std::move(out), static_cast<int>(ls + heading.size()));
    }
    // A selection within one line is replaced, with line feeds added only where text adjoins it:
    // with "word" selected in "la word lu", a 9-unit heading starts at 4 and the caret lands at
    // 13.
    if (!selected.empty()) {
        std::u16string piece;
        if (s > 0 && text[s - 1] != u'\n') piece += u'\n';
        const std::size_t headingAt = s + piece.size();
        piece += heading;
        if (e < text.size() && text[e] != u'\n') piece += u'\n';
        std::u16string out = text;
        out.replace(s, e - s, piece);
        return TextEditValue::withCaret(std::move(out), static_cast<int>(headingAt + heading.size()));
    }
    if (text.empty()) {
        return TextEditValue::withCaret(heading + u"\n", static_cast<int>(heading.size() + 1));
    }
    const std::size_t c = value.baseOffset < 0 ? text.size() : std::min<std::size_t>(value.baseOffset, text.size());
    std::vector<std::u16string> lines = text::splitLines(std::u16string_view(text));
    std::size_t line = std::min<std::size_t>(std::count(text.begin(), text.begin() + c, u'\n'), lines.size() - 1);
    std::size_t headingLine = line;
    // A blank line takes the heading in both placements, an existing heading only under
    // replaceHeading; otherwise the new heading is added below.
    if (text::isBlank(std::u16string_view(lines[line])) || (replaceHeading && isSectionHeadingLine(lines[line]))) {
        lines[line] = heading;
    } else {
        std::size_t after = line;
        // In visual text a chord line belongs to the lyrics under it, so the heading goes below
        // both instead of splitting the pair.
        if (visual && isChordLine(lines[line]) && !isDirectiveLine(lines[line]) && line + 1 < lines.size() &&
            !isChordLine(lines[line + 1]) && !isDirectiveLine(lines[line + 1])) {
            after = line + 1;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after + 1), heading);
        headingLine = after + 1;
    }
    std::u16string out;
    std::size_t caret = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += u'\n';
        out += lines[i];
        if (i == headingLine) caret = out.size();
    }
    return TextEditValue::withCaret(std::move(out), static_cast<int>(caret));
}

}  // namespace

TextEditValue insertSectionHeading(const TextEditValue& value, std::u16string_view name, bool visual,
                                   HeadingPlacement placement) {
    TextEditValue placed = placeHeading(value, headingFor(name, visual), visual, placement);
    // Only the exact name Verse starts the renumbering, which also rewrites numbers already in the
    // text and moves the caret along.
    if (name != u"Verse") return placed;
    return renumberVerseHeadings(std::move(placed.text), placed.baseOffset, visual);
}

TextEditValue insertComment(const TextEditValue& value, bool visual) {
    if (value.isValidSelection() && !value.isCollapsed()) {
        const std::u16string_view selected =
            std::u16string_view(value.text).substr(static_cast<std::size_t>(value.start()),
                                                   static_cast<std::size_t>(value.end() - value.start()));
        const std::u16string_view trimmed = text::trim(selected);
        if (!trimmed.empty() && trimmed.find(u'\n') == std::u16string_view::npos) {
            return insertSectionHeading(value, trimmed, visual);
        }
    }
    const std::u16string empty = headingFor(u"", visual);
    // With keepHeading, an empty comment does not overwrite a heading on the caret's line.
    TextEditValue placed = placeHeading(value, empty, visual, HeadingPlacement::keepHeading);
    // Searches back because the caret is one unit further on when the text was empty: in "{c: }\n"
    // it is at 6, the search goes from 1 back to 0, and the caret becomes 4, just before the
    // closing brace.
    const int from = std::max(placed.baseOffset - static_cast<int>(empty.size()), 0);
    const std::size_t at = placed.text.rfind(empty, static_cast<std::size_t>(from));
    if (at == kNoPosition) return placed;
    return TextEditValue::withCaret(std::move(placed.text), static_cast<int>(at + empty.size() - 1));
}

bool isSectionHeadingLine(std::u16string_view line) {
    static const text::Regex kBraceGroup(R"(^\s*\{([^}]*)\}\s*$)");
    static const text::Regex kCommentName(R"(^(?:c|ci|comment|comment_italic)\s*:)", text::RegexOption::caseInsensitive);
    if (const auto group = kBraceGroup.search(line)) {
        const std::u16string_view inner = text::trim(*group->group(1));
        // A comment directive counts as a heading whatever it says, "{c: softly}" too; another
        // directive with a colon, such as "{key: G}", does not, and a group without a colon is
        // left to the header parser.
        if (kCommentName.test(inner)) return true;
        if (inner.find(u':') != std::u16string_view::npos) return false;
        return SectionHeaders::plainToComment(inner).has_value();
    }
    return SectionHeaders::plainToComment(line).has_value();
}

}  // namespace bramet
