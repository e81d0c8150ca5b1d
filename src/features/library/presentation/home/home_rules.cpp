/*
 * Decides the sort and first-page rules from plain values and keeps the row selection in two
 * containers, a vector for the order and a set for lookups. Every change must touch both, so that
 * they hold the same uuids.
 */
#include "features/library/presentation/home/home_rules.hpp"

#include <algorithm>

namespace bramet {

std::string effectiveSortKey(const std::string& storedKey, bool numbered, bool sortOverridden) {
    if (numbered) return sortOverridden ? storedKey : "number";
    return storedKey == "number" ? "title" : storedKey;
}

bool firstPageFits(const std::string& storedKey, bool ascending, int activeFilterCount) {
    return (storedKey == "title" || storedKey == "number") && ascending && activeFilterCount == 0;
}

bool HomeSelection::toggle(const std::string& uuid) {
    if (_lookup.erase(uuid)) {
        // The find can't miss, because the set held this uuid.
        _uuids.erase(std::find(_uuids.begin(), _uuids.end(), uuid));
        return false;
    }
    _lookup.insert(uuid);
    _uuids.push_back(uuid);
    return true;
}

void HomeSelection::selectAll(const std::vector<std::string>& all) {
    if (all.empty()) return;
    const std::set<std::string> wanted(all.begin(), all.end());
    if (wanted == _lookup) {
        clear();
        return;
    }
    // With b selected and a, b, c listed, the order becomes b, a, c; a repeated uuid is added
    // once.
    for (const auto& uuid : all) {
        if (_lookup.insert(uuid).second) _uuids.push_back(uuid);
    }
}

void HomeSelection::clear() {
    _uuids.clear();
    _lookup.clear();
}

bool HomeSelection::allSelected(const std::vector<std::string>& all) const {
    if (all.empty()) return false;
    return std::all_of(all.begin(), all.end(), [this](const std::string& uuid) { return contains(uuid); });
}

}  // namespace bramet
