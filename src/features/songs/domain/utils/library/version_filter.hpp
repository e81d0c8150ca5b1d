#pragma once

// The library's version filters: which filters to offer for a list of songs
// and which versions of a listed song pass one. Pure.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/version_facet.hpp"

namespace bramet {

struct VersionFilter {
    std::string key;    // "pdf", "text", "tab" or "label:" + lower-case label
    std::string label;  // chip name
    std::optional<ScoreContentKind> kind;  // passes by itself
    bool tab = false;                      // versions with a tab block pass by themselves
    std::set<std::string> labels;          // lower-case labels that pass
    std::set<std::string> instruments;     // stored instruments that pass, for versions without a label

    // A version with a label (even an empty one) passes by its label only.
    bool matches(const VersionFacet& facet) const;
    // The passing facets of a listed song, its displayed version first.
    std::vector<VersionFacet> matchingVersions(const Score& score) const;

    bool operator==(const VersionFilter&) const = default;
    std::size_t hash() const;
    std::string toString() const;
};

// The type chips (pdf, text, tab) then one chip per label in lower-case order.
// `instrumentNames` maps stored instrument names to display names; versions
// without a label are offered under their instrument's display name.
std::vector<VersionFilter> availableVersionFilters(const std::vector<Score>& songs,
                                                   const std::map<std::string, std::string>& instrumentNames,
                                                   const std::string& pdfLabel, const std::string& tabLabel,
                                                   const std::string& textLabel);

}  // namespace bramet

template <>
struct std::hash<bramet::VersionFilter> {
    std::size_t operator()(const bramet::VersionFilter& v) const { return v.hash(); }
};
