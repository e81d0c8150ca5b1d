#pragma once

// What a restore would do, worked out before anything is written: counts,
// and the items changed here after the backup that the user must decide on.
// Plain values; any thread.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/date_time.hpp"
#include "core/utils/enum_names.hpp"

namespace bramet {

enum class ConflictResolution { keepLocal, useBackup, duplicate };

template <>
struct EnumNames<ConflictResolution> {
    static constexpr std::string_view typeName = "ConflictResolution";
    static constexpr std::array<std::string_view, 3> names{"keepLocal", "useBackup", "duplicate"};
};

struct EntityConflict {
    std::string title;
    std::string kind;  // "score", "song" or "setlist"
    std::string uuid;
    DateTime backupUpdatedAt;
    DateTime localUpdatedAt;
    std::optional<ConflictResolution> resolution;

    // The key a resolution is looked up by: kind, ":", uuid.
    std::string resolutionKey() const { return kind + ":" + uuid; }
    bool operator==(const EntityConflict&) const = default;
};

// Every count of versions is a count of version entries of the backup; each
// entry is counted once, so new, updated, conflicting, identical, reused,
// added and buried add up to `backupVersions`.
struct RestorePreview {
    int backupSongs = 0;     // songs the backup's versions belong to
    int backupVersions = 0;  // version entries looked at
    int newScores = 0;
    int updatedScores = 0;
    int conflictingScores = 0;
    int identicalScores = 0;
    int newSetlists = 0;
    int scoreSettingsCount = 0;
    int reusedScores = 0;
    std::set<std::string> reusedScoreUuids;
    int addedVersions = 0;
    int buriedScores = 0;
    int buriedSetlists = 0;
    // Copies newer in the backup that arrive without their PDF or
    // recordings: the local files stay with them.
    int newerWithoutFile = 0;
    std::vector<EntityConflict> conflicts;

    bool hasConflicts() const { return !conflicts.empty(); }
    bool operator==(const RestorePreview&) const = default;
};

}  // namespace bramet
