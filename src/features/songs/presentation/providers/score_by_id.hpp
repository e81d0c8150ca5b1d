#pragma once

// Reading versions ahead of need into the library cache, and the per-version
// song stream. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/songs/data/score_repository.hpp"

namespace bramet {

// Starts the viewer read of a version not cached yet and caches what it
// finds; never fails (no database, no version, a failed read: nothing).
// The library list calls it when a row is pressed, before the release.
void prefetchScoreForViewer(ProviderScope& scope, const std::string& uuid);

// One version as a stream: every emission of the repository's watch, passed
// on unchanged. Each found version also goes into the library cache, in a
// short task after the emission, and only when the cache holder exists.
class ScoreByIdStream {
public:
    using Value = AsyncValue<std::optional<std::shared_ptr<const Score>>>;

    ScoreByIdStream(ProviderScope& scope, ScoreRepository& repository, std::string uuid);
    ~ScoreByIdStream();
    ScoreByIdStream(const ScoreByIdStream&) = delete;
    ScoreByIdStream& operator=(const ScoreByIdStream&) = delete;

    Observable<Value>& state() { return _state; }

private:
    void onEmission(Outcome<std::optional<Score>> outcome);

    ProviderScope& _scope;
    std::weak_ptr<const void> _scopeLifetime;  // the scope may go before this stream
    std::string _uuid;
    Observable<Value> _state{Value::loading()};
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    StreamSubscription _subscription;
};

extern const Family<std::string, ScoreByIdStream> scoreByIdProvider;

}  // namespace bramet
