#pragma once

// Old uuid -> new uuid of one kind, in UTF-16 order of the old uuids: the
// pairs of a join or twin plan. A sorted vector rather than a tree: a plan of
// a large library holds tens of thousands of pairs, made once in order and
// then only walked or looked up, and a tree would allocate a node for each.
// Immutable once built but for `operator[]`, which keeps the order (for
// building small maps by hand). Any thread.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bramet {

class UuidRenames {
public:
    using value_type = std::pair<std::string, std::string>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = const_iterator;

    UuidRenames() = default;
    // A later pair of an old uuid met before is dropped, as a map's
    // initializer list does.
    UuidRenames(std::initializer_list<value_type> pairs);
    // Pairs already in UTF-16 order of their old uuids, each old uuid once.
    static UuidRenames fromSorted(std::vector<value_type> pairs);

    std::size_t size() const { return _pairs.size(); }
    bool empty() const { return _pairs.empty(); }
    const_iterator begin() const { return _pairs.begin(); }
    const_iterator end() const { return _pairs.end(); }

    const_iterator find(std::string_view from) const;
    bool contains(std::string_view from) const { return find(from) != end(); }
    // The new uuid of an old one, made empty when the old one is new.
    std::string& operator[](std::string_view from);

    friend bool operator==(const UuidRenames& a, const UuidRenames& b) { return a._pairs == b._pairs; }

private:
    std::vector<value_type>::iterator lowerBound(std::string_view from);

    std::vector<value_type> _pairs;
};

}  // namespace bramet
