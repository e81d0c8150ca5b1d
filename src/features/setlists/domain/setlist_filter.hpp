#pragma once

// Which slice of the setlists the setlists list shows. Typed, so a folder
// named "archived" is a folder like any other. Pure; any thread.

#include <string>
#include <vector>

#include "features/setlists/domain/setlist.hpp"

namespace bramet {

struct SetlistFilter {
    enum class Kind { all, archived, folder };

    Kind kind = Kind::all;
    std::string folder;  // the folder's name, for Kind::folder

    static SetlistFilter all() { return {}; }
    static SetlistFilter archived() { return {Kind::archived, {}}; }
    static SetlistFilter inFolder(std::string name) { return {Kind::folder, std::move(name)}; }

    // All: not archived. Archived: archived. Folder: not archived and filed there.
    bool matches(const Setlist& setlist) const;
    bool operator==(const SetlistFilter&) const = default;
};

std::vector<Setlist> filterSetlists(const std::vector<Setlist>& setlists, const SetlistFilter& filter);

}  // namespace bramet
