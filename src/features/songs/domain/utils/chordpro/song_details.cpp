/*
 * Reads the song-detail directives out of a text and writes a new set of them at its top. detailOf
 * decides whether a line is a detail, and both read and write rely on it, so the lines write
 * removes are the same ones read reports. lineOf does the reverse and turns a pair into a
 * directive line. A change to the names detailOf accepts therefore also changes what write
 * deletes.
 */
#include "features/songs/domain/utils/chordpro/song_details.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chordpro/directive_value.hpp"

namespace bramet {

namespace {

using text::Regex;

const Regex& directiveBodyPattern() {
    static const Regex k(R"(^[ \t]*\{([^}]+)\}[ \t]*\r?$)");
    return k;
}

const Regex& detailsMetaInnerPattern() {
    static const Regex k(R"(^([A-Za-z_][\w-]*)\s*:?\s*(.*)$)");
    return k;
}

const Regex& whiteSpaceRunPattern() {
    static const Regex k(R"(\s+)");
    return k;
}

constexpr std::array<std::string_view, 7> kDetailNames{"composer", "lyricist", "arranger", "album",
                                                       "year",     "copyright", "subtitle"};

// Meta names that the version keeps as fields or that belong to other readers.
constexpr std::array<std::string_view, 13> kReservedMetaNames{
    "title", "t", "artist", "a", "key", "tempo", "bpm", "time", "duration", "capo", "tag", "sorttitle", "sortartist"};

bool isDetailName(std::string_view name) {
    return std::find(kDetailNames.begin(), kDetailNames.end(), name) != kDetailNames.end();
}

// Takes the value from parseDirectiveLine but reads the name from the line again, to tell a plain
// directive from a meta one. "{st: Live}" gives subtitle, "{meta: Album X}" gives album, and
// "{meta: Producer Ann}" keeps "Producer" as written.
std::optional<DirectivePair> detailOf(std::string_view line) {
    const auto pair = parseDirectiveLine(line);
    if (!pair) return std::nullopt;
    const std::u16string subject = text::toUtf16(line);
    const auto body = directiveBodyPattern().search(subject);
    if (!body) return std::nullopt;
    const std::string inner = body->str(1);
    const std::size_t colon = inner.find(':');
    const std::string name = text::toLower(text::trim(std::string_view(inner).substr(0, colon)));

    if (name == "meta") {
        const std::u16string meta = text::toUtf16(text::trim(std::string_view(inner).substr(colon + 1)));
        const auto m = detailsMetaInnerPattern().search(meta);
        if (!m) return std::nullopt;
        const std::string written = m->str(1);
        const std::string lower = text::toLower(written);
        if (isDetailName(lower)) return DirectivePair{lower, pair->value};
        const bool reserved =
            std::find(kReservedMetaNames.begin(), kReservedMetaNames.end(), lower) != kReservedMetaNames.end();
        // Reserved names and those starting with "x_" are not details, so write leaves their lines
        // where they are.
        if (!reserved && !lower.starts_with("x_")) return DirectivePair{written, pair->value};
        return std::nullopt;
    }
    if (name == "st") return DirectivePair{"subtitle", pair->value};
    if (isDetailName(name)) return pair;
    return std::nullopt;
}

std::optional<std::string> lineOf(const DirectivePair& detail) {
    const std::string key = text::trim(detail.key);
    const std::string value = text::trim(detail.value);
    // A blank name or value produces no line, so clearing a detail deletes its directive.
    if (key.empty() || value.empty()) return std::nullopt;
    if (isDetailName(key)) return "{" + key + ": " + directiveValue(value) + "}";
    // A meta name ends at the first blank, so "recorded at" is written as "recorded_at"; otherwise
    // "at" would be read back as part of the value.
    const std::u16string metaKey = text::toUtf16(directiveValue(key));
    return "{meta: " + text::toUtf8(whiteSpaceRunPattern().replaceAll(metaKey, std::u16string_view(u"_"))) + " " +
           directiveValue(value) + "}";
}

}  // namespace

std::vector<DirectivePair> SongDetails::read(std::string_view text) {
    std::vector<DirectivePair> out;
    if (text.find('{') == std::string_view::npos) return out;
    for (const auto& line : text::splitLines(text)) {
        if (auto detail = detailOf(line)) out.push_back(std::move(*detail));
    }
    return out;
}

std::string SongDetails::write(std::string_view text, const std::vector<DirectivePair>& details) {
    // Order counts in this comparison: the same details in another order still cause a rewrite.
    if (read(text) == details) return std::string(text);

    // One CRLF anywhere is enough for the added lines to end in CR as well, which the join with LF
    // completes.
    const bool crlf = text.find("\r\n") != std::string_view::npos;
    std::vector<std::string> kept;
    bool removed = false;
    for (auto& line : text::splitLines(text)) {
        if (detailOf(line)) {
            removed = true;
        } else {
            kept.push_back(std::move(line));
        }
    }
    std::vector<std::string> added;
    for (const auto& detail : details) {
        if (auto line = lineOf(detail)) added.push_back(crlf ? *line + "\r" : *line);
    }
    // With nothing to remove or add, the text returns before the step below can strip its leading
    // blank lines.
    if (!removed && added.empty()) return std::string(text);

    std::size_t first = 0;
    while (first < kept.size() && text::isBlank(kept[first])) ++first;
    // Leading blank lines go because a fresh separator follows; without this, repeated writes
    // would stack them up. Setting album to B in "{album: A}", "", "La" gives "{album: B}", "",
    // "La".
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(first));

    std::vector<std::string> lines = std::move(added);
    if (!lines.empty() && !kept.empty()) lines.emplace_back(crlf ? "\r" : "");
    for (auto& line : kept) lines.push_back(std::move(line));
    return text::join(lines, "\n");
}

}  // namespace bramet
