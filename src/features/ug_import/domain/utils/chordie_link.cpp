#include "features/ug_import/domain/utils/chordie_link.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

std::string ChordieLink::canonicalOrigin() { return "https://www." + std::string(SongSite::chordie.host()); }

std::optional<std::string> ChordieLink::find(std::string_view value) {
    // A source-songs number must end where the path ends: "123abc" is no song.
    static const text::Regex kPattern(R"(https?://(?:www\.)?)" + text::Regex::escape(SongSite::chordie.host()) +
                                          R"((/chord\.pere/[^\s?#"<>]+|/source-songs/\d+(?=[/?#\s"<>]|$)))",
                                      text::RegexOption::caseInsensitive);
    const std::u16string subject = text::toUtf16(value);
    const auto match = kPattern.search(subject);
    if (!match) return std::nullopt;
    std::string path = match->str(1);
    // Lower-cased for this test only, since the pattern ignores case and "/Source-Songs/12"
    // matches too. The capture ends with the digits, so the slash added below never doubles one.
    const bool sourceSong = text::asciiLower(path).starts_with("/source-songs/");
    return canonicalOrigin() + path + (sourceSong ? "/" : "");
}

}  // namespace bramet
