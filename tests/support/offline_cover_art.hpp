#pragma once

// Tests that build the real app root get a cover service that finds nothing
// and never touches the network: the root's cover retries, the duration
// backfill and automatic covers would otherwise ask the real MusicBrainz.
//
//     ProviderScope scope{{appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt()}};

#include "core/data/services/cover_art_service.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"

#include <memory>

namespace bramet::test {

class OfflineCoverArtService final : public CoverArtService {
public:
    Task<std::optional<CoverArtResult>> fetchCoverArt(std::optional<std::string>, std::string, std::string) override {
        return readyTask(std::optional<CoverArtResult>());
    }
    Task<std::optional<int>> fetchDurationSec(std::optional<std::string>, std::string) override {
        return readyTask(std::optional<int>());
    }
    Task<std::vector<CoverArtCandidate>> searchCoverCandidates(std::optional<std::string>, std::string) override {
        return readyTask(std::vector<CoverArtCandidate>());
    }
    Task<std::optional<CoverArtResult>> downloadCoverArt(std::string, std::string) override {
        return readyTask(std::optional<CoverArtResult>());
    }
    void deleteCoverArt(const std::string&) override {}
};

inline ProviderOverride offlineCoverArt() {
    return coverArtServiceProvider.overrideWithValue(std::make_shared<OfflineCoverArtService>());
}

}  // namespace bramet::test
