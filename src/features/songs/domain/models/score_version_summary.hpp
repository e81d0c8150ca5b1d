#pragma once

// One version of a song as version menus and the library's version keys
// show it. The library repository builds the same summary from rows.
// Plain value; any thread.

#include <optional>
#include <string>

#include "core/domain/score_enums.hpp"

namespace bramet {

class Score;

struct ScoreVersionSummary {
    std::string uuid;
    std::optional<std::string> versionLabel;
    std::optional<std::string> musicalKey;
    ScoreContentKind contentKind = ScoreContentKind::text;
    std::optional<std::string> instrument;  // stored VersionInstrument name
    bool hasTab = false;

    // Kind and tab flag come from the score's own facet when it carries one
    // (library lists, whose content is not loaded), else from its content.
    static ScoreVersionSummary of(const Score& score);

    bool operator==(const ScoreVersionSummary&) const = default;
};

}  // namespace bramet
