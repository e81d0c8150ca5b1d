#pragma once

// The key column of a song row: the song's versions grouped by the key they
// are shown in, at most two pills (or one and "+N"), each with the icons of
// its versions, and the one label a screen reader hears for the column.
// Pure; any thread.

#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "features/songs/domain/models/score_version_summary.hpp"
#include "core/domain/score_enums.hpp"
#include "features/songs/domain/utils/library/version_name.hpp"
#include "features/viewer/presentation/versions/version_display.hpp"

namespace bramet {

struct KeyPill {
    std::optional<std::string> storedKey;  // picks the colour; none: neutral colours
    std::string displayKey;                // in the user's naming; empty for no key
    std::vector<VersionIcon> icons;        // distinct version icons, first seen first
    bool operator==(const KeyPill&) const = default;
};

struct VersionKeyColumn {
    std::vector<KeyPill> pills;  // one or two
    int more = 0;                // groups not shown as pills ("+N"), 0 for none
    bool operator==(const VersionKeyColumn&) const = default;
    bool empty() const { return pills.empty(); }
};

// `versions`: the row's own version first. A single version without a key
// gives an empty column.
VersionKeyColumn groupVersionKeys(const std::vector<ScoreVersionSummary>& versions, ChordNotation notation,
                                  PreferredAccidentals accidentals,
                                  const std::function<VersionIcon(const ScoreVersionSummary&)>& iconOf = versionIcon);

// One version: its name and its shown key; several: "N versions: " and each
// name with its key, joined by ", ". Empty for no versions.
std::string versionKeysLabel(const std::vector<ScoreVersionSummary>& versions, ChordNotation notation,
                             PreferredAccidentals accidentals, const VersionNames& names, std::string_view localeName);

}  // namespace bramet
