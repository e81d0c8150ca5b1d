/*
 * Looks a tab block up by a hash of its lines, confirmed by comparing the text, and parses and
 * stores it on a miss.
 */
#include "features/viewer/presentation/layout/tab_block_cache.hpp"

#include <functional>
#include <string_view>

namespace bramet {

namespace {

std::size_t hashOfLines(const std::vector<std::string>& lines) {
    std::size_t h = lines.size();
    for (const auto& line : lines) h = h * 1000003u ^ std::hash<std::string_view>{}(line);
    return h;
}

}  // namespace

std::shared_ptr<const TabBlockCache::Staves> TabBlockCache::staves(const std::vector<std::string>& lines) {
    const std::size_t h = hashOfLines(lines);
    for (const auto& e : _entries) {
        if (e.hash == h && e.lines == lines) return e.staves;
    }
    // A hit does not reorder entries, so the earliest parsed goes first; callers still holding its
    // shared pointer keep those staves alive.
    if (_entries.size() >= limit) _entries.erase(_entries.begin());
    auto parsed = std::make_shared<const Staves>(TabStaff::parseBlock(lines));
    _entries.push_back(Entry{h, lines, parsed});
    return parsed;
}

}  // namespace bramet
