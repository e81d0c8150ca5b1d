#include "features/songs/domain/utils/chords/chord_definitions.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/models/chordpro_document.hpp"
#include "features/songs/domain/services/chord_diagram_repository.hpp"
#include "features/songs/domain/utils/chords/chord_utils.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chordpro/line_endings.hpp"

namespace bramet {

namespace {

using text::Regex;
using text::RegexOption;

const Regex& namePattern() {
    static const Regex k(R"(^([ \t]*\{\s*define(?:-[\w-]+)?\s*:\s*)(\S+))",
                         RegexOption::caseInsensitive | RegexOption::multiLine);
    return k;
}

// "-?digits" or one of x, X, n, N.
bool isValueToken(std::string_view token) {
    if (token.size() == 1 && (token[0] == 'x' || token[0] == 'X' || token[0] == 'n' || token[0] == 'N')) return true;
    if (!token.empty() && token[0] == '-') token.remove_prefix(1);
    if (token.empty()) return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isDefineNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool isLineTerminator(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// The character at `i` (moving `i` past it), ASCII read without decoding.
char32_t nextDefineChar(std::string_view text, std::size_t& i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    return text::decodeUtf8(text, i);
}

// The white space a ChordPro directive allows (ECMAScript's set) from `at`
// on: where it ends.
std::size_t skipDirectiveSpace(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        std::size_t next = at;
        if (!text::isEcmaScriptSpace(nextDefineChar(text, next))) break;
        at = next;
    }
    return at;
}

// chord_text::splitAtWhiteSpace as views of the text.
std::vector<std::string_view> defineTokens(std::string_view text) {
    std::vector<std::string_view> parts;
    parts.reserve(16);
    std::size_t partStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        if (text::isWhiteSpace(nextDefineChar(text, i))) {
            if (start > partStart) parts.push_back(text.substr(partStart, start - partStart));
            partStart = i;
        }
    }
    if (text.size() > partStart) parts.push_back(text.substr(partStart));
    return parts;
}

// Reads "define" (any ASCII case), an optional "-instrument" and the colon
// after white space, from `at`: the instrument and where the colon ends.
struct DefineHead {
    std::optional<std::string_view> instrument;
    std::size_t afterColon = 0;
};

std::optional<DefineHead> readDefineHead(std::string_view text, std::size_t at) {
    static constexpr std::string_view kWord = "define";
    if (text.size() - at < kWord.size()) return std::nullopt;
    for (std::size_t i = 0; i < kWord.size(); ++i) {
        if ((text[at + i] | 0x20) != kWord[i]) return std::nullopt;
    }
    at += kWord.size();
    DefineHead head;
    if (at < text.size() && text[at] == '-') {
        std::size_t end = at + 1;
        while (end < text.size() && isDefineNameChar(text[end])) ++end;
        if (end == at + 1) return std::nullopt;
        head.instrument = text.substr(at + 1, end - at - 1);
        at = end;
    }
    at = skipDirectiveSpace(text, at);
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    head.afterColon = at + 1;
    return head;
}

// "define[-instrument]: body" with white space around: the instrument and
// the body without its outer white space. None when the text is no define
// directive or the body is empty or spans a line break.
struct DefineDirective {
    std::optional<std::string_view> instrument;
    std::string_view body;
};

std::optional<DefineDirective> readDefineDirective(std::string_view directive) {
    auto head = readDefineHead(directive, skipDirectiveSpace(directive, 0));
    if (!head) return std::nullopt;
    const std::size_t start = skipDirectiveSpace(directive, head->afterColon);
    // The body's end: before the white space that closes the text.
    std::size_t end = start;
    for (std::size_t i = start; i < directive.size();) {
        const char32_t c = nextDefineChar(directive, i);
        if (!text::isEcmaScriptSpace(c)) end = i;
    }
    const std::string_view body = directive.substr(start, end - start);
    if (body.empty()) return std::nullopt;
    for (std::size_t i = 0; i < body.size();) {
        if (isLineTerminator(nextDefineChar(body, i))) return std::nullopt;
    }
    return DefineDirective{head->instrument, body};
}

// Whether `token` is the lower-case ASCII `word` in any letter case. The
// same as comparing its Unicode lower case: the only other character that
// lowers to ASCII is the Kelvin sign (to "k"), and no keyword has a "k".
bool isDefineKeyword(std::string_view token, std::string_view word) {
    if (token.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = token[i] >= 'A' && token[i] <= 'Z' ? static_cast<char>(token[i] + 32) : token[i];
        if (c != word[i]) return false;
    }
    return true;
}

bool isMutedToken(std::string_view token) {
    return isDefineKeyword(token, "x") || isDefineKeyword(token, "n") || token == "-1";
}

// Relative frets of a {define} shape; a barre needs three fretted strings, the last
// (highest-pitched) string at the lowest fret, and nothing open, muted or lower
// from the first string at that fret to the last string.
std::vector<int> defineBarres(const std::vector<int>& frets) {
    std::vector<std::size_t> fretted;
    for (std::size_t i = 0; i < frets.size(); ++i) {
        if (frets[i] > 0) fretted.push_back(i);
    }
    if (fretted.size() < 3) return {};
    int lowest = INT_MAX;
    for (auto i : fretted) lowest = std::min(lowest, frets[i]);
    if (frets.back() != lowest) return {};
    std::size_t first = frets.size();
    for (std::size_t i = 0; i < frets.size(); ++i) {
        if (frets[i] == lowest) {
            first = i;
            break;
        }
    }
    int atLowest = 0;
    for (std::size_t i = first; i < frets.size(); ++i) {
        if (frets[i] < lowest) return {};  // also muted (-1) and open (0)
        if (frets[i] == lowest) ++atLowest;
    }
    if (atLowest < 2) return {};
    return {lowest};
}

std::string directiveBody(std::string_view line) {
    // The line pattern guarantees the trimmed line starts with "{" and ends with "}".
    std::string trimmed = text::trim(line);
    if (trimmed.size() < 2) return {};
    return trimmed.substr(1, trimmed.size() - 2);
}

}  // namespace

std::optional<ChordDefinition> ChordDefinition::parse(std::string_view directive) {
    const auto match = readDefineDirective(directive);
    if (!match) return std::nullopt;
    const auto tokens = defineTokens(match->body);
    if (tokens.size() < 2) return std::nullopt;

    long long baseFret = 1;
    std::vector<std::string_view> fretTokens;
    std::vector<std::string_view> fingerTokens;
    std::size_t i = 1;
    while (i < tokens.size()) {
        const std::string_view keyword = tokens[i];
        if (isDefineKeyword(keyword, "base-fret")) {
            if (i + 1 >= tokens.size()) return std::nullopt;
            const auto value = chord_text::parseInt(tokens[i + 1]);
            if (!value || *value < 1) return std::nullopt;
            baseFret = *value;
            i += 2;
        } else if (isDefineKeyword(keyword, "frets") || isDefineKeyword(keyword, "fingers")) {
            const bool frets = isDefineKeyword(keyword, "frets");
            auto& target = frets ? fretTokens : fingerTokens;
            if (frets) target.clear();
            ++i;
            while (i < tokens.size() && isValueToken(tokens[i])) target.push_back(tokens[i++]);
        } else {
            ++i;
        }
    }
    if (fretTokens.empty()) return std::nullopt;

    ChordDefinition definition;
    definition.name = tokens[0];
    for (const auto& token : fretTokens) {
        if (isMutedToken(token)) {
            definition.frets.emplace_back(std::nullopt);
            continue;
        }
        const auto value = chord_text::parseInt(token);
        if (!value) return std::nullopt;  // too large for an integer
        // A negative fret other than -1 plays no note either.
        if (*value < 0) {
            definition.frets.emplace_back(std::nullopt);
        } else if (*value == 0) {
            definition.frets.emplace_back(0);
        } else {
            const long long absolute = *value + baseFret - 1;
            if (absolute > INT_MAX) return std::nullopt;
            definition.frets.emplace_back(static_cast<int>(absolute));
        }
    }
    if (fingerTokens.size() == fretTokens.size()) {
        for (const auto& token : fingerTokens) definition.fingers.push_back(chord_text::parseInt(token).value_or(0));
        if (std::all_of(definition.fingers.begin(), definition.fingers.end(), [](int f) { return f == 0; })) {
            definition.fingers.clear();
        }
    }
    if (match->instrument) definition.instrument = text::asciiLower(*match->instrument);
    return definition;
}

std::optional<ChordDefinition> ChordDefinition::fromFretString(std::string_view name, std::string_view fretText) {
    const std::string trimmed = text::trim(fretText);
    std::vector<std::string> parts;
    const bool separated = trimmed.find('-') != std::string::npos ||
                           chord_text::splitAtWhiteSpace(trimmed).size() > 1;
    if (separated) {
        for (auto& piece : chord_text::splitAtWhiteSpace(text::replaceAll(trimmed, "-", " "))) {
            parts.push_back(std::move(piece));
        }
    } else {
        std::size_t i = 0;
        while (i < trimmed.size()) {
            const std::size_t start = i;
            text::decodeUtf8(trimmed, i);
            parts.push_back(trimmed.substr(start, i - start));
        }
    }
    if (parts.size() < 4 || parts.size() > 6) return std::nullopt;
    ChordDefinition definition;
    definition.name = std::string(name);
    for (const auto& part : parts) {
        if (part == "x" || part == "X") {
            definition.frets.emplace_back(std::nullopt);
        } else if (part == "o" || part == "O") {
            definition.frets.emplace_back(0);
        } else {
            const auto fret = chord_text::parseInt(part);
            if (!fret || *fret < 0 || *fret > CustomChordShapeCodec::maxFret) return std::nullopt;
            definition.frets.emplace_back(*fret);
        }
    }
    return definition;
}

namespace {

void appendDefineNumber(std::string& out, long long value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

}  // namespace

std::string ChordDefinition::toDirective() const {
    const int base = CustomChordShapeCodec::baseFretOf(frets);
    std::string out;
    out.reserve(40 + name.size() + 4 * (frets.size() + fingers.size()) + (instrument ? instrument->size() : 0));
    out += "{define";
    if (instrument) out.append("-").append(*instrument);
    out.append(": ").append(name).append(" base-fret ");
    appendDefineNumber(out, base);
    out += " frets ";
    for (std::size_t i = 0; i < frets.size(); ++i) {
        const auto& fret = frets[i];
        if (i != 0) out += ' ';
        if (!fret) {
            out += 'x';
        } else if (*fret == 0) {
            out += '0';
        } else {
            appendDefineNumber(out, static_cast<long long>(*fret) - base + 1);
        }
    }
    if (!fingers.empty()) {
        out += " fingers ";
        for (std::size_t i = 0; i < fingers.size(); ++i) {
            if (i != 0) out += ' ';
            appendDefineNumber(out, fingers[i]);
        }
    }
    out += "}";
    return out;
}

ChordVoicing ChordDefinition::toVoicing() const {
    ChordVoicing voicing;
    voicing.baseFret = CustomChordShapeCodec::baseFretOf(frets);
    voicing.frets = CustomChordShapeCodec::relativeFrets(frets, voicing.baseFret);
    voicing.fingers = fingers.empty() ? std::vector<int>(frets.size(), 0) : fingers;
    voicing.barres = defineBarres(voicing.frets);
    return voicing;
}

std::optional<ChordDefinition> ChordDefinition::shifted(int semitones, const ChordRename& rename) const {
    if (semitones == 0) return *this;
    ChordDefinition moved;
    moved.instrument = instrument;
    bool openChanges = false;
    for (const auto& fret : frets) {
        if (!fret) {
            moved.frets.emplace_back(std::nullopt);
            continue;
        }
        const long long next = static_cast<long long>(*fret) + semitones;
        if (next < 0 || next > INT_MAX) return std::nullopt;
        if ((*fret == 0) != (next == 0)) openChanges = true;
        moved.frets.emplace_back(static_cast<int>(next));
    }
    // A finger that held a fret cannot hold an open string, nor the other way round.
    if (!openChanges) moved.fingers = fingers;
    moved.name = rename(name);
    return moved;
}

namespace {

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The regex module treats every Unicode line break as one (CR, LF, CRLF, VT,
// FF, NEL, LS, PS), so "^" and "$" of the line pattern do here too.
bool lineBreakEndsAt(std::string_view text, std::size_t at) {
    if (at == 0) return true;
    const char last = text[at - 1];
    if (last == '\n' || last == '\r' || last == '\v' || last == '\f') return true;
    const std::string_view before = text.substr(0, at);
    return before.ends_with("\xC2\x85") || before.ends_with("\xE2\x80\xA8") || before.ends_with("\xE2\x80\xA9");
}

bool lineBreakStartsAt(std::string_view text, std::size_t at) {
    if (at == text.size()) return true;
    const char first = text[at];
    if (first == '\n' || first == '\r' || first == '\v' || first == '\f') return true;
    const std::string_view after = text.substr(at);
    return after.starts_with("\xC2\x85") || after.starts_with("\xE2\x80\xA8") || after.starts_with("\xE2\x80\xA9");
}

// The next "define" at or after `from` (any ASCII case) that follows a "{"
// and white space only: the only places a define line can hold one. Braces
// are rare in a song, so this is a fast scan of the text.
std::size_t findDefineWord(std::string_view text, std::size_t from) {
    static constexpr std::string_view kWord = "define";
    for (std::size_t brace = text.find('{', from); brace != std::string_view::npos;
         brace = text.find('{', brace + 1)) {
        std::size_t at = brace + 1;
        while (at < text.size() && isAsciiSpace(text[at])) ++at;
        if (text.size() - at < kWord.size()) return std::string_view::npos;
        std::size_t i = 0;
        while (i < kWord.size() && (text[at + i] | 0x20) == kWord[i]) ++i;
        if (i == kWord.size()) return at;
    }
    return std::string_view::npos;
}

// The whole lines around a "define" at `word` that can be a define line:
// from the start of the line of the "{" before it to the end of the line of
// the first "}" after it. None when the text around cannot be one.
std::optional<std::pair<std::size_t, std::size_t>> defineLineAround(std::string_view text, std::size_t word) {
    std::size_t brace = word;
    while (brace > 0 && isAsciiSpace(text[brace - 1])) --brace;
    if (brace == 0 || text[brace - 1] != '{') return std::nullopt;
    std::size_t start = brace - 1;
    while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t')) --start;
    if (!lineBreakEndsAt(text, start)) return std::nullopt;
    const std::size_t close = text.find('}', word);
    if (close == std::string_view::npos) return std::nullopt;
    std::size_t end = close + 1;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
    if (!lineBreakStartsAt(text, end)) return std::nullopt;
    return std::pair{start, end};
}

}  // namespace

// Only the lines around a "define" go through the line pattern: a song is
// mostly lyrics and chords, and this runs on every transposition.
std::string ChordDefinition::transposeText(std::string_view chordPro, int semitones, const ChordRename& rename) {
    if (semitones == 0) return std::string(chordPro);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t word = findDefineWord(chordPro, 0); word != std::string_view::npos;
         word = findDefineWord(chordPro, word + 1)) {
        const auto line = defineLineAround(chordPro, word);
        if (!line || line->first < copied) continue;
        // The line holds "{ define[-instrument] :" and its first "}" closes it.
        if (!readDefineHead(chordPro, word)) continue;
        const std::string original(chordPro.substr(line->first, line->second - line->first));
        std::string replacement = original;
        if (const auto definition = parse(directiveBody(original))) {
            const auto moved = definition->shifted(semitones, rename);
            replacement = moved ? moved->toDirective() : std::string();
        }
        if (out.empty()) out.reserve(chordPro.size() + 16);
        out.append(chordPro, copied, line->first - copied);
        out += replacement;
        copied = line->second;
        word = copied;
    }
    if (copied == 0) return std::string(chordPro);
    out.append(chordPro, copied);
    return out;
}

namespace {

// Advances `i` past the pattern's "\s" (ECMAScript's white space and line
// terminators) at `i`; false, with `i` unchanged, on anything else.
bool skipsPatternSpace(std::string_view text, std::size_t& i) {
    if (i >= text.size()) return false;
    std::size_t next = i;
    if (!text::isEcmaScriptSpace(text::decodeUtf8(text, next))) return false;
    i = next;
    return true;
}

bool isNameWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The chord name of a define line whose "{" is at `brace`, read as
// "[ \t]*\{\s*define(?:-[\w-]+)?\s*:\s*(\S+)" reads it in any ASCII case:
// its first and end byte. The line start and the blanks before the brace
// are the caller's.
std::optional<std::pair<std::size_t, std::size_t>> defineNameAt(std::string_view text, std::size_t brace) {
    static constexpr std::string_view kWord = "define";
    std::size_t i = brace + 1;
    while (skipsPatternSpace(text, i)) {
    }
    for (const char letter : kWord) {
        if (i >= text.size() || (text[i] | 0x20) != letter) return std::nullopt;
        ++i;
    }
    if (i + 1 < text.size() && text[i] == '-' && isNameWordByte(text[i + 1])) {
        i += 2;
        while (i < text.size() && isNameWordByte(text[i])) ++i;
    }
    while (skipsPatternSpace(text, i)) {
    }
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    ++i;
    while (skipsPatternSpace(text, i)) {
    }
    const std::size_t name = i;
    while (i < text.size()) {
        std::size_t next = i;
        if (text::isEcmaScriptSpace(text::decodeUtf8(text, next))) break;
        i = next;
    }
    if (i == name) return std::nullopt;
    return std::pair{name, i};
}

std::string renamedByPattern(std::string_view chordPro, const ChordRename& rename) {
    const auto subject = text::toUtf16(chordPro);
    const auto result = namePattern().replaceAll(subject, [&](const text::RegexMatch& match) -> std::u16string {
        return std::u16string(*match.group(1)) + text::toUtf16(rename(match.str(2)));
    });
    return text::toUtf8(result);
}

}  // namespace

// The name pattern, multi-line and in any case, matches at a line start
// (after any line break the regex module knows) where blanks lead to a
// "{": a scan of the UTF-8 bytes finds the same lines without the UTF-16
// copy. Broken bytes, which the copy would turn into U+FFFD, take the
// pattern's way.
std::string ChordDefinition::renameText(std::string_view chordPro, const ChordRename& rename) {
    if (!readsBackAsWritten(chordPro)) return renamedByPattern(chordPro, rename);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t brace = chordPro.find('{'); brace != std::string_view::npos;
         brace = chordPro.find('{', brace + 1)) {
        std::size_t lineStart = brace;
        while (lineStart > 0 && (chordPro[lineStart - 1] == ' ' || chordPro[lineStart - 1] == '\t')) --lineStart;
        // A match never starts inside the one before it.
        if (lineStart < copied || !lineBreakEndsAt(chordPro, lineStart)) continue;
        const auto name = defineNameAt(chordPro, brace);
        if (!name) continue;
        std::string renamed = rename(chordPro.substr(name->first, name->second - name->first));
        if (!readsBackAsWritten(renamed)) renamed = text::toUtf8(text::toUtf16(renamed));
        if (out.empty()) out.reserve(chordPro.size() + 16);
        out.append(chordPro, copied, name->first - copied);
        out += renamed;
        copied = name->second;
        brace = copied - 1;
    }
    if (copied == 0) return std::string(chordPro);
    out.append(chordPro, copied);
    return out;
}

std::string ChordDefinition::toString() const {
    std::vector<std::string> fretTexts;
    for (const auto& fret : frets) fretTexts.push_back(fret ? std::to_string(*fret) : "none");
    return fmt::format("ChordDefinition(name: {}, frets: [{}], fingers: [{}], instrument: {})", name,
                       fmt::join(fretTexts, ", "), fmt::join(fingers, ", "), instrument.value_or("none"));
}

namespace {

std::optional<std::string> preferenceKeyOfName(std::string_view name) {
    const auto chord = ChordUtils::parseChord(name);
    if (!chord) return std::nullopt;
    return ChordDiagramRepository::preferenceKey(*chord);
}

}  // namespace

const AuthoredChordShapes& AuthoredChordShapes::empty() {
    static const AuthoredChordShapes k;
    return k;
}

AuthoredChordShapes AuthoredChordShapes::of(const ChordProDocument& document,
                                            std::optional<FrettedInstrument> instrument, int semitones) {
    if (!instrument) return empty();
    const std::string instrumentName(enumName(*instrument));
    const ChordRename rename = [semitones](std::string_view name) {
        return ChordTransposer::transposeChord(name, semitones, ChordNotation::angloSaxon,
                                               PreferredAccidentals::automatic);
    };
    AuthoredChordShapes result;
    for (const auto& line : document.lines) {
        if (!line.directive) continue;
        const auto definition = ChordDefinition::parse(*line.directive);
        if (!definition) continue;
        if (definition->instrument && *definition->instrument != instrumentName) continue;
        const auto moved = definition->shifted(semitones, rename);
        if (!moved) continue;
        const auto key = preferenceKeyOfName(moved->name);
        if (!key || result._shapes.contains(*key)) continue;
        result._shapes.emplace(*key, moved->toVoicing());
    }
    return result;
}

std::optional<ChordVoicing> AuthoredChordShapes::operator[](std::string_view chordName) const {
    if (_shapes.empty()) return std::nullopt;
    const auto key = preferenceKeyOfName(chordName);
    if (!key) return std::nullopt;
    auto found = _shapes.find(*key);
    if (found == _shapes.end()) return std::nullopt;
    return found->second;
}

}  // namespace bramet
