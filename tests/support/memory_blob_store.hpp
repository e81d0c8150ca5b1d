#pragma once

// A blob store in memory for the tests of blob traffic: keys are the SHA-256
// of the bytes, downloads whose bytes are not their key are refused as the
// file store refuses them. Worker threads call it: one lock.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/sync/data/blob_store.hpp"
#include "features/sync/domain/sync_errors.hpp"

namespace bramet::test {

// Blobs in memory; worker threads call it.
class MemoryBlobStore final : public BlobStore {
public:
    std::optional<std::string> hashOfFile(const std::filesystem::path&) override { return std::nullopt; }
    std::string rememberText(std::string text) override { return put(text); }
    std::optional<std::filesystem::path> pathOfHash(std::string_view) override { return std::nullopt; }
    std::optional<std::string> textOfHash(std::string_view key, DatabaseSession*) override { return bytesOfHash(key); }
    std::optional<std::string> bytesOfHash(std::string_view key, DatabaseSession* = nullptr) override {
        std::lock_guard lock(_mutex);
        auto it = _blobs.find(std::string(key));
        if (it == _blobs.end()) return std::nullopt;
        return it->second;
    }
    std::filesystem::path saveDownloaded(std::string_view key, std::string_view bytes) override {
        if (ScoreContentHash::ofBytes(bytes) != key) throw SyncArgumentError("bytes", "chiave diversa", std::string(key));
        std::lock_guard lock(_mutex);
        _blobs[std::string(key)] = std::string(bytes);
        ++saved;
        return "/mem/" + std::string(key);
    }
    // Records how many downloads were kept when each batch was flushed.
    void flushDownloaded() override {
        std::lock_guard lock(_mutex);
        savedAtFlush.push_back(saved);
    }
    std::string put(const std::string& bytes) {
        const std::string key = ScoreContentHash::ofBytes(bytes);
        std::lock_guard lock(_mutex);
        _blobs[key] = bytes;
        return key;
    }
    bool has(const std::string& key) {
        std::lock_guard lock(_mutex);
        return _blobs.count(key) > 0;
    }
    int saved = 0;  // downloads kept
    std::vector<int> savedAtFlush;

private:
    std::mutex _mutex;
    std::unordered_map<std::string, std::string> _blobs;
};

}  // namespace bramet::test
