#include "features/sync/data/key_value_sync_ui_memory_store.hpp"

#include "core/data/preferences/preferences_store.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"

namespace bramet {

namespace {

constexpr LogTag kKeyValueSyncUiMemoryStoreTag = "SyncUiMemory";

}  // namespace

Task<std::optional<DateTime>> KeyValueSyncUiMemoryStore::loadPublicCopyLastAt() {
    auto store = _preferences ? _preferences() : nullptr;
    if (!store) {
        AppLogger::warning("public_copy_last_at not read: no preferences store", kKeyValueSyncUiMemoryStoreTag);
        co_return std::nullopt;
    }
    try {
        auto reading = runOnWorkerThread([store]() -> std::optional<DateTime> {
            const auto millis = store->getInt(kPublicCopyLastAtKey);
            if (!millis) return std::nullopt;
            return DateTime::fromMillisecondsSinceEpoch(*millis);
        });
        co_return co_await reading;
    } catch (const std::exception& error) {
        AppLogger::warning(std::string("public_copy_last_at not read: ") + error.what(), kKeyValueSyncUiMemoryStoreTag);
    }
    co_return std::nullopt;
}

Task<void> KeyValueSyncUiMemoryStore::savePublicCopyLastAt(DateTime time) {
    auto store = _preferences ? _preferences() : nullptr;
    if (!store) {
        AppLogger::warning("public_copy_last_at not stored: no preferences store", kKeyValueSyncUiMemoryStoreTag);
        co_return;
    }
    try {
        auto writing = runOnWorkerThread(
            [store, millis = time.millisecondsSinceEpoch()] { store->setInt(kPublicCopyLastAtKey, millis); });
        co_await writing;
    } catch (const std::exception& error) {
        AppLogger::warning(std::string("public_copy_last_at not stored: ") + error.what(), kKeyValueSyncUiMemoryStoreTag);
    }
}

}  // namespace bramet
