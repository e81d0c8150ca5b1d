#pragma once

// Devices of the sync run tests: each a CycleDevice (its own data folder,
// library, blob folder and local cycle) with a SyncService over a storage
// the devices share, a safety backup the test scripts, and a run helper that
// drives the main loop and the virtual clock until the run is done.

#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils/task.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"
#include "features/sync/data/sync_service.hpp"
#include "features/sync/data/local_sync_cycle_test_support.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet::test {

// Drives the main loop (database and worker answers) and the virtual clock
// until the task ends; fails the test after a minute of real time.
template <typename T>
void syncServiceRunUntil(const Task<T>& task, FakeTimerSource* timers) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!task.done() && std::chrono::steady_clock::now() < limit) {
        bool dispatched = false;
        while (g_main_context_iteration(nullptr, FALSE)) dispatched = true;
        if (task.done()) break;
        if (!dispatched) {
            if (timers && timers->pending() > 0) {
                timers->advance(std::chrono::milliseconds(10));
            } else {
                g_usleep(500);
            }
        }
    }
    ASSERT_TRUE(task.done()) << "the task did not finish";
}

template <typename T>
T syncServiceAwait(const Task<T>& task, FakeTimerSource* timers) {
    syncServiceRunUntil(task, timers);
    if constexpr (!std::is_void_v<T>) {
        return task.result();
    } else {
        task.result();
    }
}

// Blob and decode jobs run at once; their answers come through the main loop.
inline const SyncBlobTransfer::JobPost kSyncServiceInlineJobs = [](std::function<void()> job) { job(); };

class ServiceDevice : public CycleDevice {
public:
    ServiceDevice(std::string node, std::shared_ptr<SyncStorage> store, FakeTimerSource& timerSource,
                  LocalSyncCycleOptions options = {})
        : CycleDevice(std::move(node), std::move(options)), storage(std::move(store)), timers(&timerSource) {
        build();
    }

    // Rebuilds the service (and the cycle, the library connection) as after a restart.
    void restart() {
        service.reset();
        sessions.reset();
        reopen();
        build();
    }

    SyncReport sync(std::function<bool()> isCancelled = {}) {
        progress.clear();
        auto task = service->syncNow([this](const SyncProgress& p) { progress.push_back(p); }, std::move(isCancelled));
        return syncServiceAwait(task, timers);
    }
    SyncNewsCheck news() { return syncServiceAwait(service->inspectNews(), timers); }
    void forget(const std::string& id, std::optional<std::string> name = std::nullopt) {
        syncServiceAwait(service->forgetDevice(id, std::move(name)), timers);
    }
    bool reconnect(const std::string& id) { return syncServiceAwait(service->reconnectDevice(id), timers); }
    std::string remoteSeen() { return localState().remoteSeen.value_or("<null>"); }
    std::int64_t aliveSongs() { return number("SELECT COUNT(*) FROM songs WHERE deleted_at IS NULL"); }

    std::shared_ptr<SyncStorage> storage;
    FakeTimerSource* timers;
    std::unique_ptr<SqlitePlaySessionRepository> sessions;
    std::unique_ptr<SyncService> service;
    std::optional<SyncDeviceInfo> deviceInfo = SyncDeviceInfo("Laptop", SyncDeviceKind::computer);
    // The safety backup: counts calls; fails with the text when one is set.
    int backups = 0;
    std::optional<std::string> backupFailure;
    std::function<Task<void>(SyncReport&, std::optional<SyncDeviceInfo>)> dailyRestorePoint;
    std::vector<SyncProgress> progress;

private:
    void build() {
        sessions = std::make_unique<SqlitePlaySessionRepository>(*db);
        SyncServiceOptions options;
        options.post = kSyncServiceInlineJobs;
        options.wallClockMs = [this] { return now; };
        options.dailyRestorePoint = [this](SyncReport& report, std::optional<SyncDeviceInfo> info) -> Task<void> {
            if (dailyRestorePoint) {
                auto keeping = dailyRestorePoint(report, std::move(info));
                co_await keeping;
            }
        };
        // Not owned: the device keeps its blob store.
        std::shared_ptr<BlobStore> blobStore(std::shared_ptr<void>(), blobs.get());
        service = std::make_unique<SyncService>(
            blobStore, *cycle,
            [this]() -> Task<std::optional<SyncDeviceInfo>> { co_return deviceInfo; },
            [this]() -> Task<void> {
                ++backups;
                if (backupFailure) throw std::runtime_error(*backupFailure);
                co_return;
            },
            storage, *timers, *sessions, std::move(options));
    }
};

}  // namespace bramet::test
