/*
 * Hands the whole text to one site finder after another and returns the first link that any of
 * them gives. The order of the table decides, not the position in the text: a link UgTabLink
 * accepts at the end wins over one WorshipTogetherLink accepts at the start.
 */
#include "features/ug_import/domain/utils/song_site_link.hpp"

#include "features/ug_import/domain/utils/accordi_spartiti_link.hpp"
#include "features/ug_import/domain/utils/chordie_link.hpp"
#include "features/ug_import/domain/utils/classic_country_link.hpp"
#include "features/ug_import/domain/utils/ug_tab_link.hpp"
#include "features/ug_import/domain/utils/worship_together_link.hpp"

namespace bramet {

std::optional<std::string> SongSiteLink::find(std::string_view text) {
    using Finder = std::optional<std::string> (*)(std::string_view);
    // A site's finder goes in its place of this order when the site is read.
    static constexpr Finder kFinders[] = {
        &UgTabLink::find,
        &WorshipTogetherLink::find,
        &AccordiSpartitiLink::find,
        &ClassicCountryLink::find,
        &ChordieLink::find,
    };
    for (Finder finder : kFinders) {
        if (auto link = finder(text)) return link;
    }
    return std::nullopt;
}

}  // namespace bramet
