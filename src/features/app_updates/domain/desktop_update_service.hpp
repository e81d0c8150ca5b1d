#pragma once

// The desktop update check of an installation outside a store (an
// AppImage): at most once a day it reads the version manifest and gives the
// entry to offer, when it lists a newer build than the running one that the
// user has not turned down. The check time is stored before the download,
// so a failed or slow check also waits a day. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/utils/task.hpp"
#include "features/app_updates/domain/desktop_update_manifest.hpp"
#include "features/app_updates/domain/desktop_update_store.hpp"

namespace bramet {

// The kind of installation, from the process environment: an AppImage when
// `APPIMAGE` is set and not empty, otherwise none (nothing to check).
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<DesktopDistribution> detectDesktopDistribution(const EnvironmentLookup& environment);

class DesktopUpdateService {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using BuildReader = std::function<Task<std::optional<std::int64_t>>()>;
    // The manifest, fetched and parsed (off the main loop in the app).
    using ManifestFetcher = std::function<Task<DesktopUpdateManifest>()>;

    static constexpr std::chrono::hours kCheckInterval{24};

    DesktopUpdateService(std::optional<DesktopDistribution> distribution, BuildReader runningBuild,
                         ManifestFetcher fetchManifest, std::shared_ptr<DesktopUpdateStore> store, Clock clock);

    // The entry to offer, or none; never fails (a failure is logged at debug
    // level).
    Task<std::optional<DesktopUpdateEntry>> check();
    // "Not now": that build and every older one are not offered again.
    Task<void> dismiss(const DesktopUpdateEntry& entry);

    // Due at least 24 hours after the last check, or when the clock went back.
    static bool isCheckDue(std::chrono::system_clock::time_point lastCheck, std::chrono::system_clock::time_point now);
    static bool shouldOffer(std::optional<std::int64_t> dismissedBuild, const DesktopUpdateEntry& entry,
                            std::int64_t runningBuild);

private:
    std::optional<DesktopDistribution> _distribution;
    BuildReader _runningBuild;
    ManifestFetcher _fetchManifest;
    std::shared_ptr<DesktopUpdateStore> _store;
    Clock _clock;
};

}  // namespace bramet
