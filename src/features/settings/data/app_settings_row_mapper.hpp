#pragma once

// Maps the settings record to row 1 of app_settings and back. Reading is
// lenient: an empty column reads as the field's default, and a stored text
// that names no member reads as the default member. Pure; any thread.

#include "core/data/database/app_tables.hpp"
#include "features/settings/domain/app_settings.hpp"

namespace bramet {

class AppSettingsRowMapper {
public:
    static AppSettings toDomain(const AppSettingsRow& row);
    // The 44 settings columns and updated_at present; id, device_id,
    // device_name, current_collection_uuid and nashville_minor absent, so a
    // save never touches the narrow writers' columns.
    static AppSettingsTableCompanion toCompanion(const AppSettings& settings);
};

}  // namespace bramet
