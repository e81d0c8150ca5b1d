#pragma once

// Fills missing song durations in the background from the typical recording
// length the cover service finds. Remembers the songs it has asked about in
// the preference "duration_backfill_tried_v1", so a song whose lookup found
// nothing is never asked again; a network failure leaves it for a later run.
// Main thread only.

#include "core/data/preferences/preferences_store.hpp"
#include "core/data/services/cover_art_service.hpp"
#include "features/songs/data/cover_art_score_access.hpp"

#include <functional>
#include <memory>

namespace bramet {

class DurationBackfill {
public:
    static constexpr std::string_view triedKey = "duration_backfill_tried_v1";
    static constexpr std::size_t maxSongsPerRun = 40;

    using FetchDuration = std::function<Task<std::optional<int>>(std::optional<std::string> artist, std::string title)>;

    DurationBackfill(FetchDuration fetchDuration, CoverArtScoreAccess& repository,
                     std::shared_ptr<PreferencesStore> preferences);

    // `mayContinue` is asked before each song; gives the number of versions filled.
    Task<int> run(std::function<bool()> mayContinue);

private:
    FetchDuration _fetchDuration;
    CoverArtScoreAccess& _repository;
    std::shared_ptr<PreferencesStore> _preferences;
};

}  // namespace bramet
