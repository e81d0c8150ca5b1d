/*
 * Finds the bracket group around the caret, rebuilds the text with that group changed and works
 * out where the caret lands. chordGroupAt is the gate for replace, remove and move, while insert
 * needs no group. In chordPro mode the edits treat the text as one string; otherwise insert,
 * remove and move split it into lines, edit one of them and join them again, using blanks to keep
 * chords in their columns.
 */
#include "features/editor/domain/chord_toolbar_ops.hpp"

#include <algorithm>
#include <string>

#include "core/text/text.hpp"
#include "features/editor/domain/editor_lines.hpp"
#include "features/songs/domain/utils/chordpro/chordpro_visual_converter.hpp"
#include "features/songs/domain/utils/chords/chord_utils.hpp"

namespace bramet {

namespace {

constexpr auto npos = std::u16string_view::npos;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Units of the character ending at `end` (exclusive): a surrogate pair moves whole.
std::size_t charLengthBefore(std::u16string_view text, std::size_t end) {
    if (end >= 2 && isLowSurrogate(text[end - 1]) && isHighSurrogate(text[end - 2])) return 2;
    return 1;
}
std::size_t charLengthAt(std::u16string_view text, std::size_t at) {
    if (at + 1 < text.size() && isHighSurrogate(text[at]) && isLowSurrogate(text[at + 1])) return 2;
    return 1;
}

// A negative offset, meaning no caret, counts as the end of the text, and so does one past the
// end.
int caretOf(const TextEditValue& value) {
    return value.baseOffset < 0 ? value.length() : std::min(value.baseOffset, value.length());
}

bool isPlainChordLine(std::u16string_view line) { return isChordLine(line) && !isDirectiveLine(line); }

// The caret's line in a text split at line feeds.
struct CaretLine {
    std::vector<std::u16string> lines;
    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t lineStart = 0;  // offset of the line in the text
};

CaretLine caretLine(std::u16string_view text, int caret) {
    CaretLine at;
    at.lines = text::splitLines(text);
    const auto c = static_cast<std::size_t>(std::clamp(caret, 0, static_cast<int>(text.size())));
    for (std::size_t i = 0; i < c; ++i) {
        if (text[i] == u'\n') {
            ++at.line;
            at.column = 0;
        } else {
            ++at.column;
        }
    }
    at.line = std::min(at.line, at.lines.size() - 1);
    // The added 1 stands for the line feed that splitting removed.
    for (std::size_t i = 0; i < at.line; ++i) at.lineStart += at.lines[i].size() + 1;
    return at;
}

std::u16string joinLines(const std::vector<std::u16string>& lines) {
    std::u16string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += u'\n';
        out += lines[i];
    }
    return out;
}

// The group around `column` within one line, found as on the whole text.
std::optional<std::pair<std::size_t, std::size_t>> groupInLine(std::u16string_view line, std::size_t column) {
    // Starts one unit left of the caret, so a bracket just right of it is not taken. Whether the
    // caret lies before the closing bracket is not tested here; callers run chordGroupAt first. A
    // group that spans two lines finds no partner bracket and gives nothing.
    const std::size_t from = column > 0 ? column - 1 : 0;
    const std::size_t open = line.rfind(u'[', from);
    if (open == npos) return std::nullopt;
    const std::size_t close = line.find(u']', open + 1);
    if (close == npos) return std::nullopt;
    return std::make_pair(open, close);
}

// Swaps the group with its neighbour, either one character or a whole adjoining group, and shifts
// the caret by the width crossed, so it keeps its place in the chord. A line feed counts as a
// character, so a chord can pass to another line. Moving left, "ab[C]c" becomes "a[C]bc" and the
// caret drops by 1.
TextEditValue moveChordPro(const TextEditValue& value, const ChordGroup& g, int direction) {
    const std::u16string_view text = value.text;
    const auto o = static_cast<std::size_t>(g.open);
    const auto e = static_cast<std::size_t>(g.close);
    const std::u16string_view group = text.substr(o, e + 1 - o);
    const int caret = caretOf(value);
    std::u16string out;
    if (direction < 0) {
        if (o == 0) return value;
        std::size_t from = o - charLengthBefore(text, o);
        if (text[o - 1] == u']') {
            // The search starts before the neighbour's "]", and the test on o keeps o - 2 from
            // wrapping. In "[G][C]" the second group has o = 3 and finds 0, giving "[C][G]" with
            // the caret 3 lower. Without a matching "[" the "]" is crossed as a plain character.
            const std::size_t open = o >= 2 ? text.rfind(u'[', o - 2) : npos;
            if (open != npos) from = open;
        }
        out.append(text.substr(0, from));
        out.append(group);
        out.append(text.substr(from, o - from));
        out.append(text.substr(e + 1));
        return TextEditValue::withCaret(std::move(out), caret - static_cast<int>(o - from));
    }
    if (e + 1 >= text.size()) return value;
    // Mirror of the left move: `to` is the end of what is crossed, one character or a complete
    // group.
    std::size_t to = e + 1 + charLengthAt(text, e + 1);
    if (text[e + 1] == u'[') {
        const std::size_t close = text.find(u']', e + 2);
        if (close != npos) to = close + 1;
    }
    out.append(text.substr(0, o));
    out.append(text.substr(e + 1, to - e - 1));
    out.append(group);
    out.append(text.substr(to));
    return TextEditValue::withCaret(std::move(out), caret + static_cast<int>(to - e - 1));
}

// Moves the chord within its own line. To the left it passes a blank or another group, and a lyric
// character or the line start blocks it. To the right it can go on, because the line may grow. A
// blocked move returns the value unchanged.
TextEditValue moveVisual(const TextEditValue& value, int direction) {
    const int caret = caretOf(value);
    CaretLine at = caretLine(value.text, caret);
    std::u16string& line = at.lines[at.line];
    const auto found = groupInLine(line, at.column);
    if (!found) return value;
    const auto [o, e] = *found;
    const std::u16string group = line.substr(o, e + 1 - o);
    int nextCaret = caret;
    if (direction < 0) {
        if (o == 0) return value;
        if (line[o - 1] == u']') {
            const std::size_t open = o >= 2 ? line.rfind(u'[', o - 2) : npos;
            if (open == npos) return value;
            const std::u16string neighbour = line.substr(open, o - open);
            line = line.substr(0, open) + group + neighbour + line.substr(e + 1);
            nextCaret = caret - static_cast<int>(o - open);
        } else if (line[o - 1] == u' ') {
            // The blank before the group goes behind it, so the line keeps its length and later
            // chords their columns.
            line = line.substr(0, o - 1) + group + u' ' + line.substr(e + 1);
            nextCaret = caret - 1;
        } else {
            return value;
        }
    } else {
        // Right for both blank cases below; crossing a group replaces it with that group's width.
        nextCaret = caret + 1;
        if (e + 1 < line.size() && line[e + 1] == u'[') {
            const std::size_t close = line.find(u']', e + 2);
            if (close == npos) return value;
            // The length close - e includes both brackets: in "[C][Am]" e is 2 and close is 6, so
            // `next` is the 4 units of "[Am]".
            const std::u16string next = line.substr(e + 1, close - e);
            line = line.substr(0, o) + next + group + line.substr(close + 1);
            nextCaret = caret + static_cast<int>(next.size());
        } else if (e + 1 < line.size() && line[e + 1] == u' ') {
            line = line.substr(0, o) + u' ' + group + line.substr(e + 2);
        } else {
            // At the line's end or before a lyric character the line grows by one blank.
            line.insert(o, 1, u' ');
        }
    }
    return TextEditValue::withCaret(joinLines(at.lines), nextCaret);
}

}  // namespace

std::optional<ChordGroup> chordGroupAt(std::u16string_view text, int c) {
    if (c < 0 || c > static_cast<int>(text.size())) return std::nullopt;
    if (text.empty()) return std::nullopt;
    // Looks left from the unit before the caret. In "[C][G]" the caret 3 still belongs to the
    // first group, and 4 belongs to the second.
    const auto from = static_cast<std::size_t>(std::max(c - 1, 0));
    const std::size_t open = text.rfind(u'[', from);
    if (open == npos) return std::nullopt;
    const std::size_t close = text.find(u']', open);
    if (close == npos) return std::nullopt;
    // Rejects a caret outside the group: in "[C] x" the caret 5 finds the group at 0 to 2 but lies
    // past 3. It also rejects caret 0, where the search can meet a "[" that the caret has not
    // passed.
    if (!(static_cast<int>(open) < c && c <= static_cast<int>(close) + 1)) return std::nullopt;
    return ChordGroup{static_cast<int>(open), static_cast<int>(close)};
}

std::optional<MusicalChord> chordUnderCursor(const TextEditValue& value) {
    const auto group = chordGroupAt(value.text, value.baseOffset);
    if (!group) return std::nullopt;
    const std::u16string_view content =
        std::u16string_view(value.text).substr(static_cast<std::size_t>(group->open + 1),
                                               static_cast<std::size_t>(group->close - group->open - 1));
    return ChordUtils::parseChord(text::toUtf8(content));
}

// Unlike the other edits this one works without a caret, appending at the end of the text in
// chordPro mode. There the caret ends up behind the new chord.
TextEditValue insertChordAtCursor(const TextEditValue& value, std::u16string_view bracketed, EditMode mode) {
    const int caret = caretOf(value);
    if (mode == EditMode::chordPro) {
        std::u16string out = value.text;
        out.insert(static_cast<std::size_t>(caret), bracketed);
        return TextEditValue::withCaret(std::move(out), caret + static_cast<int>(bracketed.size()));
    }
    CaretLine at = caretLine(value.text, caret);
    std::size_t target = at.line;
    // A caret on a line below a chord line puts the chord into that chord line, over the caret's
    // column. In other cases the caret's own line takes it.
    if (!isPlainChordLine(at.lines[at.line]) && at.line > 0 && isPlainChordLine(at.lines[at.line - 1])) {
        target = at.line - 1;
    }
    std::u16string& line = at.lines[target];
    // A chord line shorter than the column is not padded: with "[C]" above and the caret at column
    // 8, the chord is appended at column 3.
    line.insert(std::min(at.column, line.size()), bracketed);
    // The caret stays on its character: a chord put into the line above
    // pushes it along, one put in at the caret leaves it before the chord.
    const int shift = target < at.line ? static_cast<int>(bracketed.size()) : 0;
    return TextEditValue::withCaret(joinLines(at.lines), caret + shift);
}

TextEditValue replaceChordUnderCursor(const TextEditValue& value, std::u16string_view bracketed) {
    const auto group = chordGroupAt(value.text, value.baseOffset);
    if (!group) return value;
    std::u16string out = value.text;
    out.replace(static_cast<std::size_t>(group->open), static_cast<std::size_t>(group->close - group->open + 1),
                bracketed);
    return TextEditValue::withCaret(std::move(out), group->open + static_cast<int>(bracketed.size()));
}

TextEditValue removeChordUnderCursor(const TextEditValue& value, EditMode mode) {
    const auto group = chordGroupAt(value.text, value.baseOffset);
    if (!group) return value;
    if (mode == EditMode::chordPro) {
        std::u16string out = value.text;
        out.erase(static_cast<std::size_t>(group->open), static_cast<std::size_t>(group->close - group->open + 1));
        return TextEditValue::withCaret(std::move(out), group->open);
    }
    // baseOffset needs no clamping here, as chordGroupAt has already refused offsets outside the
    // text.
    CaretLine at = caretLine(value.text, value.baseOffset);
    std::u16string& line = at.lines[at.line];
    const auto found = groupInLine(line, at.column);
    if (!found) return value;
    // Blanks of the same width take the chord's place, 4 for "[Am]", so the chords to its right
    // stay over their syllables.
    line.replace(found->first, found->second + 1 - found->first, found->second + 1 - found->first, u' ');
    return TextEditValue::withCaret(joinLines(at.lines), static_cast<int>(at.lineStart + found->first));
}

// moveVisual gets no group because it looks it up again by column within the line. A direction of
// 0 or more moves right.
TextEditValue moveChordUnderCursor(const TextEditValue& value, int direction, EditMode mode) {
    const auto group = chordGroupAt(value.text, value.baseOffset);
    if (!group) return value;
    return mode == EditMode::chordPro ? moveChordPro(value, *group, direction) : moveVisual(value, direction);
}

}  // namespace bramet
