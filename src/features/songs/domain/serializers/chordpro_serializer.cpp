#include "features/songs/domain/serializers/chordpro_serializer.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chordpro/directive_value.hpp"
#include "features/songs/domain/utils/chordpro/duration_format.hpp"
#include "features/songs/domain/utils/chordpro/field_directives.hpp"

namespace bramet {

namespace {

constexpr std::size_t kMaxStemLength = 120;

// Header fields the serializer writes itself; in the body they would repeat
// or contradict the header. `[^}]*` and `\s*` may cross a line break, so a
// directive broken over two lines is one match and goes whole.
const text::Regex& headerDirective() {
    static const text::Regex k(R"(^[ \t]*\{\s*(title|t|artist|subtitle|key|tempo|bpm|capo)\s*:([^}]*)\}[ \t]*\r?$)",
                               text::RegexOption::multiLine | text::RegexOption::caseInsensitive);
    return k;
}

// Whether a stretch of whole lines holds the start of the song: a line that
// is not blank and not a directive with a value, as the metadata reader
// decides where the header ends.
bool startsBody(std::string_view lines) {
    for (const auto& line : text::splitLines(lines)) {
        if (!text::isBlank(line) && !parseDirectiveLine(line)) return true;
    }
    return false;
}

// Empties the header directives of the body (a line's characters go, its
// line break stays). Key lines are the exception: the header's own key lines
// go only when the written header has a key to replace them; a key line
// after the start of the song is a key change and stays, moved with the song.
std::string emptyHeaderDirectives(std::string_view body, bool headerHasKey, int transposition) {
    if (body.find('{') == std::string_view::npos) return std::string(body);
    const std::u16string source = text::toUtf16(body);
    std::u16string out;
    out.reserve(source.size());
    std::size_t at = 0;
    bool bodyStarted = false;
    for (const auto& match : headerDirective().all(source)) {
        const std::u16string_view before = std::u16string_view(source).substr(at, match.start() - at);
        out += before;
        bodyStarted = bodyStarted || startsBody(text::toUtf8(before));
        at = match.end();
        const bool isKey = text::asciiLower(match.str(1)) == "key";
        if (!isKey || (!bodyStarted && headerHasKey)) continue;
        if (transposition == 0) {
            out += *match.group(0);
            continue;
        }
        const std::string value = text::trim(match.str(2));
        out += text::toUtf16("{" + match.str(1) + ": " + ChordTransposer::transposeChord(value, transposition) + "}");
    }
    out += std::u16string_view(source).substr(at);
    return text::toUtf8(out);
}

std::string trimBlankLines(std::string_view body) {
    std::vector<std::string> lines = text::splitLines(text::replaceAll(body, "\r\n", "\n"));
    std::size_t first = 0;
    std::size_t last = lines.size();
    while (first < last && text::isBlank(lines[first])) ++first;
    while (last > first && text::isBlank(lines[last - 1])) --last;
    return text::join(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                               lines.begin() + static_cast<std::ptrdiff_t>(last)),
                      "\n");
}

void writeDirective(std::string& out, std::string_view name, std::string_view value) {
    out += '{';
    out += name;
    out += ": ";
    out += directiveValue(value);
    out += "}\n";
}

bool isControlCodePoint(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

bool isInvalidPathChar(char32_t c) {
    switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return true;
        default:
            return false;
    }
}

std::string cleanStem(std::string_view input) {
    // White-space runs first, so tabs and line breaks become blanks before the
    // control characters are dropped.
    static const text::Regex kWhitespaceRun(R"(\s+)");
    const std::string spaced = kWhitespaceRun.replaceAll(input, " ");
    std::string replaced;
    replaced.reserve(spaced.size());
    for (std::size_t i = 0; i < spaced.size();) {
        const char32_t c = text::decodeUtf8(spaced, i);
        if (isControlCodePoint(c)) continue;
        text::appendUtf8(replaced, isInvalidPathChar(c) ? U'_' : c);
    }
    std::string stem = text::trim(replaced);
    if (text::utf16Length(stem) > kMaxStemLength) stem = text::cutUtf16(stem, kMaxStemLength);
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
    return stem;
}

}  // namespace

std::string ChordProSerializer::serialize(std::string_view title, const std::optional<std::string>& artist,
                                          const std::optional<std::string>& key, std::optional<int> tempo,
                                          const std::optional<std::string>& timeSignature,
                                          std::optional<int> durationSec, std::optional<int> capo,
                                          const std::vector<ScoreMediaLink>& mediaLinks, std::string_view body,
                                          int transposition) {
    const FieldDirectives fields = FieldDirectives::extract(body);
    const std::optional<int> duration = durationSec ? durationSec : fields.durationSec;
    const std::optional<std::string> time = timeSignature ? timeSignature : fields.timeSignature;
    const std::optional<int> capoFret = capo ? capo : fields.capo;

    std::optional<std::string> writtenKey;
    if (key && !key->empty()) {
        writtenKey = transposition != 0 ? ChordTransposer::transposeChord(*key, transposition) : *key;
    }

    std::string bodyText = emptyHeaderDirectives(fields.body, writtenKey.has_value(), transposition);
    if (transposition != 0) bodyText = ChordTransposer::transposeText(bodyText, transposition);
    bodyText = trimBlankLines(bodyText);

    std::string out;
    writeDirective(out, "title", title);
    if (artist && !artist->empty()) writeDirective(out, "artist", *artist);
    if (writtenKey) writeDirective(out, "key", *writtenKey);
    if (tempo) writeDirective(out, "tempo", std::to_string(*tempo));
    if (time) writeDirective(out, "time", *time);
    if (duration) writeDirective(out, "duration", formatDuration(*duration));
    if (capoFret && *capoFret > 0) writeDirective(out, "capo", std::to_string(*capoFret));
    for (const auto& link : mediaLinks) {
        if (link.kind != ScoreMediaKind::localAudio) writeDirective(out, "x_bramet_listen", link.url);
    }
    if (bodyText.empty()) return out;
    out += '\n';
    out += bodyText;
    out += '\n';
    return out;
}

std::string ChordProSerializer::safeFileStem(std::string_view title, std::string_view fallback) {
    std::string stem = cleanStem(title);
    if (!stem.empty()) return stem;
    // The fallback names a file as well, so it obeys the same rules.
    std::string cleanFallback = cleanStem(fallback);
    return cleanFallback.empty() ? std::string("score") : cleanFallback;
}

}  // namespace bramet
