/*
 * Decides whether a look for newer cloud backups is due, performs it and publishes the result in
 * an observable state. checkIfDue() takes a snapshot of the settings and the time and passes both
 * to look(), which lists the archives, obtains this device's identity and lets
 * chooseCloudBackupHint() pick an entry or none. dismiss() and clear() both empty the state, but
 * only dismiss() writes to the settings, where the next look finds the dismissed id.
 */
#include "features/backup/presentation/cloud/cloud_backup_hint_controller.hpp"

#include "core/data/database/date_time_codec.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/data/cloud/cloud_backup_storage.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

namespace {

constexpr LogTag kCloudBackupHintControllerTag = "CloudBackupHint";

}  // namespace

CloudBackupHintController::CloudBackupHintController(ProviderScope& scope, Clock clock)
    : _scope(scope), _clock(std::move(clock)) {}

Task<void> CloudBackupHintController::checkIfDue() {
    auto holder = _scope.share(appSettingsProvider);
    const auto held = holder ? holder->state().get().value() : std::nullopt;
    // Without settings at hand there is no last look or cloud switch to judge by, so the call ends
    // without looking.
    if (!held) co_return;
    const DateTime now = _clock();
    if (!shouldCheckForNewerBackup(*held, now)) {
        AppLogger::debug(std::string("cloud_hint_skipped cloud=") + (held->cloudBackupEnabled ? "true" : "false") +
                             " lastCheck=" +
                             (held->cloudBackupLastCheck ? dateTimeToSql(*held->cloudBackupLastCheck) : "null"),
                         kCloudBackupHintControllerTag);
        co_return;
    }
    auto looking = look(*held, now);
    co_await looking;
}

// The parameters are taken by value because the coroutine suspends: its frame then owns them,
// whatever happens to the caller's objects.
Task<void> CloudBackupHintController::look(AppSettings settings, DateTime now) {
    // A shared copy of the flag that the destructor sets to false. It outlives the controller, so
    // it can still be read after a suspension.
    auto alive = _alive;
    try {
        auto storage = _scope.share(cloudBackupStorageProvider);
        auto identities = _scope.share(deviceIdentityServiceProvider);
        // Thrown inside the try, so a missing service ends in the log below like any other
        // failure.
        if (!storage || !identities) throw std::runtime_error("no cloud storage or device identity");
        auto listing = storage->list();
        const auto entries = co_await listing;
        auto ensuring = identities->ensure();
        const DeviceIdentity identity = co_await ensuring;
        // Must come after the last await and before any further use of members: up to here only
        // locals are used once the first await has begun, and from here on nothing suspends again.
        if (!*alive) co_return;
        // The settings of now: a dismissal made while Drive answered counts.
        auto holder = _scope.share(appSettingsProvider);
        const auto current = holder ? holder->state().get().value() : std::nullopt;
        if (current) settings = *current;
        _state.set(chooseCloudBackupHint(identity.id, settings.cloudBackupDismissedEntryId,
                                         settings.autoBackupLastRun, entries));
        const auto& entry = _state.get().entry;
        AppLogger::debug("cloud_hint_checked remote=" + std::to_string(entries.size()) +
                             " suggestion=" + (entry ? entry->name : std::string("nessuna")),
                         kCloudBackupHintControllerTag);
        // Reached only when the whole look succeeded. The time stored is the one from the start of
        // the look, not from its end.
        if (holder) holder->setCloudBackupHintState(now);
    } catch (const CloudBackupError& error) {
        // A failure in the listing or the identity step leaves the previous hint in place, since
        // the state is set only after both.
        AppLogger::warning("Could not check for newer cloud backups: " + error.message(), kCloudBackupHintControllerTag);
    } catch (const std::exception& error) {
        AppLogger::warning(std::string("Could not check for newer cloud backups: ") + error.what(), kCloudBackupHintControllerTag);
    }
}

Task<void> CloudBackupHintController::dismiss() {
    // Copied before the state is emptied, as the id is still needed afterwards. With no hint
    // showing, nothing is written to the settings.
    const auto entry = _state.get().entry;
    _state.set(kNoCloudBackupHint);
    if (entry) {
        if (auto holder = _scope.share(appSettingsProvider)) holder->setCloudBackupHintState(std::nullopt, entry->id);
    }
    co_return;
}

const CloudBackupHint& CloudBackupHintController::clear() {
    _state.set(kNoCloudBackupHint);
    return _state.get();
}

const Provider<CloudBackupHintController> cloudBackupHintProvider{
    "cloudBackupHint", [](ProviderScope& scope) { return std::make_shared<CloudBackupHintController>(scope); }};

}  // namespace bramet
