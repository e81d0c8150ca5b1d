#include "features/songs/presentation/providers/score_memory_cache.hpp"

#include <algorithm>

namespace bramet {

std::shared_ptr<const Score> ScoreMemoryCache::find(const std::string& uuid) const {
    auto it = map().find(uuid);
    return it == map().end() ? nullptr : it->second;
}

std::shared_ptr<ScoreMemoryCache::Map> ScoreMemoryCache::nextMap() {
    // Nobody but the holder keeps the current map (no watcher held on to a
    // value): its entries move into the next one instead of being copied.
    // With the whole library held, a copy is ten thousand keys made anew for
    // each song read or saved.
    if (_owned && _owned.get() == _state.get().get() && _state.get().use_count() == 2) {
        auto next = std::make_shared<Map>(std::move(*_owned));
        _owned.reset();
        return next;
    }
    return std::make_shared<Map>(map());
}

void ScoreMemoryCache::hold(std::shared_ptr<Map> next) {
    _owned = next;
    _state.set(std::move(next));
}

void ScoreMemoryCache::putAll(const Map& entries) {
    // Entries already held as they are change nothing: no new map, no watcher woken.
    const bool changes = std::any_of(entries.begin(), entries.end(), [this](const auto& entry) {
        auto it = map().find(entry.first);
        return it == map().end() || it->second != entry.second;
    });
    if (!changes) return;
    auto next = nextMap();
    for (const auto& [uuid, score] : entries) next->insert_or_assign(uuid, score);
    hold(std::move(next));
}

void ScoreMemoryCache::put(std::shared_ptr<const Score> score) {
    if (!score) return;
    putAll(Map{{score->uuid(), std::move(score)}});
}

void ScoreMemoryCache::clear() { hold(std::make_shared<Map>()); }

void ScoreMemoryCache::removeAll(const std::vector<std::string>& uuids) {
    const bool changes =
        std::any_of(uuids.begin(), uuids.end(), [this](const std::string& uuid) { return map().contains(uuid); });
    if (!changes) return;
    auto next = nextMap();
    for (const auto& uuid : uuids) next->erase(uuid);
    hold(std::move(next));
}

const Provider<ScoreMemoryCache> scoreMemoryCacheProvider{
    "scoreMemoryCache", [](ProviderScope&) { return std::make_shared<ScoreMemoryCache>(); }};

}  // namespace bramet
