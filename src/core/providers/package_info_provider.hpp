#pragma once

// The app's version as the About screen and the release notes read it. It
// is known at once on this desktop; tests give another.

#include <memory>
#include <optional>
#include <string>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/app_version.hpp"

namespace bramet {

struct PackageInfo {
    std::string version;      // "1.0.0"
    std::string buildNumber;  // "57"

    bool operator==(const PackageInfo&) const = default;
};

class PackageInfoHolder {
public:
    explicit PackageInfoHolder(std::optional<PackageInfo> info = std::nullopt) : _state(std::move(info)) {}
    // None until the version is known.
    Observable<std::optional<PackageInfo>>& state() { return _state; }

private:
    Observable<std::optional<PackageInfo>> _state;
};

inline const Provider<PackageInfoHolder> packageInfoProvider{"packageInfo", [](ProviderScope&) {
    return std::make_shared<PackageInfoHolder>(PackageInfo{std::string(appVersionText()), std::string(appBuildNumber())});
}};

}  // namespace bramet
