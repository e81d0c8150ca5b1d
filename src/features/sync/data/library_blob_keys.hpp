#pragma once

// What reading the library for sync asks of the content blob store: the blob
// key of a file the app keeps (a PDF, a cover), and the key of a ChordPro
// text, which the store keeps so that it can serve the blob later. Called on
// the database worker while a read runs.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "features/sync/data/blob_store.hpp"

namespace bramet {

class LibraryBlobKeys {
public:
    virtual ~LibraryBlobKeys() = default;

    // The lowercase hex SHA-256 of the file's bytes; none when the file is
    // missing or unreadable (never an error: a missing file is no content).
    virtual std::optional<std::string> keyOfFile(const std::string& path) = 0;
    // The key of the text of version `versionUuid` (SHA-256 of its UTF-8
    // bytes, unnormalised), once the store has remembered the text under it.
    virtual std::string keyOfText(std::string_view versionUuid, std::string_view text) = 0;
};

// The blob store's answers. The last text of each version and its key are
// kept here too, so an unchanged text on the next read is only compared,
// neither digested nor handed to the store again: keep one for as long as
// its blob store lives (the local cycle holds one beside its store). It
// holds one text per version. Thread-safe.
class BlobStoreKeys final : public LibraryBlobKeys {
public:
    explicit BlobStoreKeys(BlobStore& store) : _store(store) {}

    std::optional<std::string> keyOfFile(const std::string& path) override;
    std::string keyOfText(std::string_view versionUuid, std::string_view text) override;

    BlobStore& store() const { return _store; }

private:
    struct UuidHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view uuid) const { return std::hash<std::string_view>{}(uuid); }
    };
    struct KnownText {
        std::string text;
        std::string key;
    };

    BlobStore& _store;
    std::mutex _mutex;
    std::unordered_map<std::string, KnownText, UuidHash, std::equal_to<>> _lastText;
};

}  // namespace bramet
