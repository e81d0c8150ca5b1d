/*
 * Lookups and copy-on-write changes of the cached map: a change copies the current map, edits the
 * copy and hands it to the observable, which compares by pointer and so signals it.
 */
#include "core/providers/score_memory_cache.hpp"

namespace bramet {

std::shared_ptr<const Score> ScoreMemoryCache::find(const std::string& uuid) const {
    auto it = map().find(uuid);
    return it == map().end() ? nullptr : it->second;
}

void ScoreMemoryCache::putAll(const Map& entries) {
    // An empty batch would still make a new map, and so a needless signal.
    if (entries.empty()) return;
    auto next = std::make_shared<Map>(map());
    for (const auto& [uuid, score] : entries) next->insert_or_assign(uuid, score);
    _state.set(std::move(next));
}

void ScoreMemoryCache::put(std::shared_ptr<const Score> score) {
    if (!score) return;
    // Braced arguments are evaluated left to right, so uuid() is read before the pointer is moved
    // from.
    putAll(Map{{score->uuid(), std::move(score)}});
}

void ScoreMemoryCache::clear() { _state.set(std::make_shared<const Map>()); }

void ScoreMemoryCache::removeAll(const std::vector<std::string>& uuids) {
    auto next = std::make_shared<Map>(map());
    // When no uuid was held, the copy is dropped and watchers hear nothing.
    bool changed = false;
    for (const auto& uuid : uuids) changed |= next->erase(uuid) > 0;
    if (changed) _state.set(std::move(next));
}

const Provider<ScoreMemoryCache> scoreMemoryCacheProvider{
    "scoreMemoryCache", [](ProviderScope&) { return std::make_shared<ScoreMemoryCache>(); }};

}  // namespace bramet
