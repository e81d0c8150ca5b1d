#pragma once

// The library cache: version uuid -> the song record, so the song screen can
// show a version at once. The library list, search, prefetch and the song
// streams fill it; nothing evicts. A map a watcher may hold is never changed
// in place: every change makes a new map, so watchers see each change; when
// no one else holds the current map, its entries move into the next one
// instead of being copied. Main thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/songs/domain/models/score.hpp"

namespace bramet {

class ScoreMemoryCache {
public:
    using Map = std::unordered_map<std::string, std::shared_ptr<const Score>>;
    using Value = std::shared_ptr<const Map>;

    ScoreMemoryCache() : _owned(std::make_shared<Map>()), _state(_owned) {}

    Observable<Value>& state() { return _state; }
    const Map& map() const { return *_state.get(); }
    std::shared_ptr<const Score> find(const std::string& uuid) const;

    // Adds the entries; an entry for a uuid already held replaces it.
    void putAll(const Map& entries);
    void put(std::shared_ptr<const Score> score);
    void clear();
    // The same map without these uuids (deleted versions).
    void removeAll(const std::vector<std::string>& uuids);
    // A whole new value, as the editor and the mass deletion assign it.
    void set(Value next) {
        _owned.reset();  // a map given from outside is only ever copied
        _state.set(next ? std::move(next) : std::make_shared<const Map>());
    }

private:
    // The next map: the current one's entries moved when only the holder keeps it, else copied.
    std::shared_ptr<Map> nextMap();
    void hold(std::shared_ptr<Map> next);

    // The current map when the cache made it itself (so it may be moved from).
    std::shared_ptr<Map> _owned;
    Observable<Value> _state;
};

extern const Provider<ScoreMemoryCache> scoreMemoryCacheProvider;

}  // namespace bramet
