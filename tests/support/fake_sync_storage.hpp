#pragma once

// A sync storage in memory for engine tests that need no HTTP. Files keep
// the order they were created in, names may repeat within a folder, ids are
// "f1", "f2", ... Failures are scripted per operation (and optionally per
// file or folder name) as SyncStorageExceptions, retryable or not, each used
// a given number of times. Every call is logged ("list blobs", "create
// blobs/<name>", "download <name>", "delete <name>", "checkAccess"). With a
// timer source and a latency, every call finishes that long after it was
// made on the timer's clock, so concurrent callers really overlap; without,
// calls finish at once. Main thread only.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/providers/timer_source.hpp"
#include "core/utils/task.hpp"
#include "features/sync/domain/sync_storage.hpp"

namespace bramet::test {

class FakeSyncStorage final : public SyncStorage {
public:
    enum class Op { list, create, download, remove, checkAccess };

    struct StoredFile {
        std::string id;
        std::string folder;
        std::string name;
        std::string bytes;
    };

    FakeSyncStorage() = default;
    FakeSyncStorage(TimerSource& timers, std::chrono::milliseconds latency) : _timers(&timers), _latency(latency) {}

    Task<std::vector<RemoteFile>> list(std::string folder) override;
    Task<void> create(std::string folder, std::string name, std::string bytes) override;
    Task<std::string> download(RemoteFile file) override;
    Task<void> remove(RemoteFile file) override;
    Task<void> checkAccess() override;

    // The next `times` calls of `op` (on a file or folder of that name, when
    // given) fail with `message`.
    void failNext(Op op, std::string message, bool retryable, int times = 1, std::optional<std::string> name = {});
    // Adds a file as another device would have; returns it as listed.
    RemoteFile put(std::string folder, std::string name, std::string bytes);

    const std::vector<StoredFile>& files() const { return _files; }
    std::vector<StoredFile> filesIn(const std::string& folder) const;
    const std::vector<std::string>& calls() const { return _calls; }
    std::size_t countCalls(const std::string& prefix) const;
    void clearCalls() { _calls.clear(); }
    // The most calls in flight at once so far.
    int peakInFlight() const { return _peakInFlight; }
    // Runs when a call is made (before it finishes): a test's hook to act at
    // a known step.
    std::function<void(const std::string& call)> onCall;

private:
    struct Scripted {
        Op op;
        std::string message;
        bool retryable;
        int times;
        std::optional<std::string> name;
    };
    std::optional<SyncStorageException> scriptedFailure(Op op, const std::string& name);
    // Finishes after the latency (or at once) with the failure or the value.
    template <typename T>
    Task<T> finish(std::function<T()> work);

    TimerSource* _timers = nullptr;
    std::chrono::milliseconds _latency{0};
    std::vector<StoredFile> _files;
    std::vector<Scripted> _script;
    std::vector<std::string> _calls;
    int _nextId = 0;
    int _inFlight = 0;
    int _peakInFlight = 0;
};

}  // namespace bramet::test
