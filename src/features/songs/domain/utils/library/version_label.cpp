/*
 * Tidies version labels and proposes one from a version's source address. The proposal takes the
 * known site's short name, or else the name SourceNote finds, and numbers it until no existing
 * label equals it regardless of case. Both functions cut through cutTo, so the length limit is
 * measured in UTF-16 units throughout.
 */
#include "features/songs/domain/utils/library/version_label.hpp"

#include <set>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chordpro/source_note.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

namespace {

std::string cutTo(const std::string& text, std::size_t units) {
    if (text::utf16Length(text) <= units) return text;
    // A cut can land just after a blank; trimming again keeps the label free of a trailing one.
    return text::trimRight(text::cutUtf16(text, units));
}

}  // namespace

std::optional<std::string> normalizeVersionLabel(std::optional<std::string_view> label) {
    if (!label) return std::nullopt;
    static const text::Regex kSpace(R"(\s+)");
    std::string collapsed = text::trim(kSpace.replaceAll(*label, " "));
    if (collapsed.empty()) return std::nullopt;
    return cutTo(collapsed, kMaxVersionLabelLength);
}

std::optional<std::string> sourceVersionLabel(const std::optional<std::string>& sourceUrl,
                                              const std::vector<std::optional<std::string>>& existingLabels) {
    if (!sourceUrl) return std::nullopt;
    std::optional<std::string> sourceName;
    if (auto site = SongSite::ofUrl(*sourceUrl)) {
        sourceName = std::string(site->shortName());
    } else {
        sourceName = SourceNote::sourceName(sourceUrl);
    }
    if (!sourceName) return std::nullopt;
    std::set<std::string> taken;
    for (const auto& label : existingLabels) {
        if (!label) continue;
        // Existing labels get the same normal form as the candidate, so extra blanks or capitals
        // cannot hide a clash.
        if (auto normal = normalizeVersionLabel(*label)) taken.insert(text::toLower(*normal));
    }
    auto base = normalizeVersionLabel(*sourceName);
    if (!base) return std::nullopt;
    std::string candidate = *base;
    for (int n = 2; taken.contains(text::toLower(candidate)); ++n) {
        std::string suffix = " " + std::to_string(n);
        // Shortens the base, not the previous candidate, so numbers replace each other: "Site",
        // "Site 2", "Site 3". The suffix is ASCII, so its byte size equals its UTF-16 length, and
        // " 10" takes three units from the limit.
        candidate = cutTo(*base, kMaxVersionLabelLength - suffix.size()) + suffix;
    }
    return candidate;
}

}  // namespace bramet
