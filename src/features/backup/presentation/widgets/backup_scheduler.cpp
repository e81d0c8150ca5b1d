#include "features/backup/presentation/widgets/backup_scheduler.hpp"

#include <chrono>

#include "core/logging/app_logger.hpp"
#include "core/presentation/after_first_frame.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/post_back.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/data/cloud/public_library_copy_service.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "features/backup/presentation/cloud/cloud_backup_hint_controller.hpp"
#include "features/stats/application/device_identity_service.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr LogTag kBackupSchedulerTag = "BackupScheduler";
constexpr std::chrono::milliseconds kFailureNotice{6000};

}  // namespace

std::string uploadFailureText(const AppMessages& messages, const CloudBackupError& error) {
    const auto& l = messages.current();
    std::string why;
    switch (error.type()) {
        case CloudBackupErrorType::notConnected:
        case CloudBackupErrorType::permissionDenied:
            why = pick(l, {"connect Google Drive again", "vuelve a conectar Google Drive", "ricollega Google Drive"});
            break;
        case CloudBackupErrorType::network:
        case CloudBackupErrorType::networkNotAllowed:
            why = pick(l, {"no connection", "sin conexión", "nessuna connessione"});
            break;
        case CloudBackupErrorType::quotaExceeded:
            why = pick(l, {"Drive is full", "Drive está lleno", "Drive è pieno"});
            break;
        default: why = pick(l, {"try again later", "inténtalo más tarde", "riprova più tardi"}); break;
    }
    return pick(l, {"Backup not uploaded to Drive: ", "Copia no subida a Drive: ", "Backup non caricato su Drive: "}) +
           why;
}

BackupScheduler::BackupScheduler(ProviderScope& scope)
    : BackupScheduler(Deps{
          .settings = scope.get(appSettingsProvider),
          .controller = scope.get(backupProvider),
          .cloud = scope.share(cloudBackupProvider).get(),
          .lifecycle = scope.get(appLifecycleProvider),
          .router = &scope.get(appRouterProvider),
          .snackBars = scope.get(snackBarHostProvider),
          .timers = scope.get(timerSourceProvider),
          .messages = scope.get(appMessagesProvider),
          .ensureDevice = [identity = scope.share(deviceIdentityServiceProvider)]() -> Task<> {
              if (identity) co_await identity->ensure();
          },
          .publicCopy = [copies = scope.share(publicLibraryCopyServiceProvider)]() -> Task<> {
              if (copies) co_await copies->runIfDue();
          },
          .checkNewerBackup = [hint = scope.share(cloudBackupHintProvider)]() -> Task<> {
              if (hint) co_await hint->checkIfDue();
          },
          .firstFrameOf = &scope.get(rootOverlayProvider)}) {}

BackupScheduler::BackupScheduler(Deps deps)
    : _deps(std::move(deps)), _hiddenSinceFront(_deps.lifecycle.state().get() == AppLifecycleState::hidden) {
    if (_deps.cloud) {
        // Failures from before this run are not announced.
        _lastFailureCount = _deps.cloud->value().uploadFailureCount;
        _subscriptions.add(
            _deps.cloud->state().signalChanged().connect([this](const CloudBackupState&) { onCloudChanged(); }));
    }
    _subscriptions.add(
        _deps.lifecycle.state().signalChanged().connect([this](AppLifecycleState s) { onLifecycle(s); }));
    if (_deps.router) _subscriptions.add(_deps.router->signalChanged().connect([this] { onRouteChanged(); }));
    if (_deps.firstFrameOf) {
        // Behind what the first frame set off: a due backup reads and packs
        // the whole library, and the copy and the look for a newer backup
        // go to the network.
        _firstFrame = std::make_unique<AfterFirstFrame>(
            *_deps.firstFrameOf, [this] { wake("avvio"); }, Glib::PRIORITY_LOW);
    } else {
        wake("avvio");
    }
}

BackupScheduler::~BackupScheduler() {
    *_alive = false;
    _firstFrame.reset();
}

bool BackupScheduler::isDue(int intervalDays, const DateTime& lastRun, const DateTime& now) {
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(now.instant() - lastRun.instant()).count();
    return hours >= static_cast<long long>(intervalDays) * 23;
}

void BackupScheduler::onLifecycle(AppLifecycleState state) {
    // Back in front after being iconified. The window usually shows again
    // before it gets the focus back, so the way back may pass through
    // inactive: what counts is having been hidden since the last time in front.
    if (state == AppLifecycleState::hidden) _hiddenSinceFront = true;
    if (state == AppLifecycleState::resumed && _hiddenSinceFront) {
        _hiddenSinceFront = false;
        wake("ripresa");
    }
}

void BackupScheduler::wake(const std::string& origin) {
    AppLogger::debug("backup_scheduler_wake origin=" + origin + " running=" + (_running ? "true" : "false"), kBackupSchedulerTag);
    if (_running) {
        // The running wake may be past the step this one is for (its look at
        // Drive may have begun before the return): one more follows it.
        _wakeAgain = true;
        return;
    }
    _running = true;
    auto alive = _alive;
    auto task = runWake();
    task.onDone([this, alive, task] {
        if (task.failed()) {
            try {
                task.result();
            } catch (const std::exception& e) {
                AppLogger::error("Automatic backup wake failed", e, kBackupSchedulerTag);
            }
        }
        if (!*alive) return;
        _running = false;
        if (_wakeAgain) {
            _wakeAgain = false;
            wake("di nuovo");
        }
    });
}

Task<> BackupScheduler::runWake() {
    auto alive = _alive;
    if (!_deps.settings.state().get().hasData()) {
        // The first settings value decides.
        Completer<void> loaded;
        sigc::connection connection = _deps.settings.state().signalChanged().connect(
            [loaded](const AsyncValue<AppSettings>& v) mutable {
                if (v.hasData()) loaded.complete();
            });
        auto wait = loaded.task();
        co_await wait;
        connection.disconnect();
    }
    if (!*alive) co_return;
    auto check = checkAndRun();
    co_await check;
    if (!*alive) co_return;
    if (_deps.publicCopy) {
        try {
            auto copy = _deps.publicCopy();
            co_await copy;
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("public_library_copy_unavailable: ") + e.what(), kBackupSchedulerTag);
        }
    }
    if (!*alive || !_deps.checkNewerBackup) co_return;
    auto look = _deps.checkNewerBackup();
    co_await look;
}

Task<> BackupScheduler::checkAndRun() {
    auto alive = _alive;
    const auto& held = _deps.settings.state().get().value();
    if (!held || !held->autoBackupEnabled) co_return;
    const AppSettings settings = *held;
    const DateTime now = _deps.clock();
    if (settings.autoBackupLastRun && !isDue(settings.autoBackupIntervalDays, *settings.autoBackupLastRun, now)) {
        co_return;
    }
    if (_deps.ensureDevice) {
        auto ensure = _deps.ensureDevice();
        co_await ensure;
        if (!*alive) co_return;
    }
    std::optional<std::string> failure;
    try {
        auto backup = _deps.controller.exportBackup({.includeAudio = settings.autoBackupIncludeAudio,
                                                     .automatic = true,
                                                     .includeScores = settings.autoBackupIncludeScores,
                                                     .includeSetlists = settings.autoBackupIncludeSetlists,
                                                     .includeAppSettings = settings.autoBackupIncludeAppSettings,
                                                     .includePlayHistory = true});
        co_await backup;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!*alive) co_return;
    if (!failure && _deps.controller.value() == BackupState::exportError) {
        failure = _deps.controller.errorMessage().value_or("Unknown error");
    }
    if (failure) {
        AppLogger::error("Automatic backup failed: " + *failure, kBackupSchedulerTag);
        _deps.settings.setAutoBackupLastFailure(*failure);
        co_return;
    }
    // The time the check started, so the interval does not drift by the backup's length.
    _deps.settings.setAutoBackupLastRun(now);
    const auto& last = _deps.controller.lastExport();
    if (!_deps.cloud || !last || last->path.empty()) co_return;
    auto upload = _deps.cloud->uploadArchive(last->path, true);
    auto outcome = co_await upload;
    if (outcome.error) AppLogger::warning("Cloud backup failed: " + outcome.error->message(), kBackupSchedulerTag);
}

std::string BackupScheduler::location() const { return _deps.router ? _deps.router->location() : "/"; }

void BackupScheduler::onCloudChanged() {
    const auto& state = _deps.cloud->value();
    if (state.uploadFailureCount == _lastFailureCount) return;
    _lastFailureCount = state.uploadFailureCount;
    if (!state.uploadFailure) return;
    if (noticeShouldWait(location())) {
        _pendingFailure = state.uploadFailure;  // a later one replaces it
    } else {
        showFailure(*state.uploadFailure);
    }
}

void BackupScheduler::onRouteChanged() {
    if (!_pendingFailure || noticeShouldWait(location())) return;
    auto failure = std::move(*_pendingFailure);
    _pendingFailure.reset();
    showFailure(failure);
}

void BackupScheduler::showFailure(const CloudBackupError& error) {
    auto alive = _alive;
    std::string text = uploadFailureText(_deps.messages, error);
    // After the frame that changed the route.
    postToMainLoop([this, alive, text] {
        if (!*alive) return;
        SnackBar bar;
        bar.text = text;
        bar.duration = kFailureNotice;
        showAutoSnackBar(_deps.snackBars, _deps.timers, std::move(bar));
    });
}

}  // namespace bramet
