#include "features/ug_import/domain/utils/accordi_spartiti_link.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/uri.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

std::string AccordiSpartitiLink::canonicalOrigin() {
    return "https://www." + std::string(SongSite::accordiSpartiti.host());
}

std::optional<std::string> AccordiSpartitiLink::find(std::string_view value) {
    static const text::Regex kPattern(
        R"(https?://(?:www\.)?)" + text::Regex::escape(SongSite::accordiSpartiti.host()) +
            R"(/accordi(?:/[^/?#\s]+){3}/?)",
        text::RegexOption::caseInsensitive);
    const std::u16string subject = text::toUtf16(value);
    const auto match = kPattern.search(subject);
    if (!match) return std::nullopt;
    const auto uri = Uri::parse(match->str());
    if (!uri) return std::nullopt;
    std::string path = uri->path();
    // The pattern's last slash is optional: "/accordi/a/b/c" and "/accordi/a/b/c/" both end up as
    // the second form.
    if (!path.ends_with('/')) path += '/';
    return canonicalOrigin() + path;
}

}  // namespace bramet
