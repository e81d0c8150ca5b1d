/*
 * Finds headings with regular expressions that run on UTF-16; the UTF-8 overloads of the two
 * converters convert, call their UTF-16 twin and convert back. A bare heading line passes a cheap
 * word filter before its pattern decides. Bracketed headings are searched over the whole text, and
 * rewrite judges each match, handing back the match itself where the line must stay. Chords are
 * judged on text that went through the caller's clean function, while the output keeps the
 * uncleaned text.
 */
#include "features/songs/domain/parsers/section_headers.hpp"

#include <type_traits>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_marks.hpp"
#include "features/songs/domain/utils/chords/chord_regex.hpp"
#include "features/songs/domain/utils/chordpro/directive_value.hpp"

namespace bramet {

namespace {

using text::Regex;
using text::RegexOption;

// Section words in English, Italian and Spanish, optionally numbered
// (digits or Roman), in parentheses, closed by a colon.
const Regex& plainPattern() {
    // Group 1 is the section word and group 2 the number with the blanks before it: "(Verse 2):"
    // gives "Verse" and " 2". The pre/post prefix goes only with the chorus words. A word added
    // here needs an entry in kWords that it starts with, or the filter rejects its lines first.
    static const Regex k(
        R"(^[ \t]*\(?((?:(?:pre|post)[- ]?)?(?:chorus|ritornello|estribillo|coro)|verse|strofa|estrofa|verso|bridge|ponte|puente|inciso|special|intro|outro|interlude|interludio|instrumental|strumentale|turnaround|tag|vamp|breakdown|solo|refrain|coda|finale|final|ending|rit\.?)(\s*(?:\d+|[IVX]+))?\)?[ \t]*:?[ \t]*$)",
        RegexOption::caseInsensitive);
    return k;
}

const Regex& bracketedPattern() {
    static const Regex k(R"(^[ \t]*\[([^\]]+)\](.*)$)", RegexOption::multiLine);
    return k;
}

// A bracket group that is no annotation (its content does not start with "*").
const Regex& chordTagPattern() {
    static const Regex k(R"(\[([^\]*][^\]]*)\])");
    return k;
}

// Whether a line may be a plain section heading: after blanks and "(", it
// starts with one of the section words in any letter case. Lines with other
// characters than ASCII near the start go to the pattern, whose letter case
// follows Unicode's rules.
// A non-ASCII character within the first 16 units starts within the first
// 16 bytes of UTF-8 as well, so the test reads both forms alike.
template <typename Char>
bool mayBePlainHeading(std::basic_string_view<Char> line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == Char(' ') || line[i] == Char('\t'))) ++i;
    if (i < line.size() && line[i] == Char('(')) ++i;
    // The longest word, "instrumental", has 12 letters, so 16 units are enough to compare.
    const std::basic_string_view<Char> rest = line.substr(i, 16);
    for (Char c : rest) {
        if (static_cast<std::make_unsigned_t<Char>>(c) >= 0x80) return true;
    }
    // Entries are beginnings: "interlud" serves both "interlude" and "interludio". A false hit
    // costs one pattern search, but a word missing here loses its headings.
    static constexpr std::string_view kWords[] = {
        "pre", "post", "chorus", "ritornello", "estribillo", "coro", "verse", "strofa", "estrofa",
        "verso", "bridge", "ponte", "puente", "inciso", "special", "intro", "outro", "interlud",
        "instrumental", "strumentale", "turnaround", "tag", "vamp", "breakdown", "solo", "refrain",
        "coda", "final", "ending", "rit"};
    if (rest.empty()) return false;
    const Char first = rest[0] >= Char('A') && rest[0] <= Char('Z') ? static_cast<Char>(rest[0] - Char('A') + Char('a'))
                                                                    : rest[0];
    for (auto word : kWords) {
        // The size test also keeps rest[k] in range below.
        if (first != Char(word[0]) || rest.size() < word.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k) {
            Char c = rest[k];
            if (c >= Char('A') && c <= Char('Z')) c = static_cast<Char>(c - Char('A') + Char('a'));
            same = c == Char(word[k]);
        }
        if (same) return true;
    }
    return false;
}

std::u16string cleaned(std::u16string_view s, const SectionHeaders::Clean& clean) {
    // Calling an empty std::function would throw, so no clean function means a plain copy.
    if (!clean) return std::u16string(s);
    return text::toUtf16(clean(text::toUtf8(s)));
}

std::u16string headerCommentLine(std::u16string_view header) {
    return u"{c: " + directiveValue(header) + u"}";
}

std::u16string rewrite(const text::RegexMatch& m, const SectionHeaders::Clean& clean) {
    const std::u16string_view header = text::trim(*m.group(1));
    const std::u16string_view rest = text::trim(*m.group(2));

    // One chord after the bracket keeps the whole line as it is, even if the bracket holds a
    // section word.
    for (const auto& tag : chordTagPattern().all(rest)) {
        if (SectionHeaders::isChordName(std::u16string_view(cleaned(*tag.group(1), clean)))) {
            return std::u16string(m.group(0).value());
        }
    }
    const std::u16string bare = text::toUtf16(ChordMarks::strip(text::toUtf8(cleaned(header, clean))));
    // The header counts as a chord only when the match covers it from start to end; a chord symbol
    // that merely begins a longer word does not save the line from rewriting.
    const auto chord = ChordRegex::visualPattern().search(bare);
    if (chord && chord->start() == 0 && chord->end() == bare.size()) return std::u16string(m.group(0).value());
    if (header.starts_with(u'*')) return std::u16string(m.group(0).value());

    std::u16string out = headerCommentLine(header);
    if (rest.empty()) return out;
    out += u'\n';
    // Text that is already an annotation is not wrapped again: "[Verse 1] softly" gets the second
    // line "[* softly]", while a rest of "[*softly]" is copied.
    if (rest.starts_with(u"[*") && rest.ends_with(u']')) {
        out += rest;
    } else {
        out += u"[* ";
        out += rest;
        out += u']';
    }
    return out;
}

}  // namespace

std::optional<std::u16string> SectionHeaders::plainToComment(std::u16string_view line) {
    if (!mayBePlainHeading<char16_t>(line)) return std::nullopt;
    const auto m = plainPattern().search(line);
    if (!m) return std::nullopt;
    // Only the groups go into the directive, so parentheses and colon drop out and the letter case
    // stays as typed.
    std::u16string heading(*m->group(1));
    if (const auto number = m->group(2)) heading += *number;
    return u"{c: " + std::u16string(text::trim(heading)) + u"}";
}

std::optional<std::string> SectionHeaders::plainToComment(std::string_view line) {
    // Filtering the bytes first spares rejected lines the conversion to UTF-16.
    if (!mayBePlainHeading<char>(line)) return std::nullopt;
    const auto out = plainToComment(std::u16string_view(text::toUtf16(line)));
    if (!out) return std::nullopt;
    return text::toUtf8(*out);
}

std::u16string SectionHeaders::bracketsToComments(std::u16string_view text, const Clean& clean) {
    if (text.find(u'[') == std::u16string_view::npos) return std::u16string(text);
    return bracketedPattern().replaceAll(text, [&](const text::RegexMatch& m) { return rewrite(m, clean); });
}

std::string SectionHeaders::bracketsToComments(std::string_view text, const Clean& clean) {
    // "[" is ASCII and never occurs inside a multi-byte UTF-8 character, so the byte search is
    // exact, and a text without one skips both conversions.
    if (text.find('[') == std::string_view::npos) return std::string(text);
    return text::toUtf8(bracketsToComments(std::u16string_view(text::toUtf16(text)), clean));
}

bool SectionHeaders::isChordName(std::u16string_view text) {
    return isChordName(std::string_view(text::toUtf8(text)));
}

bool SectionHeaders::isChordName(std::string_view text) {
    return ChordRegex::isStrictChord(std::string_view(ChordMarks::strip(text)));
}

}  // namespace bramet
