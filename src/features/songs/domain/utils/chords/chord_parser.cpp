/*
 * Turns chord text into a MusicalChord by matching it against the strict pattern, at most twice.
 * The text is trimmed and loses one level of marks, then is read as letters; if that gives no
 * match, or a root or bass that is not a letter, it is read again with Latin syllables rewritten.
 * An exception reports text that fails both readings.
 */
#include "features/songs/domain/utils/chords/chord_parser.hpp"

#include <optional>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_marks.hpp"
#include "features/songs/domain/utils/chords/chord_regex.hpp"

namespace bramet {

namespace {

// A-7 means Am7; only after an upper-case letter root.
std::u16string normalizeMinorDash(std::u16string_view chord) {
    static const text::Regex pattern(R"(^([A-G](?:#|b)?)-)");
    return pattern.replaceFirst(chord, u"$1m");
}

// Latin syllables at the start or right after the slash become letters.
std::u16string normalizeLatin(std::u16string_view chord) {
    static const text::Regex pattern(R"((^|\/)(do|re|mi|fa|sol|la|si))", text::RegexOption::caseInsensitive);
    return pattern.replaceAll(chord, [](const text::RegexMatch& m) {
        const std::u16string syllable = text::toLower(*m.group(2));
        char16_t letter = u'C';
        if (syllable == u"re") letter = u'D';
        else if (syllable == u"mi") letter = u'E';
        else if (syllable == u"fa") letter = u'F';
        else if (syllable == u"sol") letter = u'G';
        else if (syllable == u"la") letter = u'A';
        else if (syllable == u"si") letter = u'B';
        std::u16string out(*m.group(1));
        out += letter;
        return out;
    });
}

bool isLetterRoot(const std::string& root) {
    static const text::Regex pattern(R"(^[A-G](#|b)?$)", text::RegexOption::caseInsensitive);
    return pattern.test(std::string_view(root));
}

std::optional<std::string> nonEmpty(std::string value) {
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<MusicalChord> tryParse(std::u16string_view chord) {
    const auto m = ChordRegex::strictPattern().search(chord);
    if (!m) return std::nullopt;
    // Groups 3 and 4 are joined into one extension, so C7sus4 gets "7sus4". Parts that matched
    // nothing become absent instead of empty.
    return MusicalChord{
        m->str(1),
        nonEmpty(m->str(2)),
        nonEmpty(m->str(3) + m->str(4)),
        nonEmpty(m->str(5)),
        nonEmpty(m->str(6)),
    };
}

}  // namespace

MusicalChord ChordParser::parse(std::string_view input) {
    const std::u16string bare = text::toUtf16(ChordMarks::strip(text::trim(input)));

    if (auto chord = tryParse(normalizeMinorDash(bare))) {
        // The pattern also takes Latin names, so a match on Sol or C/Sol is not final. Letters
        // must still come first: the Latin rewrite would see "Fa" in Fadd9 and leave "Fdd9".
        if (isLetterRoot(chord->root) && (!chord->bassNote || isLetterRoot(*chord->bassNote))) return *chord;
    }
    // Latin goes before the dash, because the dash rule knows just letters: Re-7 becomes D-7 and
    // then Dm7. N.C. passes through both unchanged and is accepted here.
    if (auto chord = tryParse(normalizeMinorDash(normalizeLatin(bare)))) return *chord;
    throw InvalidChordSymbolError(input);
}

}  // namespace bramet
