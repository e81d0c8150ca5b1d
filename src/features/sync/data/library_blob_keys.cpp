/*
 * Answers blob keys through the store, comparing each version's text with the last one kept for
 * it, so that only a new or changed text is handed to rememberText.
 */
#include "features/sync/data/library_blob_keys.hpp"

namespace bramet {

std::optional<std::string> BlobStoreKeys::keyOfFile(const std::string& path) { return _store.hashOfFile(path); }

std::string BlobStoreKeys::keyOfText(std::string_view versionUuid, std::string_view text) {
    {
        std::lock_guard lock(_mutex);
        auto known = _lastText.find(versionUuid);
        if (known != _lastText.end() && known->second.text == text) return known->second.key;
    }
    // The lock is not held while the store works, so two calls for one version may both get here;
    // the last to finish fills the slot.
    std::string kept(text);
    std::string key = _store.rememberText(kept);
    std::lock_guard lock(_mutex);
    auto& slot = _lastText[std::string(versionUuid)];
    slot.text = std::move(kept);
    slot.key = key;
    return key;
}

}  // namespace bramet
