#pragma once

// Automatic backups: at start (once the first frame is drawn) and whenever
// the window comes back from being iconified, the scheduler makes a backup
// when automatic backup is on and its interval has passed (each day of the
// interval counts 23 hours, so a backup made at about the same time each
// day is not a day late), then hands it to Drive. A failed backup is recorded in the settings and tried
// again at the next wake; a failed upload is announced once notices may
// show (not in live mode or on a song). There is no timer: an interval that
// passes while the app stays in front is acted on at the next wake. Every
// wake then runs the weekly public library copy when due and looks for a
// newer backup of another device. One wake at a time: one asked for while
// another runs follows it (every step checks whether it is due, so the
// second one only does what became due meanwhile). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/domain/date_time.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/presentation/root_chain.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/utils/task.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"

namespace Gtk {
class Widget;
}

namespace bramet {

class AfterFirstFrame;
class AppMessages;
class AppSettingsNotifier;
class BackupController;
class CloudBackupController;
class Router;
class SnackBarHost;
class TimerSource;

class BackupScheduler final : public RootRoutine {
public:
    struct Deps {
        AppSettingsNotifier& settings;
        BackupController& controller;
        CloudBackupController* cloud = nullptr;  // none: nothing is uploaded
        AppLifecycle& lifecycle;
        Router* router = nullptr;
        SnackBarHost& snackBars;
        TimerSource& timers;
        AppMessages& messages;
        std::function<DateTime()> clock = &DateTime::nowLocal;
        // Makes sure this device has an identity before an archive carries it.
        std::function<Task<>()> ensureDevice;
        // After the backup, at every wake: the weekly public library copy
        // (may fail: logged) and the look for a newer backup of another device.
        std::function<Task<>()> publicCopy;
        std::function<Task<>()> checkNewerBackup;
        // The wake at start waits for this widget's first frame (none: it
        // runs at once): a due backup reads the whole library.
        Gtk::Widget* firstFrameOf = nullptr;
    };

    explicit BackupScheduler(Deps deps);
    explicit BackupScheduler(ProviderScope& scope);
    ~BackupScheduler() override;

    // Whole hours from the last run to now at least interval × 23; a last
    // run in the future is never due.
    static bool isDue(int intervalDays, const DateTime& lastRun, const DateTime& now);

    // A wake ("avvio" at start, "ripresa" on return, "di nuovo" for one
    // asked during another); public for tests.
    void wake(const std::string& origin);
    bool running() const { return _running; }
    const std::optional<CloudBackupError>& pendingUploadFailure() const { return _pendingFailure; }

private:
    Task<> runWake();
    Task<> checkAndRun();
    void onLifecycle(AppLifecycleState state);
    void onCloudChanged();
    void onRouteChanged();
    void showFailure(const CloudBackupError& error);
    std::string location() const;

    Deps _deps;
    bool _running = false;
    bool _hiddenSinceFront = false;
    bool _wakeAgain = false;  // asked while one ran
    int _lastFailureCount = 0;
    std::optional<CloudBackupError> _pendingFailure;
    Subscriptions _subscriptions;
    std::unique_ptr<AfterFirstFrame> _firstFrame;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// "Backup not uploaded to Drive: " and why, in the current language.
std::string uploadFailureText(const AppMessages& messages, const CloudBackupError& error);

}  // namespace bramet
