/*
 * Keeps a vector of pairs sorted by synctext::compareUtf16, so lookups are binary searches. Each
 * insertion goes through lowerBound, which keeps that order and one entry per old uuid.
 */
#include "features/sync/domain/uuid_renames.hpp"

#include <algorithm>

#include "features/sync/domain/sync_text.hpp"

namespace bramet {

UuidRenames::UuidRenames(std::initializer_list<value_type> pairs) {
    for (const value_type& p : pairs) {
        const auto at = lowerBound(p.first);
        if (at == _pairs.end() || at->first != p.first) _pairs.insert(at, p);
    }
}

// Nothing is checked here: pairs out of order would make later binary searches miss entries.
UuidRenames UuidRenames::fromSorted(std::vector<value_type> pairs) {
    UuidRenames out;
    out._pairs = std::move(pairs);
    return out;
}

std::vector<UuidRenames::value_type>::iterator UuidRenames::lowerBound(std::string_view from) {
    return std::lower_bound(_pairs.begin(), _pairs.end(), from, [](const value_type& p, std::string_view key) {
        return synctext::compareUtf16(p.first, key) < 0;
    });
}

UuidRenames::const_iterator UuidRenames::find(std::string_view from) const {
    const auto at = const_cast<UuidRenames*>(this)->lowerBound(from);
    return at != _pairs.end() && at->first == from ? const_iterator(at) : end();
}

// The reference lasts only until the next insertion, which may move the pairs.
std::string& UuidRenames::operator[](std::string_view from) {
    auto at = lowerBound(from);
    if (at == _pairs.end() || at->first != from) at = _pairs.insert(at, value_type(std::string(from), std::string()));
    return at->second;
}

}  // namespace bramet
