#pragma once

// The parsed staves of a sheet's tab blocks, kept by the blocks' text: a
// layout at another width, font size or column count only flows the staves
// again instead of parsing a wide block anew. A block whose text changed is
// another key, parsed once. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/tab_staff.hpp"

namespace bramet {

class TabBlockCache {
public:
    // A sheet has a handful of tab blocks; past this many the oldest go.
    static constexpr std::size_t limit = 64;

    using Staves = std::optional<std::vector<TabStaff>>;

    // What TabStaff::parseBlock gives for these lines (none: not tablature).
    std::shared_ptr<const Staves> staves(const std::vector<std::string>& lines);
    std::size_t size() const { return _entries.size(); }

private:
    struct Entry {
        std::size_t hash = 0;
        std::vector<std::string> lines;
        std::shared_ptr<const Staves> staves;
    };
    std::vector<Entry> _entries;  // oldest first
};

}  // namespace bramet
