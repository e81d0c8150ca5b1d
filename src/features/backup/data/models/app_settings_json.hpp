#pragma once

// app_settings.json: the app-wide settings that travel with a backup. Any
// failure while reading only drops the settings, never the archive. Any thread.

#include <nlohmann/json.hpp>

#include "features/backup/domain/models/app_settings_entry.hpp"

namespace bramet {

class AppSettingsJson {
public:
    static nlohmann::ordered_json toJson(const AppSettingsEntry& entry);
    // Throws backup_json::FormatError.
    static AppSettingsEntry fromJson(const nlohmann::json& object);
};

}  // namespace bramet
