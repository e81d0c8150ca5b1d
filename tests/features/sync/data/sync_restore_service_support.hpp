#pragma once

// A device of the restore tests that run whole sync services: a
// ServiceDevice (library, cycle, service over a shared storage) with its
// restore points built beside the service and their daily point wired into
// its runs, as the app wires them, and helpers to go back to a point.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/sync/data/sync_restore_points.hpp"
#include "features/sync/data/sync_service_test_support.hpp"

namespace bramet::test {

// A device with its restore points wired into its runs, as the app wires them.
struct RestoreServiceDevice {
    RestoreServiceDevice(std::string node, std::shared_ptr<SyncStorage> storage, FakeTimerSource& timers)
        : device(std::move(node), storage, timers), storage(std::move(storage)) {
        wire();
    }
    // A device on real timers (a storage over HTTP).
    RestoreServiceDevice(std::string node, std::shared_ptr<SyncStorage> storage, TimerSource& timers)
        : device(std::move(node), storage, timers, SyncBlobTransfer::JobPost{}), storage(std::move(storage)) {
        wire();
    }

    void wire() {
        std::shared_ptr<BlobStore> blobs(std::shared_ptr<void>(), device.blobs.get());
        points = std::make_unique<SyncRestorePoints>(
            *device.cycle, this->storage, blobs,
            [this]() -> Task<std::optional<SyncDeviceInfo>> { co_return device.deviceInfo; },
            [this] { return device.now; });
        device.dailyRestorePoint = points->dailyHook();
    }

    SyncRestoreResult restore(const SyncVersion& version, std::optional<std::set<std::string>> only = std::nullopt) {
        steps.clear();
        auto task = points->restoreVersion(
            version, [this](SyncRestoreStep s) { steps.push_back(s); }, std::move(only),
            [this] { return device.service->syncNow(); });
        return syncServiceAwait(task, device.timers);
    }
    std::vector<SyncVersion> list() {
        auto listed = syncServiceAwait(points->listVersions(), device.timers);
        EXPECT_TRUE(listed);
        return listed.value_or(std::vector<SyncVersion>{});
    }
    SyncVersion named(const std::string& name) {
        for (const auto& v : list()) {
            if (v.name() == name) return v;
        }
        ADD_FAILURE() << "not listed: " << name;
        return *SyncVersion::tryParse(name);
    }
    std::string title(const std::string& uuid) {
        return device.text("SELECT title FROM songs WHERE uuid = ? AND deleted_at IS NULL", {uuid});
    }

    ServiceDevice device;
    std::shared_ptr<SyncStorage> storage;
    std::unique_ptr<SyncRestorePoints> points;
    std::vector<SyncRestoreStep> steps;
};

}  // namespace bramet::test
