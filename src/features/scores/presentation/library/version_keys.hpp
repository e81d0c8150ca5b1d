#pragma once

// The key column of a song row: the song's versions grouped by the key they
// are shown in, at most two pills (or one and "+N"). Pure; any thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/scores/domain/models/score_version_summary.hpp"
#include "features/scores/domain/models/score_enums.hpp"

namespace bramet {

struct KeyPill {
    std::optional<std::string> storedKey;  // picks the colour; none: neutral colours
    std::string displayKey;                // in the user's naming; empty for no key
    std::vector<std::string> icons;        // distinct version icons, first seen first
    bool operator==(const KeyPill&) const = default;
};

struct VersionKeyColumn {
    std::vector<KeyPill> pills;  // one or two
    int more = 0;                // groups not shown as pills ("+N"), 0 for none
    bool operator==(const VersionKeyColumn&) const = default;
    bool empty() const { return pills.empty(); }
};

// The icon name of a version: "pdf", "tab", the instrument ("bass",
// "ukulele", ...), "piano" for chords, else "music_note".
std::string versionIconName(const ScoreVersionSummary& version);

// `versions`: the row's own version first. A single version without a key
// gives an empty column.
VersionKeyColumn groupVersionKeys(const std::vector<ScoreVersionSummary>& versions, ChordNotation notation,
                                  PreferredAccidentals accidentals,
                                  const std::function<std::string(const ScoreVersionSummary&)>& iconOf = versionIconName);

}  // namespace bramet
