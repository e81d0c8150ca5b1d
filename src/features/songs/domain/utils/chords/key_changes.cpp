/*
 * Makes one pass over the lines and carries the latest {key} value forward, so entry i of the
 * result always belongs to line i.
 */
#include "features/songs/domain/utils/chords/key_changes.hpp"

#include "core/text/text.hpp"

namespace bramet {

namespace {

bool isContent(const ChordProLine& line) { return !line.directive && !line.isEmpty(); }

}  // namespace

std::optional<std::string> KeyChanges::keyOf(const ChordProLine& line) {
    if (!line.directive) return std::nullopt;
    const std::string_view directive = *line.directive;
    const std::size_t colon = directive.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // The whole name is compared after trimming and lowercasing, so " Key : G" gives "G" while
    // "x_key_ignored: G" gives none.
    if (text::toLower(text::trim(directive.substr(0, colon))) != "key") return std::nullopt;
    std::string value = text::trim(directive.substr(colon + 1));
    if (value.empty()) return std::nullopt;
    return value;
}

std::vector<std::optional<std::string>> KeyChanges::of(const ChordProDocument& document) {
    std::vector<std::optional<std::string>> keys;
    keys.reserve(document.lines.size());
    std::optional<std::string> current;
    bool contentSeen = false;
    for (const auto& line : document.lines) {
        if (contentSeen) {
            // A {key} without a value yields none here and leaves the earlier key in force.
            if (auto key = keyOf(line)) current = std::move(key);
        }
        if (isContent(line)) contentSeen = true;
        keys.push_back(current);
    }
    return keys;
}

}  // namespace bramet
