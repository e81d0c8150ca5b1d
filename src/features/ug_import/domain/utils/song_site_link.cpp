#include "features/ug_import/domain/utils/song_site_link.hpp"

#include <array>

#include "features/ug_import/domain/utils/accordi_spartiti_link.hpp"
#include "features/ug_import/domain/utils/ug_tab_link.hpp"

namespace bramet {

std::optional<std::string> SongSiteLink::find(std::string_view text) {
    using Finder = std::optional<std::string> (*)(std::string_view);
    // A site's finder goes in its place of this order when the site is read.
    static constexpr std::array<Finder, 2> kFinders{
        &UgTabLink::find,
        &AccordiSpartitiLink::find,
    };
    for (Finder finder : kFinders) {
        if (auto link = finder(text)) return link;
    }
    return std::nullopt;
}

}  // namespace bramet
