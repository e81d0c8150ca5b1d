#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"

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

    const std::u16string joined = joinBrokenDirectives(normalizeLineEndings(std::u16string_view(text::toUtf16(text))));
    std::vector<std::string> body;
    bool bodyStarted = false;
    bool taken = false;
    for (auto& line : text::splitLines(text::toUtf8(joined))) {
        const auto pair = parseDirectiveLine(line);
        if (!pair) {
            // The file's own comments come before the song as often as in it.
            if (!text::isBlank(line) && !ChordProParser::isCommentLine(line)) bodyStarted = true;
            body.push_back(std::move(line));
            continue;
        }
        std::string value = singleLine(pair->value);
        bool take = false;
        if (!value.empty()) {
            const std::string& key = pair->key;
            if (key == "title" || key == "t") {
                result.title = std::move(value);
                take = true;
            } else if (key == "artist" || key == "a" ||
                       (subtitles == SubtitleLines::artist && (key == "subtitle" || key == "st"))) {
                result.artist = std::move(value);
                take = true;
            } else if (key == "key") {
                // After the body has started a key line is a key change.
                if (!bodyStarted) {
                    result.key = std::move(value);
                    take = true;
                }
            } else if (key == "tempo" || key == "bpm") {
                if (const auto bpm = parseWholeNumber(value)) {
                    result.bpm = bpm;
                    take = true;
                }
            } else if (key == "x_bramet_listen") {
                if (const auto url = MediaLinkParser::sanitize(value)) {
                    const int position = static_cast<int>(result.mediaLinks.size());
                    result.mediaLinks.push_back(
                        ScoreMediaLink{MediaLinkParser::kindOf(*url), *url, std::nullopt, position});
                }
                take = true;  // an unusable link is dropped, not left in the text
            }
        }
        if (take) {
            taken = true;
        } else {
            body.push_back(std::move(line));
        }
    }

    FieldDirectives fields = FieldDirectives::extract(text::join(body, "\n"));
    std::vector<std::string> lines = text::splitLines(fields.body);
    std::size_t first = 0;
    while (first < lines.size() && text::isBlank(lines[first])) ++first;
    if (first > 0) {
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
        fields.body = text::join(lines, "\n");
    }
    result.durationSec = fields.durationSec;
    result.timeSignature = std::move(fields.timeSignature);
    result.capo = fields.capo;
    result.body = std::move(fields.body);
    result.hasMetadata = taken || fields.found;
    return result;
}

}  // namespace bramet
