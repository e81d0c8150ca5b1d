/*
 * Turns tagged chord sheet markup into ChordPro by sending the whole text through a fixed chain of
 * passes, each working on the result of the one before. The early steps care about columns: blanks
 * are unified, missing tags added, tags turned into brackets and chords respaced before
 * visualToChordPro reads the lines. Parentheses around optional chords are hidden as control
 * characters from markOptionalChords until restoreOptionalChords. Spaces are tidied and the capo
 * applied only after the conversion, so steps cannot be swapped freely.
 */
#include "features/ug_import/domain/parsers/ug_to_chordpro_parser.hpp"

#include <algorithm>
#include <charconv>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/section_headers.hpp"
#include "features/songs/domain/utils/chordpro/chordpro_visual_converter.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/ug_import/domain/parsers/ug_markup_line_passes.hpp"
#include "features/ug_import/domain/parsers/ug_markup_lines.hpp"
#include "features/ug_import/domain/parsers/ug_shared_text.hpp"

namespace bramet {

using text::Regex;
using text::RegexOption;
using Passes = UgMarkupLinePasses;

namespace {

// Parentheses around chords travel as these marks inside the chord's tag, so
// no line pass takes them for a note.
constexpr char16_t kWrapped = u'\u0001';
constexpr char16_t kOpensRun = u'\u0002';
constexpr char16_t kClosesRun = u'\u0003';

bool isOptionalMark(char16_t c) { return c == kWrapped || c == kOpensRun || c == kClosesRun; }

// The text to find must not be empty: pos would then never advance and the loop would not end.
std::u16string replaceLiteral(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = text.find(from, pos);
        if (at == std::u16string_view::npos) break;
        out.append(text.substr(pos, at - pos));
        out += to;
        pos = at + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Wide and no-break spaces become one plain space each, so columns stay put; zero-width characters
// take no column and are dropped.
std::u16string replaceInvisibles(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (c == u'\u00A0' || c == u'\u2002' || c == u'\u2003') out += u' ';
        else if (c == u'\u200B' || c == u'\u200C' || c == u'\u200D' || c == u'\uFEFF') continue;
        else out += c;
    }
    return out;
}

// "[tab]…[/tab]" loses its tags; a "[tab]" without a closing tag stays. A
// scan rather than a lazy pattern, so a sheet of unclosed tags stays linear.
std::u16string unwrapTabTags(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find(u"[tab]", pos);
        if (open == std::u16string_view::npos) break;
        // The first closing tag ends the block, so an opening tag inside it stays as text:
        // "[tab]a[tab]b[/tab]" gives "a[tab]b". The offsets 5 and 6 are the lengths of the two
        // tags.
        const std::size_t close = text.find(u"[/tab]", open + 5);
        if (close == std::u16string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        out.append(text.substr(open + 5, close - open - 5));
        pos = close + 6;
    }
    out.append(text.substr(pos));
    return out;
}

// Moves stars and parentheses into the tag they belong to: "[ch]G[/ch]*" becomes "[ch]G*[/ch]".
// Each opening parenthesis is replaced by a space, so the chord behind it keeps its column.
std::u16string markOptionalChords(std::u16string text) {
    static const Regex kStars(R"(\[/ch\](\*+))");
    static const Regex kWrappedChord(R"(\(\[ch\]([^\[]*?)\[/ch\]\))");
    static const Regex kRunStart(R"(\(\[ch\]([^\[]*?)\[/ch\] ?)");
    static const Regex kRunEnd(R"(\[ch\]([^\[]*?)\[/ch\]\))");
    text = kStars.replaceAll(text, std::u16string_view(u"$1[/ch]"));
    // A chord wrapped on its own has to go before the runs. Otherwise kRunStart would take its
    // opening parenthesis and kRunEnd its closing one, leaving two marks in one tag where
    // restoreOptionalChords expects one.
    text = kWrappedChord.replaceAll(text, std::u16string_view(u" [ch]$1\u0001[/ch]"));
    // In "([ch]G[/ch] [ch]C[/ch])" this marks G as opening the run, and the next pattern marks C
    // as closing it. Chords between the two carry no mark.
    text = kRunStart.replaceAll(text, std::u16string_view(u" [ch]$1\u0002[/ch]"));
    return kRunEnd.replaceAll(text, std::u16string_view(u"[ch]$1\u0003[/ch]"));
}

// Puts each chord's opening bracket where its name stood in the markup,
// while the brackets written before it leave room.
std::u16string respaceChordLines(std::u16string_view text) {
    ug_markup::Lines lines(text);
    for (auto& line : lines) {
        // Only lines these two tests accept are rebuilt. That matters because the loop below
        // copies brackets and bars alone; other characters would be lost.
        if (!Passes::isChordOnlyLine(line) && !Passes::isChordLineWithPipes(line)) continue;
        const auto spans = ug_markup::bracketSpans(line);
        if (spans.empty() && line.find(u'|') == std::u16string::npos) continue;
        std::u16string out;
        std::size_t added = 0;
        auto place = [&](std::size_t start) {
            // Each bracket pair already written adds two characters that the tagged markup did not
            // show, so they are taken off the column. Example: in "[G]    [C]" the second bracket
            // starts at 7, its target is 5, and the line becomes "[G]  [C]". When the output is
            // already longer than the target, the chord follows directly.
            const std::size_t target = start - added;
            if (target > out.size()) out.resize(target, u' ');
        };
        std::size_t pos = 0;
        for (const auto& [start, end] : spans) {
            for (std::size_t k = pos; k < start; ++k) {
                if (line[k] != u'|') continue;
                place(k);
                out += u'|';
            }
            place(start);
            out.append(line, start, end - start);
            added += 2;
            pos = end;
        }
        // Bars after the last bracket; a line with bars and no brackets is handled wholly here.
        for (std::size_t k = pos; k < line.size(); ++k) {
            if (line[k] != u'|') continue;
            place(k);
            out += u'|';
        }
        line = std::move(out);
    }
    return lines.joined();
}

std::u16string trimLinesRight(std::u16string_view text) {
    ug_markup::Lines lines(text);
    for (auto& line : lines) line = std::u16string(text::trimRight(line));
    return lines.joined();
}

// Trims the end of the text too. Only whole blank lines go from the start, so the first line with
// text keeps its indent and a chord line there stays over its words.
std::u16string dropLeadingBlankLines(std::u16string_view text) {
    static const Regex k(R"(^(?:[ \t]*\n)+)");
    const auto m = k.matchAt(text);
    const std::u16string_view rest = m ? text.substr(m->end()) : text;
    return std::u16string(text::trimRight(rest));
}

std::u16string tidyLyricLines(std::u16string_view text) {
    // Removes a dash run that stands at the line start, after white space or after a bracket, if
    // white space and more text or another bracket follows: "[G]- love" becomes "[G]love". A
    // hyphen inside a word, as in "a-men", stays.
    static const Regex kDashes(R"((^|\s|\])[-–—]+(\s+(?=\S)|(?=\[)))");
    static const Regex kBlankRuns(R"( {2,})");
    ug_markup::Lines lines(text);
    bool inTab = false;
    for (auto& line : lines) {
        // The longest directive looked for, "{start_of_tab}", has exactly 14 characters; a longer
        // name added below needs a higher limit.
        const std::u16string_view trimmed = text::trim(line);
        // Only a short line can be a tab directive: a long one is not lower-cased.
        if (trimmed.size() <= 14) {
            const std::u16string lower = text::toLower(trimmed);
            if (lower == u"{start_of_tab}" || lower == u"{sot}") inTab = true;
            else if (lower == u"{end_of_tab}" || lower == u"{eot}") inTab = false;
        }
        if (inTab || (!trimmed.empty() && trimmed.front() == u'{')) continue;
        if (ug_markup::bracketSpans(line).empty()) continue;
        // A line of chords alone keeps its spacing, as do tab blocks and directives above: only
        // lines with both chords and words are tidied.
        if (text::trim(Passes::withoutBracketGroups(line)).empty()) continue;
        std::u16string tidied = kDashes.replaceAll(line, std::u16string_view(u"$1"));
        tidied = kBlankRuns.replaceAll(tidied, std::u16string_view(u" "));
        line = std::u16string(text::trim(tidied));
    }
    return lines.joined();
}

std::u16string restoreOptionalChords(std::u16string_view text) {
    static const Regex kMarked(R"(\[([^\]]*?)([\u0001\u0002\u0003])\])");
    // Allows just one character between the white space and the bracket, so chords inside longer
    // words are not moved.
    static const Regex kAfterLetter(R"((^|\s)(\S)(\[\([^\]]*\]))", RegexOption::multiLine);
    // Neither pattern can match without a mark or a "[(": skip the scans.
    if (text.find_first_of(u"\u0001\u0002\u0003") == std::u16string_view::npos &&
        text.find(u"[(") == std::u16string_view::npos) {
        return std::u16string(text);
    }
    const std::u16string restored = kMarked.replaceAll(text, [](const text::RegexMatch& m) {
        const std::u16string name(*m.group(1));
        switch ((*m.group(2))[0]) {
            case kWrapped: return u"[(" + name + u")]";
            case kOpensRun: return u"[(" + name + u"]";
            // The pattern admits three marks, so what is left here is kClosesRun.
            default: return u"[" + name + u")]";
        }
    });
    // "I[(G)] love" reads better as "[(G)]I love".
    return kAfterLetter.replaceAll(restored, std::u16string_view(u"$1$3$2"));
}

// Gives nothing when the digits do not fit an int, as with "99999999999", so the capo stays unset
// and a later statement can still supply it.
std::optional<int> ugNumberOf(std::u16string_view digits) {
    const std::string ascii = text::toUtf8(digits);
    int value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

std::optional<int> romanNumber(std::optional<std::u16string_view> numeral) {
    if (!numeral) return std::nullopt;
    const std::u16string upper = text::toUpper(*numeral);
    auto valueOf = [](char16_t c) { return c == u'I' ? 1 : c == u'V' ? 5 : c == u'X' ? 10 : 0; };
    int total = 0;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const int value = valueOf(upper[i]);
        // A smaller numeral before a larger one is subtracted: "IV" gives -1 + 5 = 4, "VI" gives 5
        // + 1 = 6.
        if (i + 1 < upper.size() && value < valueOf(upper[i + 1])) total -= value;
        else total += value;
    }
    return total;
}

// Reads and removes the capo statements; the given capo wins over them.
std::u16string applyCapo(std::u16string text, std::optional<int>& capo) {
    static const Regex kDirective(R"(\{capo:\s*(\d+)\})", RegexOption::caseInsensitive);
    static const Regex kCapoOnlyLine(
        R"(^[ \t]*(?:\[|\{c:)?[ \t]*Capo\b[ \t]*[:\-]?[ \t]*(?:on[ \t]+)?(?:the[ \t]+)?(?:(\d{1,2})(?:st|nd|rd|th)?|([IVX]{1,4})|no(?:ne)?(?:[ \t]+capo)?|-)?[ \t]*(?:fret)?[ \t]*[\]}]?[ \t*]*$)",
        RegexOption::multiLine | RegexOption::caseInsensitive);
    static const Regex kCapoLineStart(
        R"(^[ \t]*(?:\[|\{c:)?[ \t]*Capo\b[ \t]*[:\-]?[ \t]*(?:on[ \t]+)?(?:the[ \t]+)?(\d{1,2})(?:st|nd|rd|th)?\b)",
        RegexOption::multiLine | RegexOption::caseInsensitive);
    if (!capo) {
        if (const auto m = kDirective.search(text)) capo = ugNumberOf(*m->group(1));
    }
    text = kDirective.replaceAll(text, std::u16string_view());
    // Every capo-only line is blanked, but only the first to yield a number sets the capo. "No
    // capo" matches neither group, so it leaves the capo unset.
    text = kCapoOnlyLine.replaceAll(text, [&](const text::RegexMatch& m) {
        if (!capo) capo = m.group(1) ? ugNumberOf(*m.group(1)) : romanNumber(m.group(2));
        return std::u16string();
    });
    // Last resort: a line that begins with a capo and goes on with other text, such as "Capo 2,
    // play softly". The number is read and the line stays in the sheet.
    if (!capo) {
        if (const auto m = kCapoLineStart.search(text)) capo = ugNumberOf(*m->group(1));
    }
    // Runs once the capo statements have been taken out and the chords are in their final places.
    // With capo 2, a written G comes out as A.
    if (capo && *capo >= 1) {
        return text::toUtf16(ChordTransposer::transposeText(text::toUtf8(text), *capo));
    }
    return text;
}

}  // namespace

ParsedChordProResult UGToChordProParser::parse(std::string_view markup, std::optional<int> capo) {
    static const Regex kNoChord(R"((?<!\[)\bN\.?C\.?(?!\w)(?!\]))", RegexOption::caseInsensitive);
    static const Regex kPageMarker(R"(^\s*Page\s+\d+/\d+\s*$)", RegexOption::multiLine);
    static const Regex kBlankRuns(R"(\n{3,})");

    std::u16string text = replaceInvisibles(text::toUtf16(markup));
    text = unwrapTabTags(text);
    // Has to run while tags are still "[ch]": it uses them to recognise lines already tagged, and
    // markOptionalChords sees only tagged chords.
    text = UgSharedText::tagUntaggedChordLines(text);
    text = markOptionalChords(std::move(text));
    text = replaceLiteral(text, u"[ch]", u"[");
    text = replaceLiteral(text, u"[/ch]", u"]");
    // Comes after the brackets are in place, so a tagged "N.C." is already "[N.C.]" and the
    // pattern's look-around skips it. Run earlier, it would put brackets inside the tag.
    text = kNoChord.replaceAll(text, std::u16string_view(u"[N.C.]"));
    text = respaceChordLines(text);

    text = Passes::normalizeFingeringLines(text);
    text = Passes::parseFingerings(text);
    text = Passes::extractRepeatMarkers(text);
    text = Passes::repeatNotesUnderChords(text);
    text = Passes::fretsUnderChord(text);
    text = Passes::splitBarSections(text);
    text = Passes::instructionNotes(text);
    text = Passes::parsePipes(text);

    // Makes lines of blanks truly empty, which kBlankRuns below needs, as it counts adjacent line
    // breaks only.
    text = trimLinesRight(text);
    text = kPageMarker.replaceAll(text, std::u16string_view());
    text = SectionHeaders::bracketsToComments(std::u16string_view(text), [](std::string_view content) {
        std::string cleaned(content);
        // The cleaner works on UTF-8 bytes, which is enough because the marks are below 0x80 and
        // cannot be part of a longer character. A mark left in a label would miss
        // restoreOptionalChords, which looks inside square brackets.
        std::erase_if(cleaned, [](char c) { return isOptionalMark(static_cast<char16_t>(c)); });
        return cleaned;
    });
    text = Passes::standaloneNotes(text);
    text = kBlankRuns.replaceAll(text, std::u16string_view(u"\n\n"));
    text = Passes::fixTabLines(text);
    text = Passes::wrapTabLines(text);
    text = dropLeadingBlankLines(text);

    text = text::toUtf16(visualToChordPro(text::toUtf8(text)));
    // Must wait for the conversion above: collapsing spaces earlier would shift the columns that
    // tie chords to syllables.
    text = tidyLyricLines(text);
    text = restoreOptionalChords(text);
    // capo is filled in by reference, so the result carries a number found in the text. A given 0
    // counts as given: it stops the search and moves no chord.
    text = applyCapo(std::move(text), capo);
    // Blanked capo lines leave their line breaks behind, often at the top, hence the second call.
    text = dropLeadingBlankLines(text);
    return ParsedChordProResult(text::toUtf8(text), capo);
}

}  // namespace bramet
