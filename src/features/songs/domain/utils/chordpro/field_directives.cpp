/*
 * Pulls time signature, duration and capo directives out of a song text and leaves the rest as its
 * body. Each line is first parsed into a name and value, then offered to the result, which either
 * claims it and so removes it from the text or refuses it and so keeps it. Claiming depends on the
 * value as well as the name, so a malformed directive stays visible in the body.
 */
#include "features/songs/domain/utils/chordpro/field_directives.hpp"

#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"
#include "features/songs/domain/utils/chordpro/duration_format.hpp"
#include "features/songs/domain/utils/chordpro/time_signature.hpp"

namespace bramet {

namespace {

using text::Regex;

// The text between the braces of a line that is one directive: blanks or
// tabs, "{", anything up to the first "}" (at least one character), "}",
// blanks or tabs and at most one CR at the very end. A scan of the bytes:
// every character it looks for is ASCII, and a broken byte never joins an
// ASCII one, so it finds what the same rule finds in the decoded text.
std::optional<std::string_view> directiveLineInner(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size() || line[at] != '{') return std::nullopt;
    // The search starts after the brace and stops at the first "}", so a second directive on the
    // line makes the end test below fail.
    const std::size_t close = line.find('}', at + 1);
    if (close == std::string_view::npos || close == at + 1) return std::nullopt;
    std::size_t end = close + 1;
    while (end < line.size() && (line[end] == ' ' || line[end] == '\t')) ++end;
    if (end < line.size() && line[end] == '\r') ++end;
    if (end != line.size()) return std::nullopt;
    return line.substr(at + 1, close - at - 1);
}

// Lets plain ASCII skip the round trip through UTF-16, which would not change it.
bool fieldDirectivesAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The colon after the meta name is optional: "time 6/8" and "time: 6/8" both give "time" and
// "6/8".
const Regex& metaInnerPattern() {
    static const Regex k(R"(^([A-Za-z_][\w-]*)\s*:?\s*(.*)$)");
    return k;
}

bool isCapoValue(std::string_view value) {
    return (value.size() == 1 || value.size() == 2) &&
           value.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string DirectivePair::toString() const {
    return RecordText("DirectivePair").field("key", key).field("value", value).str();
}

std::string FieldDirectives::toString() const {
    return RecordText("FieldDirectives").field("durationSec", durationSec).field("timeSignature", timeSignature)
        .field("capo", capo).field("body", body).field("found", found).str();
}

std::optional<DirectivePair> parseDirectiveLine(std::string_view line) {
    const auto found = directiveLineInner(line);
    if (!found) return std::nullopt;
    // Broken bytes read as U+FFFD, as the text module reads them everywhere.
    const std::string inner = fieldDirectivesAscii(*found) ? std::string(*found) : text::toUtf8(text::toUtf16(*found));
    const std::size_t colon = inner.find(':');
    // Only the first colon splits, so "duration: 4:05" keeps "4:05" whole. Without a colon the
    // count is npos and the key is the entire text; the empty value then gives none below.
    std::string key = text::toLower(text::trim(std::string_view(inner).substr(0, colon)));
    std::string value = colon == std::string::npos ? std::string() : text::trim(std::string_view(inner).substr(colon + 1));
    if (key == "meta") {
        const std::u16string meta = text::toUtf16(value);
        const auto mm = metaInnerPattern().search(meta);
        if (!mm) return std::nullopt;
        // The inner name replaces "meta", so "{meta: capo 2}" and "{capo: 2}" reach `take` as the
        // same pair.
        key = text::toLower(mm->str(1));
        value = text::trim(mm->str(2));
    }
    if (key.empty() || value.empty()) return std::nullopt;
    return DirectivePair{std::move(key), std::move(value)};
}

bool FieldDirectives::take(const DirectivePair& pair) {
    if (pair.key == "time") {
        // "time" can mean either field, and the value decides: a slash means a signature,
        // otherwise a colon means a duration. "{time: 4}" has neither and stays in the text.
        if (pair.value.find('/') != std::string::npos) {
            if (const auto signature = normalizeTimeSignature(pair.value)) {
                if (!timeSignature) timeSignature = signature;
                return true;
            }
        } else if (pair.value.find(':') != std::string::npos) {
            if (const auto seconds = parseDuration(pair.value)) {
                if (!durationSec) durationSec = seconds;
                return true;
            }
        }
    } else if (pair.key == "duration") {
        if (const auto seconds = parseDuration(pair.value)) {
            if (!durationSec) durationSec = seconds;
            return true;
        }
    } else if (pair.key == "capo" && isCapoValue(pair.value)) {
        // Cannot throw, since isCapoValue has allowed only one or two digits. Capo 0 sets nothing,
        // yet its line is still taken out.
        const int value = std::stoi(pair.value);
        if (value > 0 && !capo) capo = value;
        return true;
    }
    return false;
}

FieldDirectives FieldDirectives::extract(std::string_view text) {
    FieldDirectives out;
    if (text.find('{') == std::string_view::npos) {
        out.body = std::string(text);
        return out;
    }
    std::vector<std::string> kept;
    bool taken = false;
    for (auto& line : text::splitLines(text)) {
        const auto pair = parseDirectiveLine(line);
        if (pair && out.take(*pair)) {
            taken = true;
        } else {
            // The pair holds its own strings, so the line can be moved away here.
            kept.push_back(std::move(line));
        }
    }
    // With nothing claimed the input is returned byte for byte, leading blank lines included.
    if (!taken) {
        out = FieldDirectives{};
        out.body = std::string(text);
        return out;
    }
    // Directives taken from the top can leave blank lines there, so the body starts at its first
    // line with content. If all remaining lines are blank, it is empty.
    std::size_t first = 0;
    while (first < kept.size() && text::isBlank(kept[first])) ++first;
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(first));
    out.body = text::join(kept, "\n");
    out.found = true;
    return out;
}

}  // namespace bramet
