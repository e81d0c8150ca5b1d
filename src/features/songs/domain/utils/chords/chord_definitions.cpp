#include "features/songs/domain/utils/chords/chord_definitions.hpp"

#include <algorithm>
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

namespace bramet {

namespace {

using text::Regex;
using text::RegexOption;

const Regex& defineDirectivePattern() {
    static const Regex k(R"(^\s*define(?:-([\w-]+))?\s*:\s*(.+?)\s*$)", RegexOption::caseInsensitive);
    return k;
}

const Regex& linePattern() {
    static const Regex k(R"(^[ \t]*\{\s*define(?:-[\w-]+)?\s*:[^}]*\}[ \t]*$)",
                         RegexOption::caseInsensitive | RegexOption::multiLine);
    return k;
}

const Regex& namePattern() {
    static const Regex k(R"(^([ \t]*\{\s*define(?:-[\w-]+)?\s*:\s*)(\S+))",
                         RegexOption::caseInsensitive | RegexOption::multiLine);
    return k;
}

bool isValueToken(std::string_view token) {
    static const Regex k(R"(^(?:-?\d+|[xXnN])$)");
    return k.test(token);
}

bool isMutedToken(std::string_view token) {
    const auto lower = text::toLower(token);
    return lower == "x" || lower == "n" || lower == "-1";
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
    const auto subject = text::toUtf16(directive);
    const auto match = defineDirectivePattern().search(subject);
    if (!match) return std::nullopt;
    const auto tokens = chord_text::splitAtWhiteSpace(match->str(2));
    if (tokens.size() < 2) return std::nullopt;

    long long baseFret = 1;
    std::vector<std::string> fretTokens;
    std::vector<std::string> fingerTokens;
    std::size_t i = 1;
    while (i < tokens.size()) {
        const auto keyword = text::toLower(tokens[i]);
        if (keyword == "base-fret") {
            if (i + 1 >= tokens.size()) return std::nullopt;
            const auto value = chord_text::parseInt(tokens[i + 1]);
            if (!value || *value < 1) return std::nullopt;
            baseFret = *value;
            i += 2;
        } else if (keyword == "frets" || keyword == "fingers") {
            auto& target = keyword == "frets" ? fretTokens : fingerTokens;
            if (keyword == "frets") target.clear();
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
    if (match->group(1)) definition.instrument = text::toLower(match->str(1));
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

std::string ChordDefinition::toDirective() const {
    const int base = CustomChordShapeCodec::baseFretOf(frets);
    std::vector<std::string> fretSymbols;
    for (const auto& fret : frets) {
        if (!fret) fretSymbols.emplace_back("x");
        else if (*fret == 0) fretSymbols.emplace_back("0");
        else fretSymbols.push_back(std::to_string(*fret - base + 1));
    }
    std::string out = "{define";
    if (instrument) out += "-" + *instrument;
    out += fmt::format(": {} base-fret {} frets {}", name, base, fmt::join(fretSymbols, " "));
    if (!fingers.empty()) out += fmt::format(" fingers {}", fmt::join(fingers, " "));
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

// The whole lines around a "define" at `word` that linePattern() could
// match: from the start of the line of the "{" before it to the end of the
// line of the first "}" after it. None when the text around cannot match.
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
        const std::string original(chordPro.substr(line->first, line->second - line->first));
        if (!linePattern().fullMatch(text::toUtf16(original))) continue;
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

std::string ChordDefinition::renameText(std::string_view chordPro, const ChordRename& rename) {
    const auto subject = text::toUtf16(chordPro);
    const auto result = namePattern().replaceAll(subject, [&](const text::RegexMatch& match) -> std::u16string {
        return std::u16string(*match.group(1)) + text::toUtf16(rename(match.str(2)));
    });
    return text::toUtf8(result);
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
