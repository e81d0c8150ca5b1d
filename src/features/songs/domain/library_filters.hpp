#pragma once

// The library filter: wanted keys (pitch classes), one kind of version and
// tags, all three at once. Held for the run only, never stored. Immutable
// value; any thread.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/utils/library/version_filter.hpp"

namespace bramet {

struct LibraryFilters {
    std::set<int> keys;                  // pitch classes 0 (C) to 11 (B)
    std::optional<std::string> version;  // a VersionFilter key
    std::set<std::string> tags;          // tag uuids

    static const LibraryFilters& empty();

    // Criteria in use (0 to 3): three keys are one criterion.
    int activeCount() const;
    bool isActive() const { return activeCount() > 0; }

    // {"keys":[2,9],"version":null,"tags":["a","b"]}: sorted, no white space.
    std::string toJson() const;
    // Lenient: anything unreadable gives the empty value; members of the
    // wrong type read as empty or absent.
    static LibraryFilters fromJson(std::string_view text);

    bool operator==(const LibraryFilters&) const = default;
    std::size_t hash() const;
};

struct LibraryFilterResult {
    // Listed version uuid -> uuid of the version that passed the version filter.
    std::map<std::string, std::string> versionMatches;
    std::vector<Score> songs;  // those that pass, in input order
};

// Keys (any version's key, else the song's key, by root), then the version
// kind (ignored when the id is not offered), then tags (any of them).
LibraryFilterResult applyLibraryFilters(const std::vector<Score>& songs, const LibraryFilters& filters,
                                        const std::vector<VersionFilter>& offered);

}  // namespace bramet

template <>
struct std::hash<bramet::LibraryFilters> {
    std::size_t operator()(const bramet::LibraryFilters& f) const { return f.hash(); }
};
