/*
 * Reads title and artist from either kind of booklet entry, and sorts out which break lines can
 * print.
 */
#include "features/print/domain/models/booklet.hpp"

namespace bramet {

// The reference points into the entry and is valid only as long as it.
const std::string& entryTitle(const BookletEntry& entry) {
    return std::visit([](const auto& e) -> const std::string& { return e.title; }, entry);
}

const std::optional<std::string>& entryArtist(const BookletEntry& entry) {
    return std::visit([](const auto& e) -> const std::optional<std::string>& { return e.artist; }, entry);
}

std::map<int, std::string> Booklet::_betweenBreaks() const {
    std::map<int, std::string> kept;
    const int count = static_cast<int>(entries.size());
    // With 3 entries, keys 1 and 2 stay; with fewer than two entries none can.
    for (const auto& [at, text] : breaks)
        if (at > 0 && at < count) kept.emplace(at, text);
    return kept;
}

}  // namespace bramet
