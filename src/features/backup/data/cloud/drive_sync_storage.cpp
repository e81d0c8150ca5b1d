/*
 * Presents Drive's hidden app-data space as named sync folders. A folder here is no Drive folder
 * but the value of the kSyncProperty app property, written on create and searched for on list.
 * Each storage operation wraps its client call in a small coroutine and hands it to guard with a
 * label; guard awaits it and sends any std::exception through translate, so callers see a
 * SyncStorageException with a readable message and a retry flag. Nothing here retries: the flag
 * leaves that to the caller.
 */
#include "features/backup/data/cloud/drive_sync_storage.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "core/providers/worker_task.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"
#include "features/sync/domain/sync_errors.hpp"

namespace bramet {

namespace {

std::string driveSyncTypeName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // The text is copied before the free below; the raw name stands in when demangling fails, and
    // freeing a null pointer is harmless.
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return name;
}

}  // namespace

DriveSyncStorage::DriveSyncStorage(std::shared_ptr<const DriveApiClient> client) : _client(std::move(client)) {}

// Picks out failures that may pass by themselves. No code means no retry. "http:503" matches by
// its "http:5" prefix, while a 403 counts only with one of the two rate-limit reasons, so a plain
// "http:403" is final.
bool DriveSyncStorage::isRetryable(const std::optional<std::string>& code) {
    if (!code) return false;
    const std::string& c = *code;
    return c == "http:429" || c.rfind("http:5", 0) == 0 || c == "http:403/rateLimitExceeded" ||
           c == "http:403/userRateLimitExceeded" || c == "net:timeout";
}

// Rethrows the failure to sort it by its dynamic type. The first matching handler wins, so
// std::exception must stay last or it would swallow the specific cases.
SyncStorageException DriveSyncStorage::translate(const std::string& label, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SyncStorageException& error) {
        // Already translated: returned without a second label, its retry flag kept.
        return error;
    } catch (const CloudBackupError& error) {
        const bool lost = error.type() == CloudBackupErrorType::notConnected ||
                          error.type() == CloudBackupErrorType::permissionDenied;
        // Lost access shows the fixed permission text in place of the client's message, but the
        // code is still appended and still decides the retry flag. A "http:503" under "list blobs"
        // ends in " [http:503]" and is retryable.
        std::string message = label + ": " + (lost ? std::string(kPermissionText) : error.message());
        if (error.code()) message += " [" + *error.code() + "]";
        return SyncStorageException(std::move(message), isRetryable(error.code()));
    } catch (const nlohmann::json::parse_error& error) {
        return SyncStorageException(label + ": risposta illeggibile (" + error.what() + ")", false);
    } catch (const SyncFormatError& error) {
        return SyncStorageException(label + ": risposta illeggibile (" + error.message() + ")", false);
    } catch (const nlohmann::json::type_error&) {
        return SyncStorageException(label + ": risposta di Drive inattesa", false);
    } catch (const std::bad_variant_access&) {
        return SyncStorageException(label + ": risposta di Drive inattesa", false);
    } catch (const std::exception& error) {
        return SyncStorageException(label + ": " + driveSyncTypeName(error), false);
    }
}

// Anything that is not a std::exception is a programming error and passes.
Task<std::vector<RemoteFile>> DriveSyncStorage::guard(std::string label, Task<std::vector<RemoteFile>> action) {
    try {
        // The await has to sit inside the try: handing the task back unawaited would let its
        // failure bypass the handler.
        co_return co_await std::move(action);
    } catch (const std::exception&) {
        throw translate(label, std::current_exception());
    }
}

Task<std::string> DriveSyncStorage::guard(std::string label, Task<std::string> action) {
    try {
        co_return co_await std::move(action);
    } catch (const std::exception&) {
        throw translate(label, std::current_exception());
    }
}

Task<void> DriveSyncStorage::guard(std::string label, Task<void> action) {
    try {
        co_await action;
    } catch (const std::exception&) {
        throw translate(label, std::current_exception());
    }
}

Task<std::vector<RemoteFile>> DriveSyncStorage::list(std::string folder) {
    auto client = _client;
    // Captures nothing and takes all it needs by value: parameters live in the coroutine's frame,
    // whereas captures would die with the lambda object.
    auto listing = [](std::shared_ptr<const DriveApiClient> drive, std::string folder) -> Task<std::vector<RemoteFile>> {
        auto asking = drive->listAppDataByProperty(folder);
        auto files = co_await std::move(asking);
        // The twenty thousand files of a blobs folder are made over and let
        // go of on a worker: some milliseconds of copies and frees.
        auto converting = runOnWorkerThread([files = std::move(files), folder]() mutable {
            // Moved into a local so that the old list is freed as this body returns, on the
            // worker; the move out of a capture is why the lambda is mutable.
            std::vector<DriveFile> listed = std::move(files);
            std::vector<RemoteFile> remote;
            remote.reserve(listed.size());
            for (auto& file : listed) {
                remote.push_back(RemoteFile{std::move(file.id), folder, std::move(file.name), file.size});
            }
            return remote;
        });
        co_return co_await std::move(converting);
    };
    auto guarded = guard("list " + folder, listing(client, folder));
    co_return co_await std::move(guarded);
}

Task<void> DriveSyncStorage::create(std::string folder, std::string name, std::string bytes) {
    auto client = _client;
    auto creating = [](std::shared_ptr<const DriveApiClient> drive, std::string folder, std::string name,
                       std::string bytes) -> Task<void> {
        auto uploading = drive->createInAppData({{DriveApiClient::kSyncProperty, folder}}, std::move(bytes), name);
        co_await uploading;
    };
    // Built in its own statement because the next one moves folder and name away.
    const std::string label = "create " + folder + "/" + name;
    auto guarded = guard(label, creating(client, std::move(folder), std::move(name), std::move(bytes)));
    co_await guarded;
}

Task<std::string> DriveSyncStorage::download(RemoteFile file) {
    auto client = _client;
    // A negative size counts as 0, which leaves kDownloadMargin alone as the cap. A body beyond
    // size plus margin fails with drive:tooLarge, which isRetryable does not accept.
    const std::int64_t size = std::max<std::int64_t>(file.size, 0);
    auto downloading = [](std::shared_ptr<const DriveApiClient> drive, std::string id, std::int64_t size) -> Task<std::string> {
        auto asking = drive->downloadBytes(id, size, static_cast<std::size_t>(size + kDownloadMargin));
        co_return co_await std::move(asking);
    };
    auto guarded = guard("download " + file.name, downloading(client, file.id, size));
    co_return co_await std::move(guarded);
}

Task<void> DriveSyncStorage::remove(RemoteFile file) {
    auto client = _client;
    auto removing = [](std::shared_ptr<const DriveApiClient> drive, std::string id) -> Task<void> {
        // The client counts a file already gone as deleted, so removing the same file twice
        // succeeds.
        auto asking = drive->deleteFile(id);
        co_await asking;
    };
    auto guarded = guard("delete " + file.name, removing(client, file.id));
    co_await guarded;
}

Task<void> DriveSyncStorage::checkAccess() {
    auto client = _client;
    auto checking = [](std::shared_ptr<const DriveApiClient> drive) -> Task<void> {
        auto asking = drive->checkAppDataAccess();
        co_await asking;
    };
    auto guarded = guard("controllo del permesso", checking(client));
    co_await guarded;
}

}  // namespace bramet
