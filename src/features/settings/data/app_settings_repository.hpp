#pragma once

// The store of the one AppSettings record (row 1 of app_settings).
// Calls are made on the main loop; each completes once, later, on the main
// loop, with either a value or an error.

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "features/settings/domain/app_settings.hpp"

namespace bramet {

class AppSettingsRepository {
public:
    // `error` is null on success; then the settings are set (for get).
    using GetDone = std::function<void(std::optional<AppSettings> settings, std::exception_ptr error)>;
    using Done = std::function<void(std::exception_ptr error)>;

    virtual ~AppSettingsRepository() = default;

    // The stored record, or AppSettings::defaults() when there is no row.
    virtual void get(GetDone done) = 0;
    // Writes every settings column; device_id and device_name are left alone.
    virtual void save(AppSettings settings, Done done) = 0;
    // Writes device_id and device_name only.
    virtual void saveDeviceIdentity(std::string deviceId, std::string deviceName, Done done) = 0;
};

}  // namespace bramet
