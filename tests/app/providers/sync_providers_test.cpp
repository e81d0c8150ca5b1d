// The sync engine's wiring: the chain of engine holders (a failed build is
// kept until invalidated; invalidating a link rebuilds what hangs on it),
// the private report file, the local state as the controller reads it, the
// safety backup through the app's backup controller, and the shipped app's
// binding: the real engine, a factory reset that waits for a run in flight
// and leaves the card off with the engine built anew, and a restore that
// waits for a run too.

#include "app/providers/sync_providers.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/providers/bound_sync_engine.hpp"
#include "core/data/services/file_chooser.hpp"
#include "core/data/services/private_files.hpp"
#include "features/sync/presentation/sync_report_sharer.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/network/network_warm_up.hpp"
#include "core/providers/app_data_folder_provider.hpp"
#include "features/backup/presentation/providers/backup_provider.hpp"
#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "features/sync/data/sync_service.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"
#include "support/fake_sync_engine.hpp"
#include "support/fake_sync_storage.hpp"
#include "support/main_loop_pump.hpp"
#include "support/settings_test_fixture.hpp"

namespace bramet::settings_test {
namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so a
// comparison with the expected text fails instead of throwing.
std::string syncProvidersTestRead(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Uses lstat, so a symbolic link is judged by itself and not by its target. The mask drops the
// file type bits: a regular file with mode 0100600 gives 0600. A path that cannot be read gives 0,
// which matches none of the modes expected below.
unsigned syncProvidersTestMode(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// A three-link chain as the providers wire it: root -> middle -> leaf.
struct SyncTestChain {
    // How many of the next root builds fail. Each failing build takes one off, so with 1 the first
    // build fails and the second succeeds.
    int rootFails = 0;
    // The builder captures `this` to reach rootFails, so a chain must stay where it was
    // constructed: a copy's root would still count down the original's.
    SyncEngineSlot<int> root{[this]() -> Task<std::shared_ptr<int>> {
        if (rootFails > 0) {
            --rootFails;
            return syncTestFailure();
        }
        return readyTask(std::make_shared<int>(1));
    }};
    // The builders of middle and leaf do not read the link before them. What makes them build
    // again after an invalidation further up is therefore the feeds() wiring alone.
    SyncEngineSlot<int> middle{[this] { return readyTask(std::make_shared<int>(2)); }};
    SyncEngineSlot<int> leaf{[this] { return readyTask(std::make_shared<int>(3)); }};
    SyncTestChain() {
        root.feeds(middle);
        middle.feeds(leaf);
    }
    static Task<std::shared_ptr<int>> syncTestFailure() {
        throw std::runtime_error("cartella non leggibile");
        // Never reached, but it makes the function a coroutine. The exception is then kept in the
        // returned task, which reports failed(), instead of flying out of the builder.
        co_return nullptr;
    }
};

TEST(SyncEngineSlot, AFailedBuildStaysTheAnswerUntilTheLinkIsInvalidated) {
    SyncTestChain chain;
    // One failure is enough to tell the two behaviours apart: if the second get() built again,
    // rootFails would be used up and the read would succeed.
    chain.rootFails = 1;
    EXPECT_TRUE(chain.root.get().failed());
    EXPECT_TRUE(chain.root.get().failed()) << "kept, not built again on each read";
    EXPECT_EQ(chain.root.builds(), 1);
    chain.root.invalidate();
    auto again = chain.root.get();
    ASSERT_FALSE(again.failed());
    EXPECT_EQ(*again.result(), 1);
    EXPECT_EQ(chain.root.builds(), 2);
}

TEST(SyncEngineSlot, InvalidatingALinkRebuildsItAndWhatHangsOnItOnly) {
    struct Case {
        const char* link;
        // 1 means the first build was kept, 2 that the link was built again. For "middle" the row
        // 1, 2, 2 says that the root above it stays and the leaf below it goes.
        int root, middle, leaf;  // builds after one more read of each
    };
    for (const Case& c : {Case{"root", 2, 2, 2}, Case{"middle", 1, 2, 2}, Case{"leaf", 1, 1, 2}}) {
        // A fresh chain for each case, so the build counts start from zero.
        SyncTestChain chain;
        chain.root.get();
        chain.middle.get();
        chain.leaf.get();
        // The names are compared as std::string, since == on two const char* would compare
        // addresses and not text.
        SyncEngineLink& link = std::string(c.link) == "root" ? static_cast<SyncEngineLink&>(chain.root)
                               : std::string(c.link) == "middle" ? static_cast<SyncEngineLink&>(chain.middle)
                                                                 : static_cast<SyncEngineLink&>(chain.leaf);
        link.invalidate();
        chain.root.get();
        chain.middle.get();
        chain.leaf.get();
        EXPECT_EQ(chain.root.builds(), c.root) << c.link;
        EXPECT_EQ(chain.middle.builds(), c.middle) << c.link;
        EXPECT_EQ(chain.leaf.builds(), c.leaf) << c.link;
    }
}

// The save-as dialog: it keeps the path of the file offered and the name it proposed.
struct SyncTestChooser final : FileChooser {
    // Where the user is taken to have chosen to save. It must be set before a share, as saveFile()
    // answers with it.
    std::filesystem::path target;
    std::vector<std::string> proposed;
    // The picking methods answer at once as if nothing had been chosen, so a caller waiting for
    // `done` is not left hanging.
    void pickFile(const std::vector<std::string>&, std::function<void(std::optional<ChosenFile>)> done) override {
        done(std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    // Answers inside the call itself, without a dialog, and keeps the proposed names in call order
    // for the test to compare.
    void saveFile(const std::string& suggestedName, std::function<void(std::optional<std::string>)> done) override {
        proposed.push_back(suggestedName);
        done(target.string());
    }
};

// The sharer as the providers hand it out, over a folder of the test's.
Task<void> syncTestShare(SyncTestChooser& chooser, std::string text, std::filesystem::path folder) {
    // The folder is copied into the lambda, and the lambda prepares it when the sharer asks for
    // it. The chooser is a reference kept across the co_await, so it must outlive the returned
    // task.
    auto sharing = shareSyncReport(chooser, std::move(text), [folder] { return ensurePrivateTempFolder(folder); });
    co_await sharing;
}

TEST(SyncReportFile, ASecondReportReplacesTheFirstInAPrivateFile) {
    test::TempDir dir;
    const auto folder = dir.path() / "bramet-tmp";
    SyncTestChooser chooser;
    chooser.target = dir.path() / "saved.txt";
    // Longer than the second report on purpose: had the second been written over it without
    // cutting the file, the tail of this text would remain after "corto".
    auto first = syncTestShare(chooser, "Bramet sync\nprima riga lunga lunga\n", folder);
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return first.done(); }));
    ASSERT_FALSE(first.failed());
    auto second = syncTestShare(chooser, "corto\n", folder);
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return second.done(); }));
    ASSERT_FALSE(second.failed());
    const auto file = folder / "bramet-sync.txt";
    EXPECT_EQ(syncProvidersTestRead(file), "corto\n") << "replaced, not appended to";
    EXPECT_EQ(syncProvidersTestRead(chooser.target), "corto\n") << "the save-as dialog got the report";
    EXPECT_EQ(chooser.proposed, (std::vector<std::string>{"bramet-sync.txt", "bramet-sync.txt"}));
    EXPECT_EQ(syncProvidersTestMode(file), 0600u);
    // The test does not create the folder, so these permissions come from the sharing itself.
    EXPECT_EQ(syncProvidersTestMode(folder), 0700u) << "the folder is made private";
}

TEST(SyncReportFile, ALinkInTheReportsPlaceIsNeverFollowed) {
    test::TempDir dir;
    const auto folder = dir.path() / "bramet-tmp";
    std::filesystem::create_directory(folder, dir.path());
    // The folder gets mode 0700 first, so this part is about the link inside it and not about a
    // folder open to others.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const auto victim = dir.path() / "victim.txt";
    { std::ofstream(victim) << "keep me"; }
    // Puts a link under the report's own name. A plain write to that path would go through it and
    // overwrite victim.txt.
    std::filesystem::create_symlink(victim, folder / "bramet-sync.txt");
    SyncTestChooser chooser;
    chooser.target = dir.path() / "saved.txt";
    auto sharing = syncTestShare(chooser, "rapporto", folder);
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return sharing.done(); }));
    ASSERT_FALSE(sharing.failed());
    // Three things together: the target keeps its text, the link is gone, and a file of its own
    // holds the report in its place.
    EXPECT_EQ(syncProvidersTestRead(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "bramet-sync.txt"));
    EXPECT_EQ(syncProvidersTestRead(folder / "bramet-sync.txt"), "rapporto");

    // A folder that is a link to someone else's place is refused.
    const auto elsewhere = dir.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    const auto linked = dir.path() / "linked";
    std::filesystem::create_directory_symlink(elsewhere, linked);
    auto refused = syncTestShare(chooser, "rapporto", linked);
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return refused.done(); }));
    EXPECT_TRUE(refused.failed());
    // The failed task alone would not show that nothing was written first, so the link's target is
    // checked as well.
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "bramet-sync.txt"));
}

TEST(SyncLocalViewOf, LastContactsComeFromTheMergedNamesAndForgottenDevicesAreThoseSwitchedOn) {
    SyncLocalState state;
    state.enabled = true;
    // Two kinds of entry share one JSON object: device ids mapped to the name of a state file, and
    // "~forgotten" with an on/off mark per device. The contact time is the number after the first
    // '~' of a name, so dev-a gives 1781092800000.
    state.remoteSeen = R"({"dev-a":"dev-a~1781092800000-00003-dev-a.json.gz",)"
                       R"("dev-b":"not a state name",)"
                       R"("dev-c":"dev-c~1781000000000-00000-dev-c.json.gz",)"
                       R"("~forgotten":{"dev-c":{"on":true,"hlc":"1781092800001-00000-self","by":"self"},)"
                       R"("dev-d":{"on":false,"hlc":"1781092800002-00000-self","by":"self"}}})";
    const SyncLocalView view = syncLocalViewOf(state);
    EXPECT_TRUE(view.enabled);
    EXPECT_EQ(view.lastContacts, (std::map<std::string, std::int64_t>{{"dev-a", 1781092800000}, {"dev-c", 1781000000000}}))
        << "a name that is no state file tells nothing";
    // dev-d has a mark too, but with "on" false, so it does not count as forgotten. dev-c is
    // forgotten and yet keeps its last contact above: the two are read independently.
    EXPECT_EQ(view.forgotten, (std::set<std::string>{"dev-c"}));
    EXPECT_TRUE(syncLocalViewOf(SyncLocalState{}).lastContacts.empty());
}

// Fixture for the sync binding as the app's scope makes it. The constructor sets the flag but does
// not call start(), so a test can pass its own overrides for the controller, the storage or the
// warm-up.
class SyncBindingRootTest : public SettingsScreensTest {
protected:
    SyncBindingRootTest() { boundSync = true; }
    std::filesystem::path backupsFolder() { return dir.path() / "backups"; }
    // Counts the files with the backup extension. With the error_code overload a folder that does
    // not exist yet gives an empty iteration, and so 0, instead of an exception.
    int archives() {
        int count = 0;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(backupsFolder(), ignored)) {
            if (entry.path().extension() == ".bramet") ++count;
        }
        return count;
    }
    // Waits without looking at the result, by reference, so the test keeps the task and can then
    // check either success or an expected failure.
    template <typename T>
    bool finished(const Task<T>& task) {
        return waitFor([&] { return task.done(); });
    }
};

TEST_F(SyncBindingRootTest, TheSafetyBackupWritesAnArchiveAndRefusesWhileAnotherBackupRuns) {
    start();
    auto& backup = scope().get(syncSafetyBackupProvider);
    auto first = backup();
    ASSERT_TRUE(finished(first));
    EXPECT_FALSE(first.failed());
    EXPECT_EQ(archives(), 1);

    // A backup by hand is being exported: the safety backup refuses at once.
    auto& controller = scope().get(backupProvider);
    auto manual = controller.exportBackup({});
    // The state is already exporting when exportBackup() returns. The main loop is not pumped
    // before the second request, so the export is sure to be still open when that is made.
    ASSERT_EQ(controller.value(), BackupState::exporting);
    auto refused = backup();
    ASSERT_TRUE(refused.done()) << "refused at once, nothing started";
    ASSERT_TRUE(refused.failed());
    try {
        // result() rethrows the refusal, whose text is pinned word for word. The failed() check
        // above makes sure that this try block does throw.
        refused.result();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "un altro backup è già in corso");
    }
    ASSERT_TRUE(finished(manual));
    // One archive from the first safety backup plus the manual one; the refused request must not
    // have left a third.
    EXPECT_EQ(archives(), 2) << "only the manual one was added";
}

TEST_F(SyncBindingRootTest, TheShippedAppBindsTheRealEngine) {
    start();
    auto& controller = scope().get(syncControllerProvider);
    EXPECT_TRUE(controller.hasEngine());
    // Loading goes on in the main loop, so the values below mean something only once `loaded` is
    // set.
    ASSERT_TRUE(waitFor([&] { return controller.value().loaded; }));
    EXPECT_FALSE(controller.value().enabled);
    EXPECT_FALSE(controller.value().deviceId.value_or("").empty()) << "the device identity is read";
    EXPECT_EQ(scope().get(syncDeviceKindProvider), SyncDeviceKind::computer);

    // The engine chain builds over this library's data folder.
    auto building = scope().get(syncServiceProvider).get();
    ASSERT_TRUE(finished(building));
    ASSERT_FALSE(building.failed());
    auto service = building.result();
    // The controller and the service reach the device identity by separate ways, and both must
    // come to the same one.
    EXPECT_EQ(service->node(), *controller.value().deviceId);
    auto blobs = scope().get(syncBlobDirectoryProvider).get();
    ASSERT_TRUE(finished(blobs));
    EXPECT_EQ(*blobs.result(), dir.path() / "sync_blobs");
}

TEST_F(SyncBindingRootTest, AFactoryResetWaitsForTheRunThenLeavesSyncOffWithTheEngineBuiltAgain) {
    auto engine = std::make_shared<test::FakeSyncEngine>();
    engine->local.enabled = true;
    // Runs stay open in heldRuns until the test completes them, which gives the reset a run to
    // wait for.
    engine->holdRuns = true;
    // Replaces the controller and not just its engine, so the factory has to call load() itself
    // before handing the controller out.
    start({syncControllerProvider.overrideWith([engine](ProviderScope& scope) {
        auto controller = std::make_shared<SyncController>(SyncController::Services{
            .engine = engine, .memory = scope.share(syncUiMemoryStoreProvider), .clock = {}, .isForeground = {}});
        controller->load();
        return controller;
    })});
    auto& controller = scope().get(syncControllerProvider);
    ASSERT_TRUE(waitFor([&] { return controller.value().loaded && controller.value().enabled; }));
    auto run = controller.syncNow();
    // Waits until the run has reached the engine; a reset asked for earlier might find nothing in
    // flight.
    ASSERT_TRUE(waitFor([&] { return engine->runs == 1; }));

    auto resetting = scope().get(backupProvider).factoryReset(false);
    // Time enough for a reset that did not wait to end.
    EXPECT_FALSE(test::pumpMainContextUntil(nullptr, [&] { return resetting.done(); }, 2))
        << "the reset waits for the run in flight";
    EXPECT_TRUE(controller.value().enabled);
    // The engine's chain must not be dropped while a run is still using it.
    EXPECT_EQ(engine->invalidations, 0);

    // The reset deletes the sync state: the next load reads it off.
    engine->local.enabled = false;
    engine->heldRuns[0].complete(SyncReport{});
    ASSERT_TRUE(finished(resetting));
    EXPECT_FALSE(resetting.failed());
    EXPECT_EQ(engine->invalidations, 1) << "the engine's chain is built again at its next use";
    ASSERT_TRUE(waitFor([&] { return controller.value().loaded; }));
    EXPECT_FALSE(controller.value().enabled) << "the card is off";
    // The held run did end with a report, so an empty lastReport shows that the reset cleared it
    // or kept it out.
    EXPECT_FALSE(controller.value().lastReport.has_value()) << "nothing of the old library's runs stays";
}

TEST_F(SyncBindingRootTest, ARestoreWaitsForTheRunInFlight) {
    auto engine = std::make_shared<test::FakeSyncEngine>();
    engine->local.enabled = true;
    engine->holdRuns = true;
    start({syncControllerProvider.overrideWith([engine](ProviderScope& scope) {
        auto controller = std::make_shared<SyncController>(SyncController::Services{
            .engine = engine, .memory = scope.share(syncUiMemoryStoreProvider), .clock = {}, .isForeground = {}});
        controller->load();
        return controller;
    })});
    auto& backup = scope().get(backupProvider);
    // A restore needs something to restore: a backup is exported, read back from its own path and
    // previewed, in that order, before executeRestore(). The run is started after these steps, so
    // they have nothing to wait for.
    auto exporting = backup.exportBackup({});
    ASSERT_TRUE(finished(exporting));
    ASSERT_TRUE(backup.lastExport().has_value());
    auto reading = backup.readBackup(backup.lastExport()->path);
    ASSERT_TRUE(finished(reading));
    auto preview = backup.previewRestore();
    ASSERT_TRUE(finished(preview));
    ASSERT_FALSE(preview.failed());

    auto& controller = scope().get(syncControllerProvider);
    ASSERT_TRUE(waitFor([&] { return controller.value().loaded; }));
    auto run = controller.syncNow();
    ASSERT_TRUE(waitFor([&] { return engine->runs == 1; }));
    auto restoring = backup.executeRestore();
    EXPECT_FALSE(test::pumpMainContextUntil(nullptr, [&] { return restoring.done(); }, 2))
        << "the restore waits for the run in flight";
    // The state changes although the restore itself has not begun, so whoever watches the
    // controller sees it as busy during the wait.
    EXPECT_EQ(backup.value(), BackupState::restoringExecuting) << "and says it is restoring meanwhile";
    engine->heldRuns[0].complete(SyncReport{});
    ASSERT_TRUE(finished(restoring));
    EXPECT_EQ(backup.value(), BackupState::restoreDone);
}

TEST_F(SyncBindingRootTest, AResetOfTheRealEngineBuildsTheCycleAgain) {
    start();
    auto& controller = scope().get(syncControllerProvider);
    ASSERT_TRUE(waitFor([&] { return controller.value().loaded; }));
    auto first = scope().get(syncServiceProvider).get();
    ASSERT_TRUE(finished(first));
    ASSERT_FALSE(first.failed());
    // Asking for the service has built the links it stands on, once each. These counts are the
    // base for the 2s at the end.
    EXPECT_EQ(scope().get(syncCycleProvider).builds(), 1);
    EXPECT_EQ(scope().get(syncBlobStoreProvider).builds(), 1);
    auto resetting = scope().get(backupProvider).factoryReset(false);
    ASSERT_TRUE(finished(resetting));
    ASSERT_FALSE(resetting.failed());
    ASSERT_TRUE(waitFor([&] { return controller.value().loaded; }));
    EXPECT_FALSE(controller.value().enabled);
    auto again = scope().get(syncServiceProvider).get();
    ASSERT_TRUE(finished(again));
    ASSERT_FALSE(again.failed());
    // `first` is still in scope and holds the old service, so the new one cannot have been given
    // the same address and comparing pointers is enough.
    EXPECT_NE(again.result().get(), first.result().get()) << "a new service over a new cycle";
    EXPECT_EQ(scope().get(syncCycleProvider).builds(), 2);
    EXPECT_EQ(scope().get(syncBlobStoreProvider).builds(), 2);
    EXPECT_EQ(scope().get(syncRestorePointsProvider).builds(), 2) << "the restore points go with the service";
}

// The engine's requests wait for the network stack to load on its own
// thread: while it loads, a run, the news check and the access check reach
// neither the storage nor the engine's chain; once it is in, all three go on.
TEST_F(SyncBindingRootTest, TheEnginesRequestsWaitForTheNetworkWarmUp) {
    // Atomic because the warm-up's thread polls it while the test's thread sets it, and shared so
    // that it lives as long as the last of the lambdas and the guard holding it.
    auto loaded = std::make_shared<std::atomic<bool>>(false);
    // Lets the warm-up end whatever the test's outcome, before the scope waits for it.
    struct Release {
        std::shared_ptr<std::atomic<bool>> flag;
        ~Release() { *flag = true; }
    } release{loaded};
    auto storage = std::make_shared<test::FakeSyncStorage>();
    start({networkWarmUpProvider.overrideWith([loaded](ProviderScope&) {
               return std::make_shared<NetworkWarmUp>([loaded] {
                   while (!*loaded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
               });
           }),
           syncStorageProvider.overrideWithValue(storage)});
    // Made directly from the scope, so the test can call the three requests itself without a
    // controller in between.
    auto engine = makeBoundSyncEngine(scope());
    auto run = engine->syncNow([](const SyncProgress&) {}, [] { return false; });
    auto news = engine->inspectNews();
    auto access = engine->checkAccess();
    // The condition is true as soon as one of the three ends, so a false answer means that all of
    // them are still waiting.
    EXPECT_FALSE(test::pumpMainContextUntil(nullptr, [&] { return run.done() || news.done() || access.done(); }, 1));
    EXPECT_TRUE(storage->calls().empty());
    // Reading builds() does not build anything, so the check does not disturb what it measures.
    EXPECT_EQ(scope().get(syncServiceProvider).builds(), 0) << "the chain is not even built meanwhile";

    *loaded = true;
    ASSERT_TRUE(finished(run));
    ASSERT_TRUE(finished(news));
    ASSERT_TRUE(finished(access));
    EXPECT_FALSE(access.failed());
    // Exactly one, from the access check: neither the run nor the news check may add a request of
    // this kind.
    EXPECT_EQ(storage->countCalls("checkAccess"), 1u);
    EXPECT_GE(storage->countCalls("list"), 2u) << "the run's and the news check's listings";
}

}  // namespace
}  // namespace bramet::settings_test
