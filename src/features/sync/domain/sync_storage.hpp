#pragma once

// The cloud storage sync uses: a flat area of files in a few logical folders
// ("state", "blobs", "versions", "stats"). The engine implements it over the
// cloud app-data area and is its only caller; it runs up to six `create`
// calls at once, so an implementation takes concurrent calls. Every failure
// of an operation is a SyncStorageException. Tasks finish on the main loop.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils/task.hpp"

namespace bramet {

// One file in sync storage. Immutable; any thread.
struct RemoteFile {
    std::string id;      // the storage's own id, to download and delete it
    std::string folder;  // the logical folder
    std::string name;    // unique within its folder
    std::int64_t size = 0;  // bytes

    friend bool operator==(const RemoteFile&, const RemoteFile&) = default;
    // "RemoteFile(<folder>/<name>, id: <id>, <size> B)"
    std::string toString() const;
};

class SyncStorageException : public std::runtime_error {
public:
    // `message` names the operation and its argument, then ": " and the cause.
    explicit SyncStorageException(std::string message, bool retryable = false);

    const std::string& message() const { return _message; }
    // The same operation may pass when tried again later (rate limits, server
    // errors, time-outs).
    bool retryable() const { return _retryable; }
    // "SyncStorageException: <message>"
    std::string toString() const { return what(); }

private:
    std::string _message;
    bool _retryable;
};

class SyncStorage {
public:
    virtual ~SyncStorage() = default;
    // Every file now in the folder, each with that folder set; order has no meaning.
    virtual Task<std::vector<RemoteFile>> list(std::string folder) = 0;
    // A new file; an existing file of the same name is not replaced.
    virtual Task<void> create(std::string folder, std::string name, std::string bytes) = 0;
    virtual Task<std::string> download(RemoteFile file) = 0;
    virtual Task<void> remove(RemoteFile file) = 0;
    // Finishes when the app may read and write the area.
    virtual Task<void> checkAccess() = 0;
};

}  // namespace bramet
