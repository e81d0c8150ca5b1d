#pragma once

// The library cache: version uuid -> the song record, so the song screen can
// show a version at once. The library list, search, prefetch and the song
// streams fill it; nothing evicts. The held map is never changed in place:
// every change makes a new map (copying pointers only), so watchers see each
// change. Main thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/scores/domain/models/score.hpp"

namespace bramet {

class ScoreMemoryCache {
public:
    using Map = std::unordered_map<std::string, std::shared_ptr<const Score>>;
    using Value = std::shared_ptr<const Map>;

    ScoreMemoryCache() : _state(std::make_shared<const Map>()) {}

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
    void set(Value next) { _state.set(next ? std::move(next) : std::make_shared<const Map>()); }

private:
    Observable<Value> _state;
};

extern const Provider<ScoreMemoryCache> scoreMemoryCacheProvider;

}  // namespace bramet
