#pragma once

// What the web import screen shows: nothing yet, a search or fetch running,
// the results of a search, a fetched song ready to hand on, or a failure.
// Immutable values.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_settings.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/models/ug_import_records.hpp"

namespace bramet {

struct UGImportIdle {};
struct UGImportLoading {};

struct UGImportError {
    UgImportFailure failure = UgImportFailure::unknown;
    std::string code;
};

struct UGImportSearchResults {
    std::vector<UGGroupedResult> groups;
    bool isFetchingMore = false;
    bool reachedEnd = false;
    std::optional<std::string> fetchingUrl;  // the song page being fetched from this list
    std::optional<std::string> fetchError;   // a failed fetch's developer text, shown once
    // The failed fetch's kind and code, for the message the user reads.
    std::optional<UgImportFailure> fetchFailure;
};


struct UGImportTabPreview {
    UGTabContent content;
    std::optional<std::string> existingVersionUuid;  // imported before from this page
    std::optional<Score> score;                      // the new song or version
    std::optional<ScoreSettings> settings;           // its first viewer settings
    std::optional<Score> sameSong;                   // a library song with the same title and artist
};

using UGImportState = std::variant<UGImportIdle, UGImportLoading, UGImportSearchResults, UGImportError,
                                   UGImportTabPreview>;
using UGImportStateRef = std::shared_ptr<const UGImportState>;

}  // namespace bramet
