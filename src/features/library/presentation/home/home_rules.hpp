#pragma once

// The home screen's rules that need no widget: which sort is in effect,
// when the first page is worth asking for, and the selection of song rows.
// Plain C++, main thread only.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace bramet {

// A numbered collection lists by number unless the user chose another sort
// there; any other collection shows a stored "number" sort as title.
std::string effectiveSortKey(const std::string& storedKey, bool numbered, bool sortOverridden);

// The first page is read in title (or number) order, ascending, unfiltered:
// any other view of the list would show the wrong songs first.
bool firstPageFits(const std::string& storedKey, bool ascending, int activeFilterCount);

// The selected rows' version uuids, in the order they were selected.
class HomeSelection {
public:
    bool empty() const { return _uuids.empty(); }
    std::size_t size() const { return _uuids.size(); }
    bool contains(const std::string& uuid) const { return _lookup.contains(uuid); }
    const std::vector<std::string>& ordered() const { return _uuids; }
    const std::set<std::string>& asSet() const { return _lookup; }

    // Removes the uuid when present, else adds it; true when it was added.
    bool toggle(const std::string& uuid);
    // Every one of `all` selected and nothing else: deselect them all;
    // otherwise select the missing ones (others stay).
    void selectAll(const std::vector<std::string>& all);
    void clear();
    // `all` is not empty and each of its uuids is selected.
    bool allSelected(const std::vector<std::string>& all) const;

private:
    std::vector<std::string> _uuids;
    std::set<std::string> _lookup;
};

}  // namespace bramet
