// A device killed with SIGKILL in the middle of its blob upload, in a child
// process (this binary started again on one test), against the stand-in
// Google in a process of its own: every content upload the device makes is
// held at the fake, so at the kill its workers each have one in hand and the
// rest were never sent. Whatever the storage holds then is whole (every
// blob's bytes are its key), and the next device's upload brings the folder
// to every key with nothing lost.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <set>

#include <nlohmann/json.hpp>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "support/main_loop_timer_source.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/data/cloud/drive_sync_storage.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/sync/data/sync_blob_transfer.hpp"
#include "support/fake_google_process.hpp"
#include "support/memory_blob_store.hpp"
#include "support/test_paths.hpp"

extern char** environ;

namespace bramet {
namespace {

constexpr int kKillBlobs = 24;

// Blob i of the device: 20 KB with a marker the fake can match on.
std::string killTestBlob(int i) {
    std::string bytes(20000, static_cast<char>('a' + i % 26));
    const std::string marker = "kill-test-blob-" + std::to_string(i) + ";";
    std::copy(marker.begin(), marker.end(), bytes.begin());
    return bytes;
}

std::shared_ptr<DriveSyncStorage> killTestStorage(const std::string& baseUrl, const std::string& token,
                                                  std::shared_ptr<HttpClient> http) {
    auto client = std::make_shared<DriveApiClient>(
        std::move(http), [token](bool) { return readyTask(std::string(token)); }, baseUrl);
    return std::make_shared<DriveSyncStorage>(client);
}

// The child: a device uploading its blobs until it is killed. Without the
// environment it does nothing.
TEST(DriveSyncKillChild, Run) {
    const char* url = std::getenv("BRAMET_SYNC_KILL_URL");
    const char* token = std::getenv("BRAMET_SYNC_KILL_TOKEN");
    if (!url || !token) GTEST_SKIP() << "run by DriveSyncKill only";
    auto http = std::make_shared<SoupHttpClient>();
    auto blobs = std::make_shared<test::MemoryBlobStore>();
    std::vector<std::string> keys;
    for (int i = 0; i < kKillBlobs; ++i) keys.push_back(blobs->put(killTestBlob(i)));
    test::MainLoopTimerSource timers;
    SyncBlobTransfer transfer(killTestStorage(url, token, http), blobs, timers, [] { return std::int64_t(0); });
    SyncBlobRun run;
    auto uploading = transfer.upload(keys, run);
    runUntilDone(uploading);
    ADD_FAILURE() << "the held upload came back before the kill";
}

TEST(DriveSyncKill, AnUploadKilledMidwayLeavesOnlyWholeBlobsAndTheNextDeviceCompletesIt) {
    test::TempDir dir;
    test::FakeGoogleProcess google(dir.path());
    ASSERT_FALSE(google.baseUrl.empty());
    auto http = std::make_shared<SoupHttpClient>();
    const std::string token = google.token(*http);
    // Each blob's content PUT waits at the fake: the device dies with its
    // workers' uploads in hand, however fast the machine.
    for (int i = 0; i < kKillBlobs; ++i) {
        google.post(*http, "/_fake/fault",
                    nlohmann::json{{"kind", "uploadContent"},
                                   {"fault", "hold"},
                                   {"match", "kill-test-blob-" + std::to_string(i) + ";"}}
                        .dump());
    }

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--gtest_filter=DriveSyncKillChild.Run"};
    std::vector<std::string> env = {"BRAMET_SYNC_KILL_URL=" + google.baseUrl, "BRAMET_SYNC_KILL_TOKEN=" + token};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);

    // Until the child's workers are all waiting: the count of held uploads
    // has stopped growing for a while.
    auto heldNow = [&] { return nlohmann::json::parse(google.get(*http, "/_fake/held")).at("held").get<int>(); };
    int held = 0;
    int steady = 0;
    for (int i = 0; i < 2000 && !(held > 0 && steady >= 40); ++i) {
        auto pause = mainLoopDelay(std::chrono::milliseconds(5));
        runUntilDone(pause);
        const int now = heldNow();
        steady = now == held ? steady + 1 : 0;
        held = now;
    }
    ASSERT_GT(held, 0);
    ASSERT_LT(held, kKillBlobs);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The blobs never sent must not be held for the next device.
    EXPECT_EQ(nlohmann::json::parse(google.remove(*http, "/_fake/fault")).at("dropped").get<int>(),
              kKillBlobs - held);
    // The held bodies had arrived whole: Drive keeps such a file even when the
    // sender is gone.
    google.post(*http, "/_fake/release");

    auto storage = killTestStorage(google.baseUrl, token, http);
    auto listing = storage->list("blobs");
    runUntilDone(listing);
    const std::vector<RemoteFile> before = listing.result();
    EXPECT_EQ(before.size(), static_cast<std::size_t>(held));
    for (const auto& file : before) {
        auto downloading = storage->download(file);
        runUntilDone(downloading);
        EXPECT_EQ(ScoreContentHash::ofBytes(downloading.result()), file.name);
    }

    // The next device (here) uploads what the storage lacks.
    auto blobs = std::make_shared<test::MemoryBlobStore>();
    std::set<std::string> keys;
    for (int i = 0; i < kKillBlobs; ++i) keys.insert(blobs->put(killTestBlob(i)));
    std::set<std::string> remote;
    for (const auto& file : before) remote.insert(file.name);
    std::vector<std::string> missing;
    std::set_difference(keys.begin(), keys.end(), remote.begin(), remote.end(), std::back_inserter(missing));
    test::MainLoopTimerSource timers;
    SyncBlobTransfer transfer(storage, blobs, timers, [] { return std::int64_t(0); });
    SyncBlobRun run;
    auto uploading = transfer.upload(missing, run);
    runUntilDone(uploading);
    uploading.result();
    EXPECT_TRUE(run.failures.empty());
    auto after = storage->list("blobs");
    runUntilDone(after);
    std::set<std::string> names;
    for (const auto& file : after.result()) names.insert(file.name);
    EXPECT_EQ(names, keys);
    EXPECT_EQ(after.result().size(), static_cast<std::size_t>(kKillBlobs));
}

}  // namespace
}  // namespace bramet
