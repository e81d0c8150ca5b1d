#pragma once

// This installation's device identity: a random id that never changes and a
// name people recognise, kept in the two device columns of the app settings
// row. ensure() creates it on first use and repairs a missing part; every
// call reads the row again. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/stats/domain/play_session.hpp"

namespace bramet {

class AppSettingsRepository;

class DeviceIdentityService {
public:
    // Stored when the platform gives no name; a stored name equal to it
    // counts as none, so a later readable host name replaces it.
    static constexpr std::string_view kPlaceholderName = "Questo dispositivo";

    using ReadDeviceName = std::function<std::optional<std::string>()>;
    using NewId = std::function<std::string()>;

    DeviceIdentityService(std::shared_ptr<AppSettingsRepository> repository, ReadDeviceName readDeviceName = {},
                          NewId newId = {});

    // The identity, created or repaired first when needed. Fails only when
    // the settings store fails. Overlapping calls share one read and one
    // write, so a first start cannot end up with two ids.
    Task<DeviceIdentity> ensure();
    // Stores the trimmed name under the same id; a blank name or the current
    // one changes nothing. Fails only when the settings store fails.
    Task<DeviceIdentity> rename(std::string name);

private:
    Task<DeviceIdentity> run();

    std::shared_ptr<AppSettingsRepository> _repository;
    ReadDeviceName _readDeviceName;
    NewId _newId;
    std::shared_ptr<Task<DeviceIdentity>> _running;
};

// None in a scope without app settings.
extern const Provider<DeviceIdentityService> deviceIdentityServiceProvider;

}  // namespace bramet
