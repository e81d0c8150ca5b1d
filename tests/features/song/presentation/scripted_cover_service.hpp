#pragma once

// A cover service whose every search and download waits until the test
// answers it, so the sheet's states can be looked at one by one.

#include <deque>

#include "core/data/services/cover_art_service.hpp"

namespace bramet::test {

// Every call waits until the test answers it.
class ScriptedCoverService final : public CoverArtService {
public:
    struct SearchCall {
        std::optional<std::string> artist;
        std::string title;
        Completer<std::vector<CoverArtCandidate>> answer;
    };
    struct DownloadCall {
        std::string releaseId;
        std::string coverName;
        Completer<std::optional<CoverArtResult>> answer;
    };
    std::deque<SearchCall> searches;
    std::deque<DownloadCall> downloads;

    Task<std::optional<CoverArtResult>> fetchCoverArt(std::optional<std::string>, std::string, std::string) override {
        return readyTask(std::optional<CoverArtResult>());
    }
    Task<std::optional<int>> fetchDurationSec(std::optional<std::string>, std::string) override {
        return readyTask(std::optional<int>());
    }
    Task<std::vector<CoverArtCandidate>> searchCoverCandidates(std::optional<std::string> artist,
                                                               std::string title) override {
        searches.push_back({std::move(artist), std::move(title), {}});
        return searches.back().answer.task();
    }
    Task<std::optional<CoverArtResult>> downloadCoverArt(std::string releaseId, std::string coverName) override {
        downloads.push_back({std::move(releaseId), std::move(coverName), {}});
        return downloads.back().answer.task();
    }
    void deleteCoverArt(const std::string&) override {}
};

}  // namespace bramet::test
