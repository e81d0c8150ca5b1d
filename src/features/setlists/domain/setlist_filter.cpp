/*
 * Decides which setlists a filter lets through and copies those out in their original order. An
 * archived setlist passes only the archived filter, even when it is filed in the chosen folder.
 */
#include "features/setlists/domain/setlist_filter.hpp"

#include <algorithm>

namespace bramet {

bool SetlistFilter::matches(const Setlist& setlist) const {
    switch (kind) {
        case Kind::all:
            return !setlist.isArchived;
        case Kind::archived:
            return setlist.isArchived;
        case Kind::folder:
            return !setlist.isArchived &&
                   std::find(setlist.tags.begin(), setlist.tags.end(), folder) != setlist.tags.end();
    }
    // Reached only when kind holds a value outside the enum's three; nothing matches then.
    return false;
}

std::vector<Setlist> filterSetlists(const std::vector<Setlist>& setlists, const SetlistFilter& filter) {
    std::vector<Setlist> out;
    for (const auto& s : setlists) {
        if (filter.matches(s)) out.push_back(s);
    }
    return out;
}

}  // namespace bramet
