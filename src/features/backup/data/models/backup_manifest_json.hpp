#pragma once

// manifest.json, keys in their fixed order. Any thread.

#include <nlohmann/json.hpp>

#include "features/backup/domain/models/backup_manifest.hpp"

namespace bramet {

class BackupManifestJson {
public:
    static nlohmann::ordered_json toJson(const BackupManifest& manifest);
    // Throws backup_json::FormatError for a missing or mistyped required key.
    static BackupManifest fromJson(const nlohmann::json& object);
};

}  // namespace bramet
