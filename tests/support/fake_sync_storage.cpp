/*
 * Plays a remote storage over a vector of files. Each operation logs its call, runs the test's
 * hook, picks a scripted failure and passes the rest to finish(), which does it at once or after
 * the latency. The failure is thus settled when the call is made, while the files are read or
 * changed when it finishes: with a latency, a listing also shows files put in the meantime.
 */
#include "support/fake_sync_storage.hpp"

#include <algorithm>
#include <memory>

namespace bramet::test {

template <typename T>
Task<T> FakeSyncStorage::finish(std::function<T()> work) {
    ++_inFlight;
    _peakInFlight = std::max(_peakInFlight, _inFlight);
    // Without a latency the call is counted out straight away, so the peak stays at 1.
    if (!_timers || _latency.count() == 0) {
        --_inFlight;
        Completer<T> done;
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                done.complete();
            } else {
                done.complete(work());
            }
        } catch (...) {
            done.fail(std::current_exception());
        }
        return done.task();
    }
    Completer<T> done;
    // Destroying a handle can cancel its timer, as FakeTimerSource's does, so the closure itself
    // keeps it until the timer fires. The shared pointer is there because std::function needs a
    // copyable closure.
    auto handle = std::make_shared<std::unique_ptr<TimerHandle>>();
    *handle = _timers->startOneShot(_latency, [this, done, work = std::move(work), handle]() mutable {
        // Counted out before the outcome is delivered, so a call made in answer to it does not
        // overlap this one: a caller that keeps 3 going peaks at 3, not 4.
        --_inFlight;
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                done.complete();
            } else {
                done.complete(work());
            }
        } catch (...) {
            done.fail(std::current_exception());
        }
        handle->reset();  // the timer has fired; its handle and this closure's hold on it go
    });
    return done.task();
}

std::optional<SyncStorageException> FakeSyncStorage::scriptedFailure(Op op, const std::string& name) {
    for (auto it = _script.begin(); it != _script.end(); ++it) {
        // An entry without a name matches any call of its operation; the oldest match wins.
        if (it->op != op || (it->name && *it->name != name)) continue;
        SyncStorageException failure(it->message, it->retryable);
        // The exception is built first because erasing destroys the entry. With times at 2, the
        // first match leaves 1 and the second reaches 0 and removes it.
        if (--it->times <= 0) _script.erase(it);
        return failure;
    }
    return std::nullopt;
}

void FakeSyncStorage::failNext(Op op, std::string message, bool retryable, int times, std::optional<std::string> name) {
    _script.push_back({op, std::move(message), retryable, times, std::move(name)});
}

RemoteFile FakeSyncStorage::put(std::string folder, std::string name, std::string bytes) {
    // create() comes through here too, so ids run in one sequence and are not reused after a
    // removal.
    StoredFile file{"f" + std::to_string(++_nextId), std::move(folder), std::move(name), std::move(bytes)};
    _files.push_back(file);
    return RemoteFile{file.id, file.folder, file.name, static_cast<std::int64_t>(file.bytes.size())};
}

std::vector<FakeSyncStorage::StoredFile> FakeSyncStorage::filesIn(const std::string& folder) const {
    std::vector<StoredFile> found;
    for (const auto& f : _files) {
        if (f.folder == folder) found.push_back(f);
    }
    return found;
}

std::size_t FakeSyncStorage::countCalls(const std::string& prefix) const {
    return static_cast<std::size_t>(std::count_if(_calls.begin(), _calls.end(),
                                                  [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

Task<std::vector<RemoteFile>> FakeSyncStorage::list(std::string folder) {
    const std::string call = "list " + folder;
    _calls.push_back(call);
    // The hook runs before the script is read, so it can still script a failure for this very
    // call.
    if (onCall) onCall(call);
    auto failure = scriptedFailure(Op::list, folder);
    return finish<std::vector<RemoteFile>>([this, folder, failure]() -> std::vector<RemoteFile> {
        if (failure) throw *failure;
        std::vector<RemoteFile> listed;
        for (const auto& f : _files) {
            if (f.folder == folder) listed.push_back({f.id, f.folder, f.name, static_cast<std::int64_t>(f.bytes.size())});
        }
        return listed;
    });
}

Task<void> FakeSyncStorage::create(std::string folder, std::string name, std::string bytes) {
    const std::string call = "create " + folder + "/" + name;
    _calls.push_back(call);
    if (onCall) onCall(call);
    auto failure = scriptedFailure(Op::create, name);
    return finish<void>([this, folder, name, bytes = std::move(bytes), failure]() {
        if (failure) throw *failure;
        put(folder, name, bytes);
    });
}

Task<std::string> FakeSyncStorage::download(RemoteFile file) {
    const std::string call = "download " + file.name;
    _calls.push_back(call);
    if (onCall) onCall(call);
    auto failure = scriptedFailure(Op::download, file.name);
    return finish<std::string>([this, file, failure]() -> std::string {
        if (failure) throw *failure;
        // Looked up by id, since names may repeat; a file removed while the download was waiting
        // ends in the 404 below.
        for (const auto& f : _files) {
            if (f.id == file.id) return f.bytes;
        }
        throw SyncStorageException("download " + file.name + ": file non trovato [http:404]", false);
    });
}

Task<void> FakeSyncStorage::remove(RemoteFile file) {
    const std::string call = "delete " + file.name;
    _calls.push_back(call);
    if (onCall) onCall(call);
    auto failure = scriptedFailure(Op::remove, file.name);
    return finish<void>([this, file, failure]() {
        if (failure) throw *failure;
        // An id that is no longer stored removes nothing and the call still succeeds.
        std::erase_if(_files, [&](const StoredFile& f) { return f.id == file.id; });
    });
}

Task<void> FakeSyncStorage::checkAccess() {
    _calls.push_back("checkAccess");
    if (onCall) onCall("checkAccess");
    auto failure = scriptedFailure(Op::checkAccess, "");
    return finish<void>([failure]() {
        if (failure) throw *failure;
    });
}

}  // namespace bramet::test
