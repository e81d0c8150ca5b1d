/*
 * Gives the device a lasting id and name: ensure reads the stored settings, fills in what is
 * missing and writes the pair back before answering. rename first waits for that, then stores a
 * new name under the same id. Two helpers turn the repository's callbacks into tasks, so both can
 * be written as coroutines.
 */
#include "features/stats/application/device_identity_service.hpp"

#include <exception>

#include "core/providers/app_providers.hpp"
#include "core/text/text.hpp"
#include "core/utils/device_name.hpp"
#include "core/utils/uuid.hpp"
#include "features/settings/data/app_settings_repository.hpp"

namespace bramet {

namespace {

Task<AppSettings> readSettings(AppSettingsRepository& repository) {
    Completer<AppSettings> answer;
    repository.get([answer](std::optional<AppSettings> settings, std::exception_ptr error) mutable {
        if (error) {
            answer.fail(error);
        } else {
            // No stored settings is not an error: the defaults stand in.
            answer.complete(settings ? std::move(*settings) : AppSettings::defaults());
        }
    });
    return answer.task();
}

Task<void> writeIdentity(AppSettingsRepository& repository, const DeviceIdentity& identity) {
    Completer<void> answer;
    repository.saveDeviceIdentity(identity.id, identity.name, [answer](std::exception_ptr error) mutable {
        if (error) {
            answer.fail(error);
        } else {
            answer.complete();
        }
    });
    return answer.task();
}

}  // namespace

DeviceIdentityService::DeviceIdentityService(std::shared_ptr<AppSettingsRepository> repository,
                                             ReadDeviceName readDeviceName, NewId newId)
    : _repository(std::move(repository)), _readDeviceName(std::move(readDeviceName)), _newId(std::move(newId)) {
    if (!_readDeviceName) _readDeviceName = [] { return readPlatformDeviceName(); };
    if (!_newId) _newId = [] { return newUuid(); };
}

Task<DeviceIdentity> DeviceIdentityService::ensure() {
    // Calls made during a run share its task; otherwise two early callers could each find no id
    // and create different ones. A finished run is not reused, so the next call reads the settings
    // again.
    if (_running && !_running->done()) return *_running;
    _running = std::make_shared<Task<DeviceIdentity>>(run());
    return *_running;
}

Task<DeviceIdentity> DeviceIdentityService::run() {
    // Copies: the waits below may outlive this object at the app's end.
    auto repository = _repository;
    auto readDeviceName = _readDeviceName;
    auto newId = _newId;
    auto read = readSettings(*repository);
    const AppSettings settings = co_await read;
    const std::optional<std::string>& storedId = settings.deviceId;
    const std::optional<std::string>& storedName = settings.deviceName;
    const bool hasId = storedId && !storedId->empty();
    // The placeholder counts as no name, so later calls try the platform name again.
    const bool usableName = storedName && !storedName->empty() && *storedName != kPlaceholderName;
    if (hasId && usableName) co_return DeviceIdentity{*storedId, *storedName};

    // A stored id is kept even when the name is missing: id "a1" with the placeholder and a
    // platform name of " Studio " gives "a1" and "Studio", and both are written.
    DeviceIdentity identity{hasId ? *storedId : newId(), std::string()};
    if (usableName) {
        identity.name = *storedName;
    } else {
        std::optional<std::string> platform;
        try {
            platform = readDeviceName();
        } catch (const std::exception&) {
            // A name that cannot be read is treated like a blank one: the placeholder is used.
            platform.reset();
        }
        const std::string trimmed = platform ? text::trim(*platform) : std::string();
        identity.name = trimmed.empty() ? std::string(kPlaceholderName) : trimmed;
    }
    // Still no name to be had: the stored placeholder stays, nothing is written.
    if (hasId && identity.name == kPlaceholderName && storedName == std::string(kPlaceholderName)) {
        co_return identity;
    }
    auto write = writeIdentity(*repository, identity);
    co_await write;
    co_return identity;
}

Task<DeviceIdentity> DeviceIdentityService::rename(std::string name) {
    auto repository = _repository;
    const std::string trimmed = text::trim(name);
    auto ensuring = ensure();
    DeviceIdentity current = co_await ensuring;
    // A blank name, or one that is the same after trimming, writes nothing: "Studio " over
    // "Studio" answers the current identity.
    if (trimmed.empty() || trimmed == current.name) co_return current;
    DeviceIdentity renamed{current.id, trimmed};
    auto write = writeIdentity(*repository, renamed);
    co_await write;
    co_return renamed;
}

const Provider<DeviceIdentityService> deviceIdentityServiceProvider{
    "deviceIdentityService", [](ProviderScope& scope) -> std::shared_ptr<DeviceIdentityService> {
        std::shared_ptr<AppSettingsRepository> settings;
        try {
            settings = scope.share(appSettingsRepositoryProvider);
        } catch (const std::exception&) {
        }
        // Without settings there is no service: the provider answers null instead of passing the
        // exception on.
        if (!settings) return nullptr;
        return std::make_shared<DeviceIdentityService>(std::move(settings));
    }};

}  // namespace bramet
