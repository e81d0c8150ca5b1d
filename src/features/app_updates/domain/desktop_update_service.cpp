/*
 * Decides whether a newer build should be offered, testing in turn the kind of installation, the
 * time since the last check, the running build, the manifest's entry and the dismissed build. A
 * step without an answer ends the check with no offer, except that a missing check time means due
 * and a missing dismissal blocks nothing. Dismissing stores the build number that later checks
 * compare with.
 */
#include "features/app_updates/domain/desktop_update_service.hpp"

#include <exception>

#include "core/logging/app_logger.hpp"

namespace bramet {

// An empty lookup function counts as an environment without the variable.
std::optional<DesktopDistribution> detectDesktopDistribution(const EnvironmentLookup& environment) {
    auto appImage = environment ? environment("APPIMAGE") : std::nullopt;
    if (appImage && !appImage->empty()) return DesktopDistribution::linuxAppImage;
    return std::nullopt;
}

DesktopUpdateService::DesktopUpdateService(std::optional<DesktopDistribution> distribution, BuildReader runningBuild,
                                           ManifestFetcher fetchManifest, std::shared_ptr<DesktopUpdateStore> store,
                                           Clock clock)
    : _distribution(distribution),
      _runningBuild(std::move(runningBuild)),
      _fetchManifest(std::move(fetchManifest)),
      _store(std::move(store)),
      _clock(std::move(clock)) {}

bool DesktopUpdateService::isCheckDue(std::chrono::system_clock::time_point lastCheck,
                                      std::chrono::system_clock::time_point now) {
    // After a check at 10:00, 09:59 the next day is too early and 10:00 is due. A last check in
    // the future gives a negative difference, which is due at once instead of blocking until that
    // time.
    const auto elapsed = now - lastCheck;
    return elapsed < decltype(elapsed)::zero() || elapsed >= kCheckInterval;
}

bool DesktopUpdateService::shouldOffer(std::optional<std::int64_t> dismissedBuild, const DesktopUpdateEntry& entry,
                                       std::int64_t runningBuild) {
    // With build 57 running and 58 dismissed, 58 stays hidden and 59 is offered; without a
    // dismissal 58 is offered too.
    return entry.build > runningBuild && (!dismissedBuild || entry.build > *dismissedBuild);
}

Task<std::optional<DesktopUpdateEntry>> DesktopUpdateService::check() {
    if (!_distribution) co_return std::nullopt;
    // Copies: the service may go while the check waits.
    const DesktopDistribution distribution = *_distribution;
    auto store = _store;
    auto runningBuild = _runningBuild;
    auto fetchManifest = _fetchManifest;
    auto clock = _clock;
    try {
        const auto now = clock();
        auto reading = store->lastCheckAt();
        const auto last = co_await reading;
        if (last && !isCheckDue(*last, now)) co_return std::nullopt;
        // Awaited before the build is read, so a check that ends for want of a build number also
        // uses up the day.
        auto recording = store->recordCheck(now);
        co_await recording;
        auto buildReading = runningBuild();
        const auto build = co_await buildReading;
        if (!build) co_return std::nullopt;
        auto fetching = fetchManifest();
        const DesktopUpdateManifest manifest = co_await fetching;
        const DesktopUpdateEntry* entry = manifest.entryFor(distribution);
        if (!entry) co_return std::nullopt;
        DesktopUpdateEntry found = *entry;
        // Read after the download, so a dismissal stored in the meantime still counts.
        auto dismissedReading = store->dismissedBuild();
        const auto dismissed = co_await dismissedReading;
        if (!shouldOffer(dismissed, found, *build)) co_return std::nullopt;
        co_return found;
    } catch (const std::exception& e) {
        AppLogger::debug(std::string("controllo saltato: ") + e.what(), "DesktopUpdate");
    }
    co_return std::nullopt;
}

Task<void> DesktopUpdateService::dismiss(const DesktopUpdateEntry& entry) { return _store->recordDismissed(entry.build); }

}  // namespace bramet
