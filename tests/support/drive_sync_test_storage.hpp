#pragma once

// The sync storage of the app (Drive's app-data area through the Drive
// client) pointed at a stand-in Google on 127.0.0.1, for sync tests that run
// whole devices over real HTTP. The access token comes from `token` on every
// request (a refresh asks it again). Header only: each test binary that uses
// it links the data layer already.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/data/network/soup_http_client.hpp"
#include "core/utils/task.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/drive_sync_storage.hpp"

namespace bramet::test {

inline std::shared_ptr<SyncStorage> driveSyncTestStorage(const std::string& baseUrl,
                                                         std::function<std::string()> token,
                                                         std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    auto http = std::make_shared<SoupHttpClient>();
    auto client = std::make_shared<DriveApiClient>(
        std::move(http), [token = std::move(token)](bool) { return readyTask(token()); }, baseUrl, timeout);
    return std::make_shared<DriveSyncStorage>(client);
}

}  // namespace bramet::test
