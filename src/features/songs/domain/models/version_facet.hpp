#pragma once

// The facts about one version that version menus and filters need. Library
// lists carry one per version of a listed song, so a facet is kept small:
// the uuid inside it, the label and instrument as one shared copy each.
// Plain value.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/utils/compact_text.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

class Score;

struct VersionFacet {
    ShortText uuid;                        // the version's uuid
    InternedText label;                    // version label as stored (normal form)
    std::optional<ScoreContentKind> kind;  // from the form of the content
    bool hasTab = false;                   // the ChordPro text holds a tab block
    InternedText instrument;               // stored VersionInstrument name

    // The facet of one version: a version whose content is not loaded counts
    // as having no tab.
    static VersionFacet of(const Score& score);

    bool operator==(const VersionFacet&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::json toJson() const;
};

}  // namespace bramet

template <>
struct std::hash<bramet::VersionFacet> {
    std::size_t operator()(const bramet::VersionFacet& v) const { return v.hash(); }
};
