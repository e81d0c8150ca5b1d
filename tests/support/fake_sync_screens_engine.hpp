/*
 * Scripted answers and records for restores, devices and the state listing, laid over the base
 * fake. A restore is logged, then runs as a coroutine that reports its steps and calls the round
 * runner handed in, before the version is downloaded and again while publishing. Forgetting,
 * reconnecting and renaming change the local view or identity held by the base, so its later
 * answers show them. A test sets the fields before the call and reads the records afterwards.
 */
#pragma once

// The fake sync engine with restore points, device changes and the report:
// versions and songs set by the test, restores that go through their steps
// and the run the controller hands in (or wait until the test lets them
// go), forgotten devices recorded in the local view, renames and a state
// listing that may fail. Main thread only.

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_sync_engine.hpp"

namespace bramet::test {

class FakeSyncScreensEngine : public FakeSyncEngine {
public:
    // None: the storage failed.
    std::optional<std::vector<SyncVersion>> versions = std::vector<SyncVersion>{};
    int versionListings = 0;
    SyncVersionSongs songs;
    int songReads = 0;
    bool holdSongs = false;
    // Held reads all take their task from this one completer, whereas the base makes a new one for
    // each held run.
    Completer<SyncVersionSongs> heldSongs;

    // The next restore: the name of the version it saves before, or a problem.
    std::string beforeName;
    std::optional<SyncRestoreProblem> restoreProblem;
    bool restoreThrows = false;
    // Holds the restore between its writing and publishing steps.
    bool holdRestores = false;
    // Filled when a held restore reaches its pause; completing it lets that restore go on to
    // publishing.
    std::optional<Completer<void>> heldRestore;
    struct RestoreCall {
        std::string version;
        std::optional<std::set<std::string>> onlySongs;
    };
    std::vector<RestoreCall> restores;
    std::vector<SyncRestoreStep> stepsSeen;
    std::optional<SyncRestoreRound> firstRound;

    std::vector<std::pair<std::string, std::optional<std::string>>> forgotten;
    std::optional<std::string> forgetFails;
    std::vector<std::string> renames;
    std::optional<std::string> renameFails;
    std::optional<std::string> listingFails;
    std::vector<std::string> stateFiles;

    Task<std::optional<std::vector<SyncVersion>>> listVersions() override {
        ++versionListings;
        return readyTask(std::optional<std::vector<SyncVersion>>(versions));
    }
    Task<SyncVersionSongs> versionSongs(SyncVersion) override {
        ++songReads;
        if (holdSongs) return heldSongs.task();
        return readyTask(SyncVersionSongs(songs));
    }
    Task<SyncRestoreAttempt> restoreVersion(SyncVersion version, std::optional<std::set<std::string>> onlySongs,
                                            std::function<void(SyncRestoreStep)> onStep,
                                            SyncRestoreRoundRunner runRound) override {
        // Recorded before the restore starts, so one that fails or throws is listed too.
        restores.push_back({version.name(), onlySongs});
        return runRestore(std::move(onStep), std::move(runRound));
    }
    Task<void> forgetDevice(std::string id, std::optional<std::string> name) override {
        // Not a coroutine, so the exception leaves the call itself rather than a task; the record
        // and the local view are still unchanged.
        if (forgetFails) throw std::runtime_error(*forgetFails);
        forgotten.emplace_back(id, name);
        local.forgotten.insert(id);
        return readyTask();
    }
    Task<void> reconnectDevice(std::string id) override {
        // Erased first because the base call takes the id by move.
        local.forgotten.erase(id);
        return FakeSyncEngine::reconnectDevice(std::move(id));
    }
    Task<std::string> renameDevice(std::string name) override {
        if (renameFails) throw std::runtime_error(*renameFails);
        renames.push_back(name);
        // deviceIdentity() answers from this field, so it gives the new name from here on.
        self.name = name;
        return readyTask(std::move(name));
    }
    Task<std::vector<std::string>> listStateFiles() override {
        if (listingFails) throw SyncStorageException(*listingFails, true);
        return readyTask(std::vector<std::string>(stateFiles));
    }

private:
    // Both callables are taken by value so that they live in the coroutine's frame and stay valid
    // across each co_await. A full restore calls runRound twice; a first round without a report,
    // or a set restoreProblem, ends it after one call, and restoreThrows before the first.
    Task<SyncRestoreAttempt> runRestore(std::function<void(SyncRestoreStep)> onStep, SyncRestoreRoundRunner runRound) {
        auto step = [&](SyncRestoreStep s) {
            stepsSeen.push_back(s);
            onStep(s);
        };
        if (restoreThrows) throw std::runtime_error("disco pieno");
        step(SyncRestoreStep::syncing);
        auto first = runRound();
        SyncRestoreRound round = co_await first;
        firstRound = round;
        if (!round.report) {
            co_return SyncRestoreAttempt{.problem = round.problem,
                                         .text = "SyncRestoreException(" + std::string(syncRestoreProblemName(round.problem)) +
                                                 "): " + round.detail,
                                         .detail = round.detail};
        }
        step(SyncRestoreStep::downloading);
        // The first round has already run, so stepsSeen gains syncing and downloading but no
        // writing. The field is not cleared here: later restores fail too until the test resets
        // it.
        if (restoreProblem) {
            co_return SyncRestoreAttempt{.problem = restoreProblem,
                                         .text = "SyncRestoreException(" +
                                                 std::string(syncRestoreProblemName(*restoreProblem)) + ")",
                                         .detail = "versione: " + std::string(syncRestoreProblemName(*restoreProblem))};
        }
        step(SyncRestoreStep::savingBefore);
        step(SyncRestoreStep::writing);
        if (holdRestores) {
            heldRestore.emplace();
            auto waiting = heldRestore->task();
            co_await waiting;
        }
        step(SyncRestoreStep::publishing);
        auto closing = runRound();
        // Waited for, but its result is dropped: a closing round without a report still ends in
        // success.
        co_await closing;
        co_return SyncRestoreAttempt{.beforeName = beforeName};
    }
};

}  // namespace bramet::test
