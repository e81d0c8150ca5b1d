/*
 * Finds chord lines in plain text and wraps their chords in "[ch]" tags, in two ways. toUgMarkup
 * unifies the line ends and rebuilds each chord line through markChords, which changes names and
 * so has to recompute columns. tagUntaggedChordLines goes through tagInPlace, which keeps the
 * names as written and copies everything between them. Both cut a line into tokens with tokensOf
 * and let ChordLine::chordOf decide token by token, so a token it rejects passes through untagged.
 */
#include "features/ug_import/domain/parsers/ug_shared_text.hpp"

#include <algorithm>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chord_line.hpp"
#include "features/ug_import/domain/parsers/ug_markup_lines.hpp"

namespace bramet {

using text::Regex;

namespace {

struct Token {
    std::size_t start;
    std::u16string_view text;
};

// The matches of "\S+" (ECMAScript white space separates tokens).
std::vector<Token> tokensOf(std::u16string_view line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && text::isEcmaScriptSpace(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !text::isEcmaScriptSpace(line[i])) ++i;
        if (i > start) tokens.push_back({start, line.substr(start, i - start)});
    }
    return tokens;
}

// Bars and other characters found around the name stay outside the tag, so the tag holds the name
// alone.
std::u16string tagged(const ChordToken& chord, const std::string& name) {
    return text::toUtf16(chord.leadingBars + chord.before + "[ch]" + name + "[/ch]" + chord.after +
                         chord.trailingBars);
}

std::u16string tagInPlace(std::u16string_view line) {
    std::u16string out;
    std::size_t copied = 0;
    for (const auto& token : tokensOf(line)) {
        const auto chord = ChordLine::chordOf(token.text);
        if (!chord) continue;
        // Copies what stands between the last tagged chord and this one, rejected tokens included,
        // so tabs and odd spacing survive unchanged.
        out.append(line.substr(copied, token.start - copied));
        out += tagged(*chord, chord->chord);
        copied = token.start + token.text.size();
    }
    out.append(line.substr(copied));
    return out;
}

// Rewrites a chord line with letter-name chords while each token keeps its
// gap to the one before (a shorter name pulls what follows left).
std::u16string markChords(std::u16string_view line) {
    std::u16string out;
    std::ptrdiff_t shrink = 0;
    // Counts visible columns, without the "[ch]" tags, so it runs behind out.size(). Example: a
    // three-character name at column 0 written as one letter gives shrink 2 and written 1; a token
    // from column 5 then lands at 3, and the gap is still two.
    std::ptrdiff_t written = 0;
    for (const auto& token : tokensOf(line)) {
        std::ptrdiff_t target = static_cast<std::ptrdiff_t>(token.start) - shrink;
        if (written > 0 && written >= target) target = written + 1;
        target = std::max(target, written);
        out.append(static_cast<std::size_t>(target - written), u' ');
        const auto chord = ChordLine::chordOf(token.text);
        if (!chord) {
            out += token.text;
            written = target + static_cast<std::ptrdiff_t>(token.text.size());
            continue;
        }
        out += tagged(*chord, chord->letterChord);
        const auto rendered = static_cast<std::ptrdiff_t>(text::utf16Length(
            chord->leadingBars + chord->before + chord->letterChord + chord->after + chord->trailingBars));
        shrink += static_cast<std::ptrdiff_t>(token.text.size()) - rendered;
        written = target + rendered;
    }
    return out;
}

bool isLoneLetter(std::u16string_view line) {
    static const Regex k(R"(^\s*[A-G]\s*$)");
    return k.test(line);
}

}  // namespace

bool UgSharedText::looksLikeUgApp(std::string_view text) {
    // The run of three letters tells a label from a chord in brackets: "[Verse 1]" matches,
    // "[Am7]" does not.
    static const Regex kSection(R"(^\s*\[[^\[\]]*[A-Za-z]{3,}[^\[\]]*\]\s*$)", text::RegexOption::multiLine);
    return kSection.test(text);
}

std::string UgSharedText::toUgMarkup(std::string_view text) {
    // The pair goes first; replacing a lone "\r" first would turn each "\r\n" into two line
    // breaks.
    std::string unified = text::replaceAll(text, "\r\n", "\n");
    unified = text::replaceAll(unified, "\r", "\n");
    ug_markup::Lines lines(text::toUtf16(unified));
    for (auto& line : lines) {
        if (ChordLine::isChordLine(std::u16string_view(line))) line = markChords(line);
    }
    return text::toUtf8(lines.joined());
}

std::u16string UgSharedText::tagUntaggedChordLines(std::u16string_view text) {
    ug_markup::Lines lines(text);
    for (auto& line : lines) {
        // One tag is enough to leave the whole line alone, which keeps existing tags from being
        // wrapped a second time.
        if (line.find(u"[ch]") != std::u16string::npos) continue;
        if (isLoneLetter(line) || !ChordLine::isChordLine(std::u16string_view(line))) continue;
        line = tagInPlace(line);
    }
    return lines.joined();
}

}  // namespace bramet
