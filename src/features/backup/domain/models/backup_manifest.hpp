#pragma once

// The content of manifest.json: format version, when and by which app
// version the archive was made, the checksum of its JSON documents, its
// counts and its kind. Plain value; any thread.

#include <optional>
#include <string>

#include "core/domain/date_time.hpp"

namespace bramet {

struct BackupManifest {
    static constexpr int kCurrentVersion = 1;

    int version = kCurrentVersion;
    DateTime exportedAt;
    std::string appVersion = "0.0.0";
    // SHA-256 of library.json followed by app_settings.json when present,
    // 64 lower-case hex digits.
    std::optional<std::string> sha256;
    int totalScores = 0;  // versions
    int totalSetlists = 0;
    int totalScoreSettings = 0;
    bool hasAppSettings = false;
    std::string kind = "full";  // "full" or "setlist"
    // Songs the versions belong to; none in archives of earlier versions.
    std::optional<int> totalSongs;

    bool isSetlistTransfer() const { return kind == "setlist"; }
    bool operator==(const BackupManifest&) const = default;
};

// An archive's counts for a list of backups.
struct BackupSummaryData {
    int totalScores = 0;  // versions
    int totalSetlists = 0;
    bool hasAppSettings = false;
    std::optional<int> totalSongs;  // none: the archive does not say
    bool operator==(const BackupSummaryData&) const = default;
};

// Where an export wrote its archive.
struct BackupResult {
    std::string path;
    bool operator==(const BackupResult&) const = default;
};

}  // namespace bramet
