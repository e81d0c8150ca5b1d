#pragma once

// A sync engine for tests of the sync controller and the screens over it:
// answers set by the test, runs that finish at once with the next queued
// report or wait until the test finishes them, and counts of every call.
// Main thread only.

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/sync/domain/sync_storage.hpp"
#include "features/sync/presentation/sync_engine.hpp"

namespace bramet::test {

class FakeSyncEngine : public SyncEngine {
public:
    static constexpr std::int64_t kNowMillis = 1781092800000;  // 2026-06-10T12:00:00Z

    SyncLocalView local;
    bool localFails = false;
    SyncDeviceSelf self{"self-1", "Desk"};
    bool authorized = true;
    bool authorizeAnswer = true;
    std::optional<std::string> authorizeThrows;
    // One answer per checkAccess: none passes, a text throws a storage failure with it.
    std::deque<std::optional<std::string>> accessAnswers;
    std::optional<std::string> backupFails;
    std::optional<std::string> setEnabledFails;
    // Runs finish at once with the next report unless held.
    std::deque<SyncReport> reports;
    bool holdRuns = false;
    std::vector<Completer<SyncReport>> heldRuns;
    std::function<bool()> isCancelled;
    std::function<void(const SyncProgress&)> onProgress;

    int runs = 0;
    // The light checks asked for, and what they answer.
    int newsChecks = 0;
    // Nothing new by default, so that automation in a running app's test starts no run by itself.
    SyncNewsCheck newsAnswer = SyncNewsCheck::none;
    int authorizes = 0;
    int forgets = 0;
    int backups = 0;
    int invalidations = 0;
    int enabledEvents = 0;
    std::vector<bool> enabledWrites;
    std::vector<std::string> reconnects;

    Task<SyncReport> syncNow(std::function<void(const SyncProgress&)> progress,
                             std::function<bool()> cancelled) override {
        ++runs;
        onProgress = std::move(progress);
        isCancelled = std::move(cancelled);
        if (holdRuns) {
            heldRuns.emplace_back();
            return heldRuns.back().task();
        }
        SyncReport report = reports.empty() ? SyncReport{} : reports.front();
        if (!reports.empty()) reports.pop_front();
        return readyTask(std::move(report));
    }
    Task<SyncNewsCheck> inspectNews() override {
        ++newsChecks;
        return readyTask(SyncNewsCheck(newsAnswer));
    }
    Task<void> reconnectDevice(std::string id) override {
        reconnects.push_back(std::move(id));
        return readyTask();
    }
    void invalidate() override { ++invalidations; }
    Task<SyncLocalView> loadLocalState() override {
        if (localFails) throw std::runtime_error("database locked");
        return readyTask(SyncLocalView(local));
    }
    Task<void> setEnabled(bool enabled) override {
        if (setEnabledFails) throw std::runtime_error(*setEnabledFails);
        enabledWrites.push_back(enabled);
        local.enabled = enabled;
        return readyTask();
    }
    Task<SyncDeviceSelf> deviceIdentity() override { return readyTask(SyncDeviceSelf(self)); }
    Task<std::vector<PendingItem>> describePending(std::vector<PendingWait> waits,
                                                   std::map<std::string, std::string>) override {
        std::vector<PendingItem> items;
        for (auto& w : waits) items.push_back(PendingItem{.wait = w, .label = "file " + w.uuid()});
        return readyTask(std::move(items));
    }
    Task<bool> isAuthorized() override { return readyTask(bool(authorized)); }
    Task<void> forgetToken() override {
        ++forgets;
        return readyTask();
    }
    Task<bool> authorize() override {
        ++authorizes;
        if (authorizeThrows) throw SyncSignInError(*authorizeThrows, std::string("keyring"));
        if (authorizeAnswer) authorized = true;
        return readyTask(bool(authorizeAnswer));
    }
    Task<void> checkAccess() override {
        std::optional<std::string> answer;
        if (!accessAnswers.empty()) {
            answer = accessAnswers.front();
            accessAnswers.pop_front();
        }
        if (answer) throw SyncStorageException(*answer);
        return readyTask();
    }
    Task<void> safetyBackup() override {
        ++backups;
        if (backupFails) throw std::runtime_error(*backupFails);
        return readyTask();
    }
    void recordSyncEnabled() override { ++enabledEvents; }
};

}  // namespace bramet::test
