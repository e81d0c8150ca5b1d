/*
 * Builds the printable text of a stored file and the two texts, prefixed and bare, of a storage
 * failure.
 */
#include "features/sync/domain/sync_storage.hpp"

namespace bramet {

std::string RemoteFile::toString() const {
    return "RemoteFile(" + folder + "/" + name + ", id: " + id + ", " + std::to_string(size) + " B)";
}

// The base is initialised before the members, so the prefixed text is made before the message is
// moved from.
SyncStorageException::SyncStorageException(std::string message, bool retryable)
    : std::runtime_error("SyncStorageException: " + message), _message(std::move(message)), _retryable(retryable) {}

}  // namespace bramet
