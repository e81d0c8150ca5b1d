/*
 * Searches a text for a song path on the site's host and puts that path behind the canonical
 * origin. Pattern and origin take the host from the same SongSite value, escaped in the pattern so
 * that it matches literally.
 */
#include "features/ug_import/domain/utils/worship_together_link.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

std::string WorshipTogetherLink::canonicalOrigin() {
    return "https://www." + std::string(SongSite::worshipTogether.host());
}

std::optional<std::string> WorshipTogetherLink::find(std::string_view value) {
    // Not anchored at its end: of a longer address only the song's own path is taken.
    static const text::Regex kPattern(
        R"(https?://(?:www\.)?)" + text::Regex::escape(SongSite::worshipTogether.host()) +
            R"((/(?:songs|es/canciones|pt/cancoes)/[A-Za-z0-9_-]+/?))",
        text::RegexOption::caseInsensitive);
    const std::u16string subject = text::toUtf16(value);
    const auto match = kPattern.search(subject);
    if (!match) return std::nullopt;
    std::string path = match->str(1);
    // Makes "/songs/name" and "/songs/name/" give the same link.
    if (!path.ends_with('/')) path += '/';
    return canonicalOrigin() + path;
}

}  // namespace bramet
