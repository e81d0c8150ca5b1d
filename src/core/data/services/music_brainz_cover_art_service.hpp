#pragma once

// Covers and typical durations of songs from the MusicBrainz recording search
// and the Cover Art Archive. One object for the app run: its request state
// (MusicBrainz spacing, circuit breaker) is shared by every lookup. Main
// thread only.

#include "core/data/network/http_client.hpp"
#include "core/data/services/cover_art_service.hpp"
#include "core/data/services/cover_request_discipline.hpp"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <set>

namespace bramet {

// Where the lookup goes. Tests point the bases at 127.0.0.1 and allow http.
struct CoverArtServiceSettings {
    std::string musicBrainzBaseUrl = "https://musicbrainz.org";
    std::string coverArtArchiveBaseUrl = "https://coverartarchive.org";
    std::string userAgent = "Bramet/1.0 ( https://bramet.app )";
    // Image addresses taken from listings (and their redirects) are fetched
    // only with these schemes from these hosts or their subdomains.
    std::vector<std::string> imageSchemes = {"https"};
    std::vector<std::string> imageHosts = {"coverartarchive.org", "archive.org"};
    std::size_t maxImageBytes = 10 * 1024 * 1024;
    std::size_t maxSearchBytes = 8 * 1024 * 1024;
};

class MusicBrainzCoverArtService : public CoverArtService {
public:
    // `client` must outlive the service; the default client is a SoupHttpClient.
    MusicBrainzCoverArtService(std::filesystem::path appDataPath, HttpClient* client = nullptr,
                               CoverRequestTools tools = CoverRequestTools::defaults(),
                               CoverArtServiceSettings settings = {});
    ~MusicBrainzCoverArtService() override;

    Task<std::optional<CoverArtResult>> fetchCoverArt(std::optional<std::string> artist, std::string title,
                                                      std::string coverName) override;
    Task<std::optional<int>> fetchDurationSec(std::optional<std::string> artist, std::string title) override;
    Task<std::vector<CoverArtCandidate>> searchCoverCandidates(std::optional<std::string> artist,
                                                               std::string title) override;
    Task<std::optional<CoverArtResult>> downloadCoverArt(std::string releaseId, std::string coverName) override;
    void deleteCoverArt(const std::string& coverName) override;

    std::filesystem::path coversFolder() const { return _appDataPath / "covers"; }
    CoverRequestDiscipline& requests() { return _requests; }

    // A cover name is a plain uuid, so it can never leave the covers folder.
    static bool isValidCoverName(std::string_view coverName);
    // True for JPEG, PNG, GIF and WebP data.
    static bool looksLikeImage(std::string_view bytes);

private:
    struct CoverGroup {
        std::optional<std::string> releaseGroupId;
        std::vector<std::string> releaseIds;
    };
    struct SearchMatches {
        std::vector<CoverGroup> groups;
        std::optional<int> durationSec;
    };
    // Remembers the broken-image error of one lookup.
    using BrokenSlot = std::optional<CoverArtException>;

    Task<std::optional<std::string>> fetchRawRecordingsJson(std::string query, SystemTime deadline);
    Task<SearchMatches> searchMatches(std::string query, std::string title, SystemTime deadline,
                                      std::optional<std::string> artist);
    Task<std::optional<std::string>> fetchReleaseGroupCover(std::string id, SystemTime deadline);
    Task<std::optional<std::string>> fetchReleaseCover(std::string releaseId, SystemTime deadline);
    Task<std::optional<std::string>> fetchImage(std::string url, SystemTime deadline);
    Task<std::optional<std::string>> skipBrokenImage(Task<std::optional<std::string>> fetch, BrokenSlot& broken);
    std::optional<std::string> preferredImageUri(const nlohmann::json& image) const;
    bool isAllowedImageUrl(std::string_view url) const;
    std::vector<CoverArtCandidate> parseCandidates(const std::string& responseText, const std::string& title,
                                                   const std::optional<std::string>& artist) const;
    CoverArtResult saveResult(const std::string& coverName, const std::string& bytes, std::optional<int> duration);
    std::string releaseFrontUrl(const std::string& releaseId) const;

    std::filesystem::path _appDataPath;
    std::unique_ptr<HttpClient> _ownedClient;
    HttpClient* _client;
    CoverArtServiceSettings _settings;
    CoverRequestDiscipline _requests;
};

}  // namespace bramet
