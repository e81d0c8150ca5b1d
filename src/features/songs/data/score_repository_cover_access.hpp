#pragma once

// The score repository as the background cover and duration work sees it:
// each callback answer becomes a task that finishes on the main loop, so the
// retry coordinator and the duration backfill can await it. The writes go
// through the repository's patched metadata writes, so open library streams
// change in place. Main thread only.

#include "features/songs/data/cover_art_score_access.hpp"
#include "features/songs/data/score_repository.hpp"

namespace bramet {

class ScoreRepositoryCoverAccess final : public CoverArtScoreAccess {
public:
    // `repository` must outlive this object and every task it handed out.
    explicit ScoreRepositoryCoverAccess(ScoreRepository& repository) : _repository(repository) {}

    Task<std::optional<Score>> getScoreById(std::string uuid) override;
    Task<bool> fillEmptyDuration(std::string uuid, int durationSec) override;
    Task<void> updateCoverArtPath(std::string uuid, std::string path) override;
    Task<std::vector<Score>> getScoresWithoutDuration() override;

private:
    ScoreRepository& _repository;
};

}  // namespace bramet
