#include "features/sync/data/library_blob_keys.hpp"

#include "features/sync/domain/content_keys.hpp"

namespace bramet {

std::optional<std::string> BlobStoreKeys::keyOfFile(const std::string& path) { return _store.hashOfFile(path); }

std::string BlobStoreKeys::keyOfText(std::string_view text) {
    {
        std::lock_guard lock(_mutex);
        if (auto known = _keyOfText.find(text); known != _keyOfText.end()) return known->second;
    }
    std::string key = hashOfText(text);
    std::string kept(text);
    _store.rememberText(kept);
    std::lock_guard lock(_mutex);
    _keyOfText.emplace(std::move(kept), key);
    return key;
}

}  // namespace bramet
