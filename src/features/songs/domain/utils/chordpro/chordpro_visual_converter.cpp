/*
 * Converts song text both ways between chords on a line above the lyric and chords inside it. Each
 * direction splits the text into UTF-16 lines and walks them by index; a shared step first takes
 * empty, fingering and directive lines, and only what it refuses is treated as chords or lyric.
 * Toward ChordPro a chord line may consume the line below it; toward visual text one line may
 * become two. Inserted tags shift whatever follows them, so columns are always reckoned with the
 * tags' width in mind.
 */
#include "features/songs/domain/utils/chordpro/chordpro_visual_converter.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chords_over_lyrics.hpp"
#include "features/songs/domain/utils/chords/chord_regex.hpp"
#include "features/songs/domain/utils/chordpro/fingering_line.hpp"

namespace bramet {

namespace {

using text::Regex;

// Built on first use and then shared; the language makes that initialisation thread-safe. A group
// needs at least one character, so "[]" is ordinary text.
const Regex& bracketGroupPattern() {
    static const Regex k(R"(\[([^\]]+)\])");
    return k;
}

// A fret string written as an annotation beside the chords ("[*x02210]"):
// such a chord line is a chord diagram, not chords for the lyric below.
const Regex& fingeringAnnotationPattern() {
    // At least four fret characters must follow the star and its blanks: "*x02210" matches, "*x02"
    // does not and stays a plain annotation.
    static const Regex k(R"(^\*\s*[xXoO0-9][xXoO0-9 \-]{3,}$)");
    return k;
}

// Group 2 stops at the next "[", even one that opens no group. lineToVisual therefore uses only
// its start and measures the text up to the next match.
const Regex& chordSegmentPattern() {
    static const Regex k(R"(\[([^\]]+)\]([^\[]*))");
    return k;
}

const Regex& directiveSplitPattern() {
    static const Regex k(R"(^([ \t]*\{[^}]+\})(.*)$)");
    return k;
}

const Regex& commentPattern() {
    static const Regex k(R"(^\{c:\s*(.+)\}$)", text::RegexOption::caseInsensitive);
    return k;
}

// Directives that stand for themselves; any other bare "{name}" in the
// visual text is a comment.
bool isKnownDirective(std::u16string_view lowerName) {
    // Compared with a lower-cased name, so entries must be lower case. The array size must equal
    // the number of entries, as a spare slot would be an empty name and match one.
    static constexpr std::array<std::u16string_view, 30> kKnown{
        u"soc", u"eoc", u"sov", u"eov", u"sob", u"eob", u"sot", u"eot", u"sog", u"eog",
        u"grid", u"end_grid", u"tab", u"end_tab", u"start_of_chorus", u"end_of_chorus",
        u"start_of_verse", u"end_of_verse", u"start_of_bridge", u"end_of_bridge",
        u"start_of_tab", u"end_of_tab", u"start_of_grid", u"end_of_grid",
        u"new_page", u"np", u"new_physical_page", u"npp", u"column_break", u"cb",
    };
    return std::find(kKnown.begin(), kKnown.end(), lowerName) != kKnown.end();
}

// Writes the chord as a tag and the frets as a starred annotation after it: chord Am, one blank of
// spacing and frets x02210 give "[Am] [* x02210]". A dash, where present, becomes an annotation of
// its own between them.
std::optional<std::u16string> fingeringLine(std::u16string_view line) {
    const auto parts = parseFingeringLine(line);
    if (!parts) return std::nullopt;
    std::u16string out(parts->indent);
    out += u'[';
    out += parts->chord;
    out += u']';
    out += parts->spacing;
    if (parts->dash) {
        out += u"[* ";
        out += text::trim(*parts->dash);
        out += u"] ";
    }
    out += u"[* ";
    out += parts->frets;
    out += u']';
    return out;
}

struct DirectiveSplit {
    std::u16string directive;
    std::u16string rest;
};

// None when the line has no closing "}" (it is then written unchanged).
std::optional<DirectiveSplit> splitDirective(std::u16string_view line) {
    const auto m = directiveSplitPattern().search(line);
    // "{}" ends here too, as the pattern wants a character between the braces.
    if (!m) return std::nullopt;
    return DirectiveSplit{std::u16string(text::trim(*m->group(1))), std::u16string(text::trim(*m->group(2)))};
}

// One tag of a chord line. The column is where its "[" stands, in UTF-16 units; the name holds
// neither brackets nor the star.
struct VisualEntry {
    std::size_t column;
    bool isAnnotation;
    std::u16string name;
};

std::vector<VisualEntry> entriesOf(std::u16string_view chordLine) {
    std::vector<VisualEntry> out;
    for (const auto& m : bracketGroupPattern().all(chordLine)) {
        const std::u16string_view content = *m.group(1);
        if (content.starts_with(u'*')) {
            out.push_back({m.start(), true, std::u16string(text::trim(content.substr(1)))});
        } else {
            out.push_back({m.start(), false, std::u16string(content)});
        }
    }
    return out;
}

void appendVisualTag(std::u16string& out, const VisualEntry& entry) {
    out += entry.isAnnotation ? u"[* " : u"[";
    out += entry.name;
    out += u']';
}

// Puts each tag into the lyric at its own column, moved right by the tags already inserted. "[C]
// [G]" over "Hello world" has G at column 6; after the three characters of "[C]" it goes in at 9,
// giving "[C]Hello [G]world". With a blank lyric the tags are written alone with their gaps kept.
std::u16string insertChordsIntoText(std::vector<VisualEntry> entries, std::u16string_view lyric) {
    // The running offset is only right when columns rise. The stable sort keeps the given order
    // for equal columns.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const VisualEntry& a, const VisualEntry& b) { return a.column < b.column; });
    std::u16string out;
    if (!text::isBlank(lyric)) {
        out.assign(lyric);
        std::size_t offset = 0;  // length of the tags inserted so far
        for (const auto& entry : entries) {
            const std::size_t at = entry.column + offset;
            // A chord past the end of the lyric needs blanks first, since inserting beyond the end
            // throws: column 10 over "Hi" adds eight.
            if (at > out.size()) out.append(at - out.size(), u' ');
            std::u16string tag;
            appendVisualTag(tag, entry);
            out.insert(at, tag);
            offset += tag.size();
        }
        return out;
    }
    std::size_t sourceColumn = 0;
    for (const auto& entry : entries) {
        if (entry.column > sourceColumn) {
            out.append(entry.column - sourceColumn, u' ');
        } else if (!out.empty()) {
            // Tags that touch in the source get one blank between them: "[C][G]" becomes "[C]
            // [G]".
            out += u' ';
        }
        appendVisualTag(out, entry);
        // End of this tag, counting the "[* " and "]" of an annotation as 4 and bare brackets as
        // 2. "[*x02210]" at column 0 thus ends at 10 as it is written out, not at 9 as it was
        // read.
        sourceColumn = entry.column + entry.name.size() + (entry.isAnnotation ? 4 : 2);
    }
    return out;
}

bool hasFingeringAnnotation(std::u16string_view chordLine) {
    for (const auto& m : bracketGroupPattern().all(chordLine)) {
        if (fingeringAnnotationPattern().test(*m.group(1))) return true;
    }
    return false;
}

std::string joinConvertedLines(const std::vector<std::u16string>& lines) {
    std::u16string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) out += u'\n';
        out += lines[i];
    }
    return text::toUtf8(out);
}

// Expects the trimmed form splitDirective returns, because it cuts one brace off each end. A
// directive with a colon or a known name keeps its spelling; any other becomes a comment, as
// "{Chorus}" turns into "{c: Chorus}".
std::u16string directiveToChordPro(const std::u16string& directive) {
    if (directive.find(u':') != std::u16string::npos) return directive;
    const std::u16string_view name = text::trim(std::u16string_view(directive).substr(1, directive.size() - 2));
    if (isKnownDirective(text::toLower(name))) return directive;
    return u"{c: " + std::u16string(name) + u"}";
}

// Only the short "c:" form is unwrapped, in either case; other directives pass through as they
// are.
std::u16string directiveToVisual(const std::u16string& directive) {
    const auto m = commentPattern().search(directive);
    if (!m) return directive;
    return u"{" + std::u16string(*m->group(1)) + u"}";
}

// A piece of the line: one tag, either chord or annotation, with the text that follows it. Text
// before the first tag has neither set.
struct Segment {
    std::optional<std::u16string> annotation;
    std::optional<std::u16string> chord;
    std::u16string text;
};

// The chord line and lyric line of one inline ChordPro line; none when the
// line holds no complete bracket group.
std::optional<std::vector<std::u16string>> lineToVisual(std::u16string_view line) {
    const auto matches = chordSegmentPattern().all(line);
    if (matches.empty()) return std::nullopt;
    std::vector<Segment> segments;
    if (matches.front().start() != 0) {
        segments.push_back({std::nullopt, std::nullopt, std::u16string(line.substr(0, matches.front().start()))});
    }
    for (std::size_t k = 0; k < matches.size(); ++k) {
        const auto& m = matches[k];
        const std::u16string_view content = *m.group(1);
        Segment segment;
        if (content.starts_with(u'*')) {
            segment.annotation = std::u16string(text::trim(content.substr(1)));
        } else {
            segment.chord = std::u16string(content);
        }
        // A "[" that opens no complete group ("[C]Hello [world", "a [] b")
        // is lyric text: it stays with the text before it, so no word is lost.
        const std::size_t textEnd = k + 1 < matches.size() ? matches[k + 1].start() : line.size();
        segment.text = std::u16string(line.substr(m.groupStart(2), textEnd - m.groupStart(2)));
        segments.push_back(std::move(segment));
    }

    // A line without lyric, such as "[C] [G]", must yield a chord line only, with no empty line
    // below it.
    bool allBlank = true;
    for (const auto& s : segments) {
        if (!text::isBlank(std::u16string_view(s.text))) {
            allBlank = false;
            break;
        }
    }
    std::u16string chordLine;
    std::u16string lyric;
    std::size_t chordProColumn = 0;  // tags and texts so far, as written here
    for (const auto& s : segments) {
        if (s.chord || s.annotation) {
            std::u16string tag = s.chord ? u"[" + *s.chord + u"]" : u"[* " + *s.annotation + u"]";
            // With lyric, the tag belongs above the next lyric character; without, it keeps its
            // place in the line. For "[C]Hello [G]world" the lyric is 6 long when G comes, so
            // three blanks follow "[C]" and G lands above the "w".
            const std::size_t target = allBlank ? chordProColumn : lyric.size();
            if (chordLine.size() < target) {
                chordLine.append(target - chordLine.size(), u' ');
            } else if (!chordLine.empty()) {
                // Earlier tags already fill this column, so one blank keeps the two apart.
                chordLine += u' ';
            }
            chordLine += tag;
            chordProColumn += tag.size();
        }
        lyric += s.text;
        chordProColumn += s.text.size();
    }
    std::vector<std::u16string> out{std::move(chordLine)};
    if (!allBlank) out.emplace_back(text::trimRight(std::u16string_view(lyric)));
    return out;
}

}  // namespace

const Regex& indentedDirectivePattern() {
    static const Regex k(R"(^[ \t]*\{)");
    return k;
}

const Regex& visualChordPattern() {
    return ChordRegex::visualPattern();
}

// Removes the bracket groups and checks that only blanks remain: "[C]  [G]" passes, "[C] la" does
// not. A blank line is refused first, since it would leave nothing either.
bool isChordLine(std::u16string_view line) {
    if (text::isBlank(line)) return false;
    const std::u16string rest = bracketGroupPattern().replaceAll(line, std::u16string_view(u""));
    return text::isBlank(std::u16string_view(rest));
}

bool isChordLine(std::string_view line) {
    // The decoded text is a temporary that lives until the call returns, so the view into it stays
    // valid.
    return isChordLine(std::u16string_view(text::toUtf16(line)));
}

namespace {

// The lines both directions treat alike: blank lines, fingering lines and
// directives, each written in the target form by `directiveForm`; what
// follows a directive on its line is judged as a line of its own. True when
// the line at `i` was taken (and `i` moved on where due).
bool takeSharedLine(std::vector<std::u16string>& lines, std::size_t& i, std::vector<std::u16string>& out,
                    std::u16string (*directiveForm)(const std::u16string&)) {
    const std::u16string& line = lines[i];
    // Only a line of length zero is taken here; one made of blanks goes on to the tests below.
    if (line.empty()) {
        out.emplace_back();
        ++i;
        return true;
    }
    if (auto fingering = fingeringLine(line)) {
        out.push_back(std::move(*fingering));
        ++i;
        return true;
    }
    // False leaves the index, the lines and the output untouched, so the caller can handle the
    // line itself.
    if (!indentedDirectivePattern().test(std::u16string_view(line))) return false;
    auto split = splitDirective(line);
    if (!split) {
        out.push_back(line);
        ++i;
        return true;
    }
    out.push_back(directiveForm(split->directive));
    if (!split->rest.empty()) {
        // The index stays, so the next round judges the rest as a new line: "{soc}[C]La" gives
        // "{soc}" and then "[C]La". The split owns copies, which makes overwriting its source line
        // possible. The rest is shorter each time, so the loop ends.
        lines[i] = std::move(split->rest);
    } else {
        ++i;
    }
    return true;
}

}  // namespace

std::string visualToChordPro(std::string_view visual) {
    std::vector<std::u16string> lines = text::splitLines(std::u16string_view(text::toUtf16(visual)));
    std::vector<std::u16string> out;
    out.reserve(lines.size());
    std::size_t i = 0;
    while (i < lines.size()) {
        if (takeSharedLine(lines, i, out, directiveToChordPro)) continue;
        const std::u16string line = lines[i];
        if (isChordLine(std::u16string_view(line))) {
            const bool hasNext = i + 1 < lines.size();
            // The next line must be able to serve as lyric. Of two chord lines in a row the first
            // therefore stands alone and the second takes the lyric, and tab staffs and directives
            // are never cut up by inserted chords.
            const bool merges = hasNext && !hasFingeringAnnotation(line) &&
                                !indentedDirectivePattern().test(std::u16string_view(lines[i + 1])) && !lines[i + 1].empty() &&
                                !isChordLine(std::u16string_view(lines[i + 1])) && !ChordsOverLyrics::isTabStaffLine(lines[i + 1]);
            if (merges) {
                // Both lines go into one, so the index must skip the lyric or it would appear
                // twice.
                out.push_back(insertChordsIntoText(entriesOf(line), lines[i + 1]));
                i += 2;
            } else {
                out.push_back(insertChordsIntoText(entriesOf(line), u""));
                ++i;
            }
            continue;
        }
        out.push_back(line);
        ++i;
    }
    return joinConvertedLines(out);
}

std::string chordProToVisual(std::string_view chordPro) {
    std::vector<std::u16string> lines = text::splitLines(std::u16string_view(text::toUtf16(chordPro)));
    std::vector<std::u16string> out;
    // Room for two lines each, as one line can give a chord line and a lyric line.
    out.reserve(lines.size() * 2);
    std::size_t i = 0;
    while (i < lines.size()) {
        if (takeSharedLine(lines, i, out, directiveToVisual)) continue;
        const std::u16string line = lines[i];
        // Moved on before the branches, so that each way out of this round makes progress.
        ++i;
        if (line.find(u'[') == std::u16string::npos) {
            out.push_back(line);
            continue;
        }
        auto visual = lineToVisual(line);
        if (!visual) {
            out.push_back(line);
            continue;
        }
        for (auto& l : *visual) out.push_back(std::move(l));
    }
    return joinConvertedLines(out);
}

}  // namespace bramet
