// Devices as separate processes: bramet-sync-device runs on data folders of
// their own against bramet-fake-google in its own process, as a person
// trying sync by hand does. Runs are SIGKILLed while the stand-in holds the
// state-file upload, while a device downloads, and at random moments; the
// next runs must finish the job: the libraries converge, no song is lost or
// doubled, every database is whole and the stand-in holds no half-written
// file. BRAMET_SYNC_DEVICE_KILLS=N gives the random test N kills (default 6).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/sync/data/sync_gzip.hpp"
#include "features/sync/domain/sync_state_codec.hpp"
#include "support/test_paths.hpp"
#include "sync_device_process.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

std::filesystem::path syncDeviceDatabaseOf(const SyncDeviceWorld& world, const std::string& device) {
    return world.folderOf(device) / "bramet.sqlite";
}

// Every state file decodes and every blob is the bytes its name promises.
void expectWholeRemoteFiles(const SyncDeviceWorld& world) {
    const auto files = syncDeviceRemoteFiles(world.root / "fake");
    std::size_t states = 0;
    for (const auto& file : files) {
        if (file.folder == "state") {
            ++states;
            EXPECT_NO_THROW((void)SyncStateCodec::decodeWithDevice(syncGunzip(file.content))) << file.name;
        } else if (file.folder == "blobs") {
            EXPECT_EQ(ScoreContentHash::ofBytes(file.content), file.name) << "blob cut or misnamed";
        }
    }
    EXPECT_GT(states, 0u);
}

void expectSettled(SyncDeviceWorld& world, const std::vector<std::string>& devices,
                   const std::multiset<std::string>& titles) {
    const auto digests = world.settle(devices);
    ASSERT_EQ(digests.size(), devices.size());
    for (const auto& device : devices) {
        EXPECT_EQ(digests.at(device), digests.at(devices.front())) << device << " did not converge";
        EXPECT_FALSE(digests.at(device).empty()) << device;
        const auto database = syncDeviceDatabaseOf(world, device);
        EXPECT_EQ(syncDeviceLiveTitles(database), titles) << device;
        EXPECT_EQ(syncDeviceIntegrity(database), "ok") << device;
    }
    expectWholeRemoteFiles(world);
}

std::string syncDeviceOwnSong(const std::string& title) {
    return "add-song " + title + " | The " + title.substr(0, 1) + " band";
}

TEST(SyncDeviceProcessTest, DevicesConvergeOnEditsMadeApart) {
    TempDir dir;
    SyncDeviceWorld world(dir.path());
    ASSERT_FALSE(world.refreshToken.empty());
    const std::string same = "add-song Shared | Band | {title: Shared}\\n[C]One and the same";

    // The same song on two devices before they first meet: one after the join.
    auto a = world.run("a", {same, syncDeviceOwnSong("Alpha"), "tag-song Alpha | Rock", "add-setlist Gig | Live",
                             "setlist-add Gig | Alpha"});
    ASSERT_EQ(a.status, 0) << a.out << a.err;
    EXPECT_EQ(a.report.find("stato: null"), std::string::npos) << "nothing put up: " << a.report;
    auto b = world.run("b", {same, syncDeviceOwnSong("Beta"), "tag-song Beta | Jazz"});
    ASSERT_EQ(b.status, 0) << b.out << b.err;
    auto c = world.run("c", {syncDeviceOwnSong("Gamma")});
    ASSERT_EQ(c.status, 0) << c.out << c.err;
    expectSettled(world, {"a", "b", "c"}, {"Alpha", "Beta", "Gamma", "Shared"});

    // Apart again: one text edited on two devices at once, tags renamed to
    // one name, a setlist reordered, a song deleted and another added.
    ASSERT_EQ(world.run("a", {"set-text Alpha | {title: Alpha}\\n[D]as a plays it", "rename-tag Rock | Blues",
                              "delete-song Beta"})
                  .status,
              0);
    ASSERT_EQ(world.run("b", {"set-text Alpha | {title: Alpha}\\n[E]as b plays it", "rename-tag Jazz | Blues",
                              "setlist-add Gig | Shared", "setlist-move Gig | Shared | 1"})
                  .status,
              0);
    ASSERT_EQ(world.run("c", {syncDeviceOwnSong("Delta")}).status, 0);
    expectSettled(world, {"a", "b", "c"}, {"Alpha", "Delta", "Gamma", "Shared"});
    for (const std::string device : {"a", "b", "c"}) {
        const auto database = syncDeviceDatabaseOf(world, device);
        // Both edits of the text survive, as two versions.
        EXPECT_EQ(syncDeviceQuery(database, "SELECT text_raw_chord_pro FROM scores s JOIN songs g ON g.id = s.song_id "
                                            "WHERE g.title = 'Alpha' AND s.deleted_at IS NULL ORDER BY 1"),
                  (std::vector<std::string>{"{title: Alpha}\n[D]as a plays it", "{title: Alpha}\n[E]as b plays it"}))
            << device;
        EXPECT_EQ(syncDeviceQuery(database, "SELECT s.title FROM setlist_items i JOIN scores v ON v.id = i.score_id "
                                            "JOIN songs s ON s.id = v.song_id ORDER BY i.sort_order"),
                  (std::vector<std::string>{"Shared", "Alpha"}))
            << device;
    }

    // One device brings back what another deleted; the others see it.
    ASSERT_EQ(world.run("b", {"undelete-song Beta"}).status, 0);
    expectSettled(world, {"a", "b", "c"}, {"Alpha", "Beta", "Delta", "Gamma", "Shared"});
}

// Held before the upload starts, nothing reaches the stand-in. Held with
// its bytes sent, the stand-in keeps the file once released although the
// device is gone: the next run must take that file for its own (its name
// was recorded before the upload), not for another device's under its id.
TEST(SyncDeviceProcessTest, KilledWhileTheStateFileUploadIsHeldTheNextRunUploadsIt) {
    struct Case {
        const char* name;
        const char* fault;
    };
    const Case cases[] = {
        {"at the upload's start", R"({"kind":"uploadStart","fault":"hold","match":"\"brametSync\":\"state\""})"},
        // A title edit brings no blob: the first bytes sent are the state file's.
        {"with its bytes sent", R"({"kind":"uploadContent","fault":"hold"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        SyncDeviceWorld world(dir.path());
        ASSERT_EQ(world.run("a", {syncDeviceOwnSong("Alpha")}).status, 0);
        ASSERT_EQ(world.run("b", {syncDeviceOwnSong("Beta")}).status, 0);

        world.fault(c.fault);
        auto killed = world.start("a", {"edit-song Alpha | Alpha two"});
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (killed->running() && world.held() == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(world.held(), 1) << "the state-file upload never came";
        killed->kill();
        EXPECT_EQ(killed->finish().status, -1);
        world.release();

        const auto again = world.run("a", {});
        EXPECT_EQ(again.status, 0) << again.out << again.err;
        EXPECT_EQ(again.report.find("stato: null"), std::string::npos) << "the state file was not put up again: "
                                                                        << again.report;
        expectSettled(world, {"a", "b"}, {"Alpha two", "Beta"});
    }
}

TEST(SyncDeviceProcessTest, KilledWhileDownloadingTheNextRunMergesWhatItMissed) {
    TempDir dir;
    SyncDeviceWorld world(dir.path());
    ASSERT_EQ(world.run("a", {syncDeviceOwnSong("Alpha"), "add-setlist Gig", "setlist-add Gig | Alpha"}).status, 0);

    world.fault(R"({"kind":"media","fault":"hold"})");
    auto killed = world.start("b", {syncDeviceOwnSong("Beta")});
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (killed->running() && world.held() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(world.held(), 1) << "the download never came";
    killed->kill();
    EXPECT_EQ(killed->finish().status, -1);
    world.release();

    expectSettled(world, {"b", "a"}, {"Alpha", "Beta"});
}

TEST(SyncDeviceProcessTest, KilledAtRandomMomentsTheDevicesStillConverge) {
    const char* env = std::getenv("BRAMET_SYNC_DEVICE_KILLS");
    const int kills = env != nullptr ? std::max(1, std::atoi(env)) : 6;
    TempDir dir;
    SyncDeviceWorld world(dir.path());
    const std::vector<std::string> devices{"a", "b", "c"};
    std::mt19937 random(20261219);
    std::multiset<std::string> titles;
    for (int i = 0; i < kills; ++i) {
        const std::string device = devices[random() % devices.size()];
        const std::string title = device + " song " + std::to_string(i);
        titles.insert(title);
        std::vector<std::string> edits{syncDeviceOwnSong(title)};
        if (i > 0 && random() % 2 == 0) edits.push_back("set-text " + title + " | {title: " + title + "}\\n[G]again");
        auto process = world.start(device, edits);
        // The edits are in before the kill, so every song is owed to the
        // others; only the run is cut.
        ASSERT_TRUE(process->waitForLine("edits: ")) << device;
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        process->kill();
        (void)process->finish();
        if (world.held() > 0) world.release();
    }
    expectSettled(world, devices, titles);
}

}  // namespace
}  // namespace bramet::test
