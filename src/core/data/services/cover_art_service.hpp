#pragma once

// What callers hold of the cover and duration lookup, and its typed error.
// Main thread only: every operation answers on the GLib main loop.

#include "core/utils/task.hpp"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bramet {

enum class CoverArtErrorType { networkError, storageError };

std::string_view coverArtErrorTypeName(CoverArtErrorType type);

class CoverArtException : public std::runtime_error {
public:
    CoverArtException(CoverArtErrorType type, const std::string& message, std::optional<int> statusCode = std::nullopt,
                      std::optional<std::chrono::milliseconds> retryAfter = std::nullopt)
        : std::runtime_error(message), _type(type), _statusCode(statusCode), _retryAfter(retryAfter) {}

    CoverArtErrorType type() const { return _type; }
    std::string message() const { return what(); }
    // The HTTP status when a retryable status lasted through every attempt.
    std::optional<int> statusCode() const { return _statusCode; }
    // How long to wait before trying again, where known.
    std::optional<std::chrono::milliseconds> retryAfter() const { return _retryAfter; }
    // "CoverArtException(CoverArtErrorType.networkError): message"
    std::string toString() const;

private:
    CoverArtErrorType _type;
    std::optional<int> _statusCode;
    std::optional<std::chrono::milliseconds> _retryAfter;
};

struct CoverArtResult {
    std::optional<std::string> coverPath;  // absolute; none when only a duration was found
    std::optional<int> durationSec;

    bool operator==(const CoverArtResult&) const = default;
    std::string toString() const;
};

// One release offered by the manual cover search.
struct CoverArtCandidate {
    std::string id;     // MusicBrainz release id
    std::string title;  // empty when the release has none
    std::optional<std::string> artist;
    std::optional<std::string> year;
    std::optional<std::string> primaryType;  // as delivered, not lower-cased
    std::optional<std::string> status;       // as delivered, not lower-cased
    bool hasFrontArt = false;
    // The archive's 250-pixel front image of the release.
    std::string thumbnailUrl;

    bool operator==(const CoverArtCandidate&) const = default;
    std::string toString() const;
};

class CoverArtService {
public:
    virtual ~CoverArtService() = default;

    // Nothing for a blank artist or title, or when nothing was found; only a
    // duration when no image was found. `coverName` must be a uuid.
    virtual Task<std::optional<CoverArtResult>> fetchCoverArt(std::optional<std::string> artist, std::string title,
                                                              std::string coverName) = 0;
    virtual Task<std::optional<int>> fetchDurationSec(std::optional<std::string> artist, std::string title) = 0;
    virtual Task<std::vector<CoverArtCandidate>> searchCoverCandidates(std::optional<std::string> artist,
                                                                       std::string title) = 0;
    virtual Task<std::optional<CoverArtResult>> downloadCoverArt(std::string releaseId, std::string coverName) = 0;
    virtual void deleteCoverArt(const std::string& coverName) = 0;
};

}  // namespace bramet
