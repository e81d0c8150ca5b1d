#pragma once

// The reads and writes of the score repository that the background cover and
// duration work needs. The repository's cover path and duration writes reach
// the open library streams as in-place patches. Main thread only.

#include "core/utils/task.hpp"
#include "features/songs/domain/models/score.hpp"

#include <optional>
#include <string>
#include <vector>

namespace bramet {

class CoverArtScoreAccess {
public:
    virtual ~CoverArtScoreAccess() = default;
    // The live version, or none when it is gone.
    virtual Task<std::optional<Score>> getScoreById(std::string uuid) = 0;
    // Writes only into an empty duration; true when it wrote.
    virtual Task<bool> fillEmptyDuration(std::string uuid, int durationSec) = 0;
    // Stores the cover on the version's song.
    virtual Task<void> updateCoverArtPath(std::string uuid, std::string path) = 0;
    // Live versions without a duration whose song has a non-blank artist and title.
    virtual Task<std::vector<Score>> getScoresWithoutDuration() = 0;
};

}  // namespace bramet
