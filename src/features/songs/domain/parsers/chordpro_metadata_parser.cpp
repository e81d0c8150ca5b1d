#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"

#include <algorithm>
#include <charconv>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/chordpro/field_directives.hpp"
#include "features/songs/domain/utils/chordpro/line_endings.hpp"
#include "features/songs/domain/utils/media/media_link_parser.hpp"

namespace bramet {

namespace {

using text::Regex;

// A named directive whose value runs over one or two more lines without
// braces, as text wrapped by a mail program or a narrow editor leaves it.
const Regex& brokenDirectivePattern() {
    static const Regex k(R"(^[ \t]*\{[ \t]*[A-Za-z_][\w-]*[ \t]*:[^{}\n]*(?:\n[^{}\n]*){1,2}\}[ \t]*$)",
                         text::RegexOption::multiLine);
    return k;
}

const Regex& breakWithBlanksPattern() {
    static const Regex k(R"([ \t]*\n[ \t]*)");
    return k;
}

std::u16string joinBrokenDirectives(std::u16string_view text) {
    if (text.find(u'{') == std::u16string_view::npos) return std::u16string(text);
    return brokenDirectivePattern().replaceAll(text, [](const text::RegexMatch& m) {
        return breakWithBlanksPattern().replaceAll(*m.group(0), std::u16string_view(u" "));
    });
}

// A whole number with an optional sign; out of range reads as none.
std::optional<int> parseWholeNumber(std::string_view value) {
    std::string_view digits = value;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// Whether the broken-directive pattern can match at all: it needs a "{"
// whose next brace is a "}" on a later line. Most texts close every
// directive on its own line and skip the pattern and its UTF-16 copy.
bool mayHoldBrokenDirective(std::string_view text) {
    for (std::size_t open = text.find('{'); open != std::string_view::npos;) {
        const std::size_t next = text.find_first_of("{}", open + 1);
        if (next == std::string_view::npos) return false;
        if (text[next] == '}' && text.substr(open, next - open).find('\n') != std::string_view::npos) return true;
        open = text[next] == '{' ? next : text.find('{', next + 1);
    }
    return false;
}

// Takes a header directive's value into `result`: the last title, artist
// and numeric tempo win, and the last key before the body starts (a later
// key line is a key change). False leaves the line to the other fields.
bool takeHeaderField(ChordProMetadataResult& result, const DirectivePair& pair, SubtitleLines subtitles,
                     bool bodyStarted) {
    std::string value = singleLine(pair.value);
    if (value.empty()) return false;
    const std::string& key = pair.key;
    if (key == "title" || key == "t") {
        result.title = std::move(value);
        return true;
    }
    if (key == "artist" || key == "a" || (subtitles == SubtitleLines::artist && (key == "subtitle" || key == "st"))) {
        result.artist = std::move(value);
        return true;
    }
    if (key == "key") {
        if (bodyStarted) return false;
        result.key = std::move(value);
        return true;
    }
    if (key == "tempo" || key == "bpm") {
        const auto bpm = parseWholeNumber(value);
        if (!bpm) return false;
        result.bpm = bpm;
        return true;
    }
    if (key == "x_bramet_listen") {
        if (const auto url = MediaLinkParser::sanitize(value)) {
            const int position = static_cast<int>(result.mediaLinks.size());
            result.mediaLinks.push_back(ScoreMediaLink{MediaLinkParser::kindOf(*url), *url, std::nullopt, position});
        }
        return true;  // an unusable link is dropped, not left in the text
    }
    return false;
}

}  // namespace

std::string ChordProMetadataResult::toString() const {
    return RecordText("ChordProMetadataResult").field("title", title).field("artist", artist).field("key", key)
        .field("bpm", bpm).field("durationSec", durationSec).field("timeSignature", timeSignature)
        .field("capo", capo).field("mediaLinks", mediaLinks).field("body", body).field("hasMetadata", hasMetadata)
        .str();
}

ChordProMetadataResult ChordProMetadataParser::extract(std::string_view text, SubtitleLines subtitles) const {
    ChordProMetadataResult result;
    if (text.empty()) return result;

    // The text is read as UTF-8 bytes; broken bytes read as U+FFFD first, as
    // the text module reads them everywhere.
    std::string cleaned;
    if (!readsBackAsWritten(text)) {
        cleaned = text::toUtf8(text::toUtf16(text));
        text = cleaned;
    }
    std::string joined = normalizeLineEndings(text);
    if (mayHoldBrokenDirective(joined)) joined = text::toUtf8(joinBrokenDirectives(text::toUtf16(joined)));

    // Each line's directive is read once, for the header fields and then for
    // the time, duration and capo fields.
    std::vector<std::string_view> body;
    FieldDirectives fields;
    bool bodyStarted = false;
    bool taken = false;
    const std::string_view all = joined;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        const std::string_view line = all.substr(start, end - start);
        const auto pair = parseDirectiveLine(line);
        if (!pair) {
            // The file's own comments come before the song as often as in it.
            if (!text::isBlank(line) && !ChordProParser::isCommentLine(line)) bodyStarted = true;
            body.push_back(line);
        } else if (takeHeaderField(result, *pair, subtitles, bodyStarted)) {
            taken = true;
        } else if (fields.take(*pair)) {
            fields.found = true;
        } else {
            body.push_back(line);
        }
        if (end == all.size()) break;
        start = end + 1;
    }

    std::size_t first = 0;
    while (first < body.size() && text::isBlank(body[first])) ++first;
    std::size_t size = 0;
    for (std::size_t i = first; i < body.size(); ++i) size += body[i].size() + 1;
    result.body.reserve(size);
    for (std::size_t i = first; i < body.size(); ++i) {
        if (i > first) result.body.push_back('\n');
        result.body.append(body[i]);
    }
    result.durationSec = fields.durationSec;
    result.timeSignature = std::move(fields.timeSignature);
    result.capo = fields.capo;
    result.hasMetadata = taken || fields.found;
    return result;
}

}  // namespace bramet
