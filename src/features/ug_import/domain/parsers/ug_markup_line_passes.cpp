/*
 * Rewrites tab markup line by line: fingerings become chord directives, staves are ordered and
 * wrapped as tab blocks, and bars, repeats and playing notes become "[* …]" annotations. Each pass
 * takes the whole text, splits it into Lines and returns it joined, so passes share nothing but
 * constant patterns and can be chained. A line that does not clearly fit a pass keeps its words.
 * Order matters where one pass changes what another looks for: parsePipes puts bars inside
 * brackets, while splitBarSections cuts chord lines at their first bare bar.
 */
#include "features/ug_import/domain/parsers/ug_markup_line_passes.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/section_headers.hpp"
#include "features/songs/domain/utils/chords/chord_definitions.hpp"
#include "features/songs/domain/utils/chords/chord_regex.hpp"
#include "features/songs/domain/utils/chordpro/fingering_line.hpp"
#include "features/ug_import/domain/parsers/ug_markup_lines.hpp"

namespace bramet {

using text::Regex;
using text::RegexOption;
using ug_markup::Lines;

namespace {

std::u16string annotation(std::u16string_view content) {
    std::u16string out = u"[* ";
    out += content;
    out += u"]";
    return out;
}

std::u16string u16(std::string_view utf8) { return text::toUtf16(utf8); }
std::string u8(std::u16string_view utf16) { return text::toUtf8(utf16); }

// None when the frets cannot be read as a chord definition; callers then leave the line as it was.
std::optional<std::u16string> defineOf(std::u16string_view name, std::u16string_view frets) {
    const auto definition = ChordDefinition::fromFretString(u8(name), u8(frets));
    if (!definition) return std::nullopt;
    return u16(definition->toDirective());
}

// Matches a run of "(…)" groups at the end of a line together with the blanks before it, so the
// match starts where the lyric ends: at 5 in "Hello (x2) (slow)".
const Regex& trailingNotes() {
    static const Regex k(R"((?:\s*\([^()]*\))+\s*$)");
    return k;
}

// A beat count such as "1 & 2 & 3 &". The two lookaheads ask for a digit and for "&" or "+", so a
// bare row of numbers is not one.
const Regex& countLine() {
    static const Regex k(R"(^(?=.*\d)(?=.*[&+])[\s\d&+.]+$)");
    return k;
}

const Regex& noteGroup() {
    static const Regex k(R"(\(([^()]*)\))");
    return k;
}

// The trimmed contents of every "(…)" of a text, empty ones skipped.
std::vector<std::u16string> notesOf(std::u16string_view notes) {
    std::vector<std::u16string> out;
    for (const auto& m : noteGroup().all(notes)) {
        const auto content = text::trim(*m.group(1));
        if (!content.empty()) out.emplace_back(content);
    }
    return out;
}

// "| [G] |" with "(x2) (slow)" gives "| [G] | [* x2] [* slow]". Words outside the parentheses
// would be lost, so callers pass only groups and blanks.
std::u16string withNotes(std::u16string_view bars, std::u16string_view notes) {
    std::u16string out(text::trimRight(bars));
    for (const auto& note : notesOf(notes)) {
        out += u' ';
        out += annotation(note);
    }
    return out;
}

bool containsAny(std::u16string_view text, std::u16string_view chars) {
    return text.find_first_of(chars) != std::u16string_view::npos;
}

}  // namespace

// Spans are half-open, so `copied` is both the end of the last group and the start of the next
// piece to keep.
std::u16string UgMarkupLinePasses::withoutBracketGroups(std::u16string_view line) {
    std::u16string out;
    std::size_t copied = 0;
    for (const auto& span : ug_markup::bracketSpans(line)) {
        out.append(line.substr(copied, span.first - copied));
        copied = span.second;
    }
    out.append(line.substr(copied));
    return out;
}

// Looks only at what is outside the brackets: "[Verse]" passes as well as "[Am]". Passes that need
// a real chord also test the name with isChordName.
bool UgMarkupLinePasses::isChordOnlyLine(std::u16string_view line) {
    return !text::isBlank(line) && text::isBlank(withoutBracketGroups(line));
}

// The bars are optional, and a blank line passes too because nothing is left to fail the test.
// Callers check for a bar or for blankness themselves where it matters.
bool UgMarkupLinePasses::isChordLineWithPipes(std::u16string_view line) {
    const std::u16string rest = withoutBracketGroups(line);
    return std::all_of(rest.begin(), rest.end(), [](char16_t c) { return c == u'|' || text::isEcmaScriptSpace(c); });
}

// For chords written without brackets: the line counts when removing all that the chord pattern
// matches leaves only blanks.
bool UgMarkupLinePasses::isPlainChordLine(std::u16string_view line) {
    if (text::isBlank(text::trim(line))) return false;
    return text::isBlank(ChordRegex::visualPattern().replaceAll(line, std::u16string_view()));
}

bool UgMarkupLinePasses::hasStaffStart(std::u16string_view line) {
    static const Regex k(R"(^\s*[a-gA-G][#b]?\|)");
    return k.test(line);
}

bool UgMarkupLinePasses::isDirectiveLine(std::u16string_view line) {
    const auto left = text::trimLeft(line);
    return !left.empty() && left.front() == u'{';
}

bool UgMarkupLinePasses::isChordName(std::u16string_view text) { return SectionHeaders::isChordName(text); }

// Tells frets from an ordinary number. "x32010" passes by its x, "3-2-0-0-0-3" by its dashes and
// "320003" by its six characters, while "2024" fails. Pass the text trimmed, since the length is
// taken as given.
bool UgMarkupLinePasses::looksLikeFrets(std::u16string_view frets) {
    if (containsAny(frets, u"xXoO")) return true;
    if (containsAny(text::trim(frets), u" -")) return true;
    return frets.size() == 6;
}

// Takes the last string out of its parentheses with the separator the others use: "x3201(0)" gives
// "x32010", "x 3 2 0 1(0)" gives "x 3 2 0 1 0" and "8-10-10-9-8(8)" gives "8-10-10-9-8-8".
std::u16string UgMarkupLinePasses::withLastStringInParentheses(std::u16string_view frets) {
    static const Regex k(R"(\(([0-9]{1,2})\)$)");
    const auto m = k.search(frets);
    if (!m) return std::u16string(frets);
    const std::u16string_view before = frets.substr(0, m->start());
    std::u16string out(before);
    if (before.find(u' ') != std::u16string_view::npos) out += u' ';
    else if (before.find(u'-') != std::u16string_view::npos) out += u'-';
    out += *m->group(1);
    return out;
}

// Tells a playing note from sung words in parentheses. A colon or one of the listed words is
// enough; otherwise some piece must be a chord name.
bool UgMarkupLinePasses::isInstruction(std::u16string_view note) {
    static const Regex kWord(
        R"(\b(?:organ|guitar|piano|keys|bass|drums|plays?|solo|riff|repeat|tempo|ritard\w*|fade\w*|slow\w*|instrumental|capo)\b)",
        RegexOption::caseInsensitive);
    static const Regex kSeparators(R"([\s,;/]+)");
    static const Regex kTrailingMarks(R"([.)]+$)");
    if (note.find(u':') != std::u16string_view::npos) return true;
    if (kWord.test(note)) return true;
    for (const auto& piece : kSeparators.split(note)) {
        // Only pieces with a digit are tried as chords, so "G7" counts but the word "A" in a sung
        // line does not.
        if (!std::any_of(piece.begin(), piece.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) continue;
        if (isChordName(kTrailingMarks.replaceAll(piece, std::u16string_view()))) return true;
    }
    return false;
}

// Splits "e|--3--| x2" into the staff "e|--3--|" and the tail "x2". None when the line only starts
// like a staff.
std::optional<UgStaffLine> UgMarkupLinePasses::staffLine(std::u16string_view line) {
    static const Regex kTail(R"(^(.*\|)[ \t]+([^|]*\S)$)");
    static const Regex kTailWord(R"([A-Za-z(])");
    static const Regex kDash(R"([–—])");
    static const Regex kWords(R"([A-Za-z]{3,})");
    if (!hasStaffStart(line)) return std::nullopt;
    const std::u16string_view trimmed = text::trimRight(line);
    UgStaffLine record;
    const auto m = kTail.search(trimmed);
    // A tail needs a letter or an opening parenthesis; anything else after the last bar stays part
    // of the staff.
    if (m && kTailWord.test(*m->group(2))) {
        record.staff = std::u16string(*m->group(1));
        record.tail = std::u16string(text::trim(*m->group(2)));
    } else {
        record.staff = std::u16string(trimmed);
    }
    // Must come before the search for "-" below, or a staff drawn with long dashes would be
    // refused. It also comes before `after`, which is a view into this string.
    record.staff = kDash.replaceAll(record.staff, std::u16string_view(u"-"));
    const std::size_t bar = record.staff.find(u'|');
    const std::u16string_view after = std::u16string_view(record.staff).substr(bar + 1);
    if (after.find(u'-') == std::u16string_view::npos) return std::nullopt;
    // Refuses prose that begins like a staff: words of three or more letters may fill at most a
    // quarter of the text. "A|- hello world" has 10 such letters in 13 characters, and 40 > 13.
    // Single letters between frets, as in "3h5p3", are not counted.
    std::size_t letters = 0;
    for (const auto& word : kWords.all(after)) letters += word.end() - word.start();
    if (letters * 4 > after.size()) return std::nullopt;
    return record;
}

// Turns a line that lists fingerings into one directive line for each: "Chords: G 320003 C x32010"
// becomes two. It is all or nothing: one entry that fails, or any words left over, keeps the whole
// line.
std::u16string UgMarkupLinePasses::normalizeFingeringLines(std::u16string_view text) {
    static const Regex kPrefix(R"(^\s*(?:chords?\s*:)?\s*)", RegexOption::caseInsensitive);
    // Groups: the chord, in brackets or as a bare name; a separator; the frets, written together
    // or apart, with an optional last string in parentheses; and a note in parentheses, which is
    // matched so that it does not count as leftover text.
    static const Regex kEntry(
        R"((\[[^\]]+\]\*?|[A-G][^\s:=\[\]]*(?::|(?=[ \t])))[ \t]*([-:=]?)[ \t]*((?:[xXoO0-9]{4,6}|(?:[xXoO0-9]{1,2}[ \-]){3,5}[xXoO0-9]{1,2})(?:\([0-9]{1,2}\))?)(?:[ \t]*(\([^)]*\)))?)");
    Lines lines(text);
    std::vector<std::u16string> out;
    out.reserve(lines.size());
    for (auto& raw : lines) {
        const std::u16string line = ug_markup::withoutCarriageReturns(raw);
        // Moves the line away, so each use must be followed by `continue`.
        auto keep = [&] { out.push_back(std::move(raw)); };
        // A line that already reads as a single fingering is left for parseFingerings.
        if (parseFingeringLine(std::u16string_view(line))) { keep(); continue; }
        const auto prefix = kPrefix.matchAt(line);
        std::size_t pos = prefix ? prefix->end() : 0;
        if (text::isBlank(std::u16string_view(line).substr(pos))) { keep(); continue; }
        std::vector<std::u16string> directives;
        bool failed = false;
        while (const auto m = kEntry.search(line, pos)) {
            // The search may skip ahead to a later entry; words in the gap mean this is not a
            // plain list.
            if (!text::isBlank(std::u16string_view(line).substr(pos, m->start() - pos))) { failed = true; break; }
            const std::u16string_view chord = *m->group(1);
            std::u16string name;
            if (chord.front() == u'[') {
                // "[Am]" gives "Am" and "[Am]*" gives "Am*": the star is kept, and the bracket
                // before it goes with the erase.
                name = std::u16string(chord.substr(1));
                if (!name.empty() && name.back() == u']') name.pop_back();
                std::erase(name, u']');
            } else {
                name = std::u16string(chord);
                if (name.back() == u':') name.pop_back();
                if (!isChordName(name)) { failed = true; break; }
            }
            const std::u16string frets = withLastStringInParentheses(*m->group(3));
            // With neither a colon nor a separator, only the digits can show that this is a
            // fingering, so "G 2024" is refused and "G: 2024" goes on to defineOf.
            if (m->group(2)->empty() && chord.back() != u':' && !looksLikeFrets(frets)) { failed = true; break; }
            auto directive = defineOf(name, frets);
            if (!directive) { failed = true; break; }
            directives.push_back(std::move(*directive));
            pos = m->end();
            // An empty match would leave `pos` where it is and the loop would never end.
            if (m->end() == m->start()) break;
        }
        if (failed || directives.empty() || !text::isBlank(std::u16string_view(line).substr(pos))) { keep(); continue; }
        for (auto& directive : directives) out.push_back(std::move(directive));
    }
    return ug_markup::join(out);
}

std::u16string UgMarkupLinePasses::parseFingerings(std::u16string_view text) {
    Lines lines(text);
    for (auto& line : lines) {
        const auto parts = parseFingeringLine(std::u16string_view(line));
        if (!parts) continue;
        if (auto directive = defineOf(parts->chord, parts->frets)) line = std::move(*directive);
    }
    return lines.joined();
}

// Turns a repeat count at the end of a chord line into an annotation: "[G] [C] x 2" becomes "[G]
// [C] [* x2]".
std::u16string UgMarkupLinePasses::extractRepeatMarkers(std::u16string_view text) {
    static const Regex k(R"(^(.*?)\s+(x\s*\d+)\s*$)", RegexOption::caseInsensitive);
    Lines lines(text);
    for (auto& raw : lines) {
        const std::u16string line = ug_markup::withoutCarriageReturns(raw);
        // Only a line ending in a digit can match; skipping the rest keeps a
        // long lyric line from being searched blank by blank.
        const auto trimmed = text::trimRight(line);
        if (trimmed.empty() || trimmed.back() < u'0' || trimmed.back() > u'9') continue;
        const auto m = k.search(line);
        if (!m) continue;
        const std::u16string_view lead = *m->group(1);
        // A lyric may also end in "x2", so what stands before the count must be chords, bracketed
        // or plain, or chords with bars.
        if (!isChordOnlyLine(lead) && !isPlainChordLine(lead) && !isChordLineWithPipes(lead)) continue;
        std::u16string count = text::toLower(*m->group(2));
        std::erase_if(count, [](char16_t c) { return text::isEcmaScriptSpace(c); });
        raw = std::u16string(lead) + u" " + annotation(count);
    }
    return lines.joined();
}

// Joins a repeat note to the chord line above it: "(x2)" under "[G] [C]" gives "[G] [C] [* x2]",
// and the note's own line goes. Without a chord line directly above, the note stays.
std::u16string UgMarkupLinePasses::repeatNotesUnderChords(std::u16string_view text) {
    static const Regex k(R"(^\s*\(\s*((?:x\s*\d+|\d+\s*x|repeat)\b[^()]*?)\s*\)\s*$)", RegexOption::caseInsensitive);
    Lines lines(text);
    std::vector<std::u16string> out;
    out.reserve(lines.size());
    for (auto& raw : lines) {
        const std::u16string line = ug_markup::withoutCarriageReturns(raw);
        const auto m = k.search(line);
        if (m && !out.empty()) {
            const std::u16string last = ug_markup::withoutCarriageReturns(out.back());
            // The blank test is needed because isChordLineWithPipes accepts an empty line.
            if (!text::isBlank(last) && (isChordOnlyLine(last) || isChordLineWithPipes(last))) {
                out.back() = std::u16string(text::trimRight(last)) + u" " + annotation(*m->group(1));
                continue;
            }
        }
        out.push_back(std::move(raw));
    }
    return ug_markup::join(out);
}

// Reads frets written under a lone chord: "[Am]" over "x02210" keeps the chord line and turns the
// second line into its directive. With two chords above it would be unclear whose frets they are,
// so such lines are left.
std::u16string UgMarkupLinePasses::fretsUnderChord(std::u16string_view text) {
    static const Regex kFrets(R"(^[xXoO0-9\- ]+$)");
    Lines lines(text);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::u16string line = ug_markup::withoutCarriageReturns(lines[i]);
        if (!isChordOnlyLine(line)) continue;
        const auto spans = ug_markup::bracketSpans(line);
        if (spans.size() != 1) continue;
        // Takes off both brackets: the span 0 to 4 of "[Am]" gives two characters from 1.
        const std::u16string_view name =
            std::u16string_view(line).substr(spans[0].first + 1, spans[0].second - spans[0].first - 2);
        if (!isChordName(name)) continue;
        const std::u16string next = ug_markup::withoutCarriageReturns(lines[i + 1]);
        const std::u16string_view frets = text::trim(next);
        if (!kFrets.test(frets) || !looksLikeFrets(frets)) continue;
        if (auto directive = defineOf(name, frets)) lines[i + 1] = std::move(*directive);
    }
    return lines.joined();
}

// Separates a played bar section from the sung part before it by cutting chords and lyric at the
// column of the first bar. "[G]   | [D] |" over "Hello (x2)" has its bar at 6 and gives "[G]",
// "Hello" and "| [D] | [* x2]".
std::u16string UgMarkupLinePasses::splitBarSections(std::u16string_view text) {
    static const Regex kOnlyNotes(R"(^\s*(?:\([^()]*\)\s*)+$)");
    Lines lines(text);
    std::vector<std::u16string> out;
    out.reserve(lines.size());
    auto isBarChordLine = [](std::u16string_view line) {
        return line.find(u'|') != std::u16string_view::npos && !ug_markup::bracketSpans(line).empty() &&
               isChordLineWithPipes(line);
    };
    auto isLyricLine = [](std::u16string_view line) {
        if (text::isBlank(line) || hasStaffStart(line) || isDirectiveLine(line)) return false;
        if (line.find(u'[') != std::u16string_view::npos) return false;
        return std::any_of(line.begin(), line.end(), [](char16_t c) { return c != u'|' && !text::isEcmaScriptSpace(c); });
    };
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::u16string line = ug_markup::withoutCarriageReturns(lines[i]);
        const bool hasNext = i + 1 < lines.size();
        const std::u16string next = hasNext ? ug_markup::withoutCarriageReturns(lines[i + 1]) : std::u16string();
        if (!isBarChordLine(line) || !hasNext || !isLyricLine(next)) {
            out.push_back(std::move(lines[i]));
            ++i;
            continue;
        }
        const std::size_t p = line.find(u'|');
        const std::u16string_view lead = std::u16string_view(line).substr(0, p);
        const std::u16string_view bars = std::u16string_view(line).substr(p);
        const std::u16string_view lyric = next;
        // A lyric that ends before the bar column has no tail and is all head.
        const std::u16string_view tail = lyric.size() > p ? lyric.substr(p) : std::u16string_view();
        const std::u16string_view head = lyric.size() > p ? lyric.substr(0, p) : lyric;
        if (!text::isBlank(lead)) {
            out.emplace_back(text::trimRight(lead));
            if (!text::isBlank(tail) && !kOnlyNotes.test(tail)) {
                // Words run on past the bar column, so the lyric must not be cut there. Only notes
                // that start at or after the column go to the bars: with the bar at 6, "Hello
                // world (x2)" has its notes at 11 and keeps "Hello world" whole.
                const auto notes = trailingNotes().search(lyric);
                if (notes && notes->start() >= p) {
                    out.emplace_back(text::trimRight(lyric.substr(0, notes->start())));
                    out.push_back(withNotes(bars, lyric.substr(notes->start())));
                } else {
                    // No notes belong to the bars, so the lyric stays whole under its chords and
                    // the bars follow on their own line.
                    out.emplace_back(lyric);
                    out.emplace_back(text::trimRight(bars));
                }
            } else {
                out.emplace_back(text::trimRight(head));
                out.push_back(withNotes(bars, tail));
            }
            i += 2;
        } else if (kOnlyNotes.test(lyric)) {
            // The line starts with its bars and has only notes below, so the two become one line.
            out.push_back(withNotes(bars, lyric));
            i += 2;
        } else {
            // Bars over real words stay as they are. Only one line is consumed, so the lyric gets
            // its own turn in the loop.
            out.push_back(std::move(lines[i]));
            ++i;
        }
    }
    return ug_markup::join(out);
}

// Moves playing notes from the end of a lyric up to its chord line, so they are not read as sung
// words. The lyric must have words of its own, and every note must pass isInstruction.
std::u16string UgMarkupLinePasses::instructionNotes(std::u16string_view text) {
    Lines lines(text);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::u16string line = ug_markup::withoutCarriageReturns(lines[i]);
        if (!isChordOnlyLine(line)) continue;
        const auto spans = ug_markup::bracketSpans(line);
        // One real chord is enough; it keeps a section label such as "[Verse]" from being taken
        // for a chord line.
        const bool hasChord = std::any_of(spans.begin(), spans.end(), [&](const auto& span) {
            return isChordName(std::u16string_view(line).substr(span.first + 1, span.second - span.first - 2));
        });
        if (!hasChord) continue;
        const std::u16string next = ug_markup::withoutCarriageReturns(lines[i + 1]);
        if (text::isBlank(next) || next.find(u'[') != std::u16string::npos || isDirectiveLine(next)) continue;
        const auto m = trailingNotes().search(next);
        if (!m) continue;
        const std::u16string_view lyric = text::trimRight(std::u16string_view(next).substr(0, m->start()));
        if (text::isBlank(lyric)) continue;
        const auto notes = notesOf(std::u16string_view(next).substr(m->start()));
        // An empty "()" is no instruction either.
        const std::size_t groups = noteGroup().all(std::u16string_view(next).substr(m->start())).size();
        if (notes.size() != groups) continue;
        if (!std::all_of(notes.begin(), notes.end(), [](const auto& note) { return isInstruction(note); })) continue;
        std::u16string chords(text::trimRight(line));
        // The annotation starts one column past the longer line, so it stands over no word. "[G]"
        // over "Sing it (play soft)" has widths 3 and 7, and the note goes to column 8.
        const std::size_t width = std::max(chords.size(), lyric.size()) + 1;
        chords.resize(width, u' ');
        for (std::size_t n = 0; n < notes.size(); ++n) {
            if (n > 0) chords += u' ';
            chords += annotation(notes[n]);
        }
        lines[i + 1] = std::u16string(lyric);
        lines[i] = std::move(chords);
    }
    return lines.joined();
}

// Makes the bars of a chord line annotations: "[G] | [C]" becomes "[G] [* |] [C]". Staves and
// lyrics with bars have other text outside the brackets and are left alone.
std::u16string UgMarkupLinePasses::parsePipes(std::u16string_view text) {
    Lines lines(text);
    for (auto& line : lines) {
        if (line.find(u'|') == std::u16string::npos || !isChordLineWithPipes(line)) continue;
        std::u16string out;
        // A bar grows from one character to five, so 8 more covers two bars; further ones only
        // cost a new allocation.
        out.reserve(line.size() + 8);
        for (const char16_t c : line) {
            if (c == u'|') out += u"[* |]";
            else out += c;
        }
        line = std::move(out);
    }
    return lines.joined();
}

// Turns a "(…)" alone on its line into an annotation, parentheses kept, when it stands right under
// a staff line or has a break on both sides. Elsewhere it may be a sung echo and stays.
std::u16string UgMarkupLinePasses::standaloneNotes(std::u16string_view text) {
    static const Regex kNote(R"(^\s*(\([^()\[\]{}]+\))\s*$)");
    static const Regex kStaffAbove(R"(^\s*[a-gA-G]#?b?\|)");
    Lines lines(text);
    // The index is signed because the first line asks about -1. Both ends of the text count as
    // breaks, as do blank lines and directives.
    const auto isBreak = [&](std::ptrdiff_t k) {
        if (k < 0 || k >= static_cast<std::ptrdiff_t>(lines.size())) return true;
        const auto& line = lines[static_cast<std::size_t>(k)];
        return text::isBlank(line) || isDirectiveLine(line);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto m = kNote.search(lines[i]);
        if (!m) continue;
        const auto k = static_cast<std::ptrdiff_t>(i);
        const bool underStaff = i > 0 && kStaffAbove.test(lines[i - 1]);
        if (underStaff || (isBreak(k - 1) && isBreak(k + 1))) lines[i] = annotation(*m->group(1));
    }
    return lines.joined();
}

// Puts neighbouring staff lines in string order: lines starting "B|", "e|", "G|" come out as e, B,
// G. Only a one-letter name at the very start followed by a bar is sorted; any other line ends the
// group, so staves apart from each other never mix.
std::u16string UgMarkupLinePasses::fixTabLines(std::u16string_view text) {
    // String order of a staff, high to low; a lower-case "a" (a re-entrant
    // tuning) sits with the other lower-case strings.
    static constexpr std::array<char16_t, 10> kOrder{u'e', u'B', u'G', u'D', u'A', u'E', u'd', u'b', u'a', u'g'};
    Lines lines(text);
    std::vector<std::u16string> out;
    out.reserve(lines.size());
    std::array<std::optional<std::u16string>, kOrder.size()> collected;
    auto flush = [&] {
        for (auto& line : collected) {
            if (line) out.push_back(std::move(*line));
            // A moved-from optional still holds a value; without the reset the next staff would
            // find this slot taken.
            line.reset();
        }
    };
    for (auto& raw : lines) {
        std::u16string line(text::trimRight(raw));
        const auto slot = line.size() >= 2 && line[1] == u'|'
                              ? std::find(kOrder.begin(), kOrder.end(), line[0])
                              : kOrder.end();
        if (slot == kOrder.end()) {
            flush();
            out.push_back(std::move(line));
            continue;
        }
        auto& held = collected[static_cast<std::size_t>(slot - kOrder.begin())];
        // A string name seen again starts a new staff. The flush must come before the slot is
        // filled, or the held line would be overwritten.
        if (held) flush();
        held = std::move(line);
    }
    // Writes out a staff that ends with the text, with no other line after it.
    flush();
    return ug_markup::join(out);
}

// Wraps each run of three or more staff lines in tab directives. A beat count directly above or
// below goes inside the block, and the tails of the staff lines follow it as annotations.
std::u16string UgMarkupLinePasses::wrapTabLines(std::u16string_view text) {
    static const Regex kCountTail(R"(^(x\s*\d+|\d+\s*x)$)", RegexOption::caseInsensitive);
    Lines lines(text);
    std::vector<std::u16string> out;
    out.reserve(lines.size() + 2);
    const auto isCount = [](std::u16string_view line) {
        return countLine().test(ug_markup::withoutCarriageReturns(line));
    };
    std::size_t i = 0;
    while (i < lines.size()) {
        std::vector<UgStaffLine> run;
        while (i + run.size() < lines.size()) {
            auto record = staffLine(ug_markup::withoutCarriageReturns(lines[i + run.size()]));
            if (!record) break;
            run.push_back(std::move(*record));
        }
        if (run.empty()) {
            out.push_back(std::move(lines[i]));
            ++i;
            continue;
        }
        i += run.size();
        if (run.size() < 3) {
            for (auto& line : run) out.push_back(std::move(line.staff));
            continue;
        }
        std::optional<std::u16string> countAbove;
        // The count has already been written out, so it is taken back and placed after the opening
        // directive.
        if (!out.empty() && isCount(out.back())) {
            countAbove = std::move(out.back());
            out.pop_back();
        }
        out.emplace_back(u"{start_of_tab}");
        if (countAbove) out.push_back(std::move(*countAbove));
        for (auto& line : run) out.push_back(line.staff);
        // A count between two staves goes to the upper one: it is consumed here, before the next
        // run looks at the line above it.
        if (i < lines.size() && isCount(lines[i])) {
            out.emplace_back(text::trimRight(lines[i]));
            ++i;
        }
        out.emplace_back(u"{end_of_tab}");
        std::vector<std::u16string> tails;
        for (const auto& line : run) {
            if (!line.tail) continue;
            std::u16string tail = *line.tail;
            // Repeat counts are brought to one spelling so that "x 2" and "X2" count as the same
            // tail.
            if (kCountTail.test(tail)) {
                tail = text::toLower(tail);
                std::erase_if(tail, [](char16_t c) { return text::isEcmaScriptSpace(c); });
            }
            // The same tail often stands on each string; six lines ending in "x2" give one "[*
            // x2]". Different tails keep the order in which they first appear.
            if (std::find(tails.begin(), tails.end(), tail) == tails.end()) tails.push_back(std::move(tail));
        }
        for (const auto& tail : tails) out.push_back(annotation(tail));
    }
    return ug_markup::join(out);
}

}  // namespace bramet
