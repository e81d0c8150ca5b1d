/*
 * Finds the first song page address in free text and rebuilds it through ClassicCountryIndex, so
 * that links and index entries share one form of page name.
 */
#include "features/ug_import/domain/utils/classic_country_link.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/song_site.hpp"
#include "features/ug_import/domain/utils/classic_country_index.hpp"

namespace bramet {

std::optional<std::string> ClassicCountryLink::find(std::string_view value) {
    // The name must hold "lyric", the same condition sitemapPages sets; pageOf alone takes other
    // page names of the site too.
    static const text::Regex kPattern(R"(https?://(?:www\.)?)" + text::Regex::escape(SongSite::classicCountry.host()) +
                                          R"(/[A-Za-z0-9_-]*lyric[A-Za-z0-9_-]*\.html)",
                                      text::RegexOption::caseInsensitive);
    const std::u16string subject = text::toUtf16(value);
    const auto match = kPattern.search(subject);
    if (!match) return std::nullopt;
    const auto page = ClassicCountryIndex::pageOf(match->str());
    if (!page) return std::nullopt;
    return ClassicCountryIndex::urlOf(*page);
}

}  // namespace bramet
