#pragma once

// The local side of content exchange: which local bytes have a given blob
// key (the lowercase hex SHA-256 of the bytes; of a text, of its UTF-8
// bytes). The snapshot reader learns keys through it, the writer finds the
// files and texts the merged library names, and the run's transfer reads and
// stores blobs. Every call but `rememberText` may touch the disk: worker
// threads only, never the GTK main loop. Implementations are thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bramet {

class DatabaseSession;

class BlobStore {
public:
    virtual ~BlobStore() = default;

    // The key of a file, or none when it is missing or unreadable.
    virtual std::optional<std::string> hashOfFile(const std::filesystem::path& path) = 0;
    // Remembers the text under its key; gives the key (the text is digested
    // once, here, so callers need not digest it again).
    virtual std::string rememberText(std::string text) = 0;
    // A local file holding the bytes of the key, or none.
    virtual std::optional<std::filesystem::path> pathOfHash(std::string_view key) = 0;
    // The text of the key, or none. `session`: the caller's session when it
    // runs on the database worker, so a look-up among the stored texts runs
    // there instead of waiting for the worker (which would never come).
    virtual std::optional<std::string> textOfHash(std::string_view key, DatabaseSession* session = nullptr) = 0;
    // The bytes of the key, or none; `session` as for textOfHash.
    virtual std::optional<std::string> bytesOfHash(std::string_view key, DatabaseSession* session = nullptr) = 0;
    // Stores downloaded bytes as the blob of their key; gives its path.
    // Bytes whose key is not `key` are refused (SyncArgumentError) and
    // nothing is written.
    virtual std::filesystem::path saveDownloaded(std::string_view key, std::string_view bytes) = 0;
    // Makes the names of the blobs saved so far survive a power cut. A save
    // alone keeps its blob whole or absent, but its name may still be lost:
    // call this once after a batch of saves, before their keys are recorded
    // as present. Stores without such names have nothing to do.
    virtual void flushDownloaded() {}
};

}  // namespace bramet
