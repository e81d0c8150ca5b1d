/*
 * Feeds the library cache in two ways: a one-time read started ahead of need, and a lasting watch
 * whose emissions also reach the stream's own watchers. Both answer through callbacks that can
 * arrive late, so each checks that its target still exists before touching it.
 */
#include "features/songs/presentation/providers/score_by_id.hpp"

#include "core/providers/app_providers.hpp"
#include "core/providers/post_back.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"

namespace bramet {

void prefetchScoreForViewer(ProviderScope& scope, const std::string& uuid) {
    if (auto cache = scope.peek(scoreMemoryCacheProvider); cache && cache->find(uuid)) return;
    std::shared_ptr<ScoreRepository> repository;
    try {
        repository = scope.share(scoreRepositoryProvider);
    } catch (const std::exception&) {
        return;  // a scope without a database: the song screen loads it itself
    }
    if (!repository) return;
    // Held weakly so that a pending read does not keep the cache alive; if it is gone when the
    // answer comes, the song is dropped.
    std::weak_ptr<ScoreMemoryCache> cache = scope.share(scoreMemoryCacheProvider);
    repository->getScoreByIdForViewer(uuid, [cache](Outcome<std::optional<Score>> outcome) {
        if (!outcome.ok() || !outcome.value()) return;
        if (auto c = cache.lock()) c->put(std::make_shared<const Score>(std::move(*outcome.value())));
    });
}

ScoreByIdStream::ScoreByIdStream(ProviderScope& scope, ScoreRepository& repository, std::string uuid)
    : _scope(scope), _scopeLifetime(scope.lifetime()), _uuid(std::move(uuid)) {
    _subscription = repository.watchScoreById(
        _uuid, [this, alive = _alive](Outcome<std::optional<Score>> outcome) {
            if (*alive) onEmission(std::move(outcome));
        });
}

ScoreByIdStream::~ScoreByIdStream() {
    *_alive = false;
    _subscription.cancel();
}

void ScoreByIdStream::onEmission(Outcome<std::optional<Score>> outcome) {
    if (!outcome.ok()) {
        // The last value goes along with the error, so a song already shown is not lost to a
        // failed read.
        _state.set(Value::failure(outcome.error(), _state.get().value()));
        return;
    }
    // Stays empty for a version not found, which is still published as data, not as a failure.
    std::optional<std::shared_ptr<const Score>> value;
    if (outcome.value()) value = std::make_shared<const Score>(std::move(*outcome.value()));
    _state.set(Value::data(value));
    if (!value) return;
    // After the emission, never inside it; the stream never creates the cache.
    postToMainLoop([this, alive = _alive, score = *value] {
        // The flag comes first because the lifetime is itself a member of this stream; the second
        // check guards the scope reference, which may dangle by then.
        if (!*alive || _scopeLifetime.expired()) return;
        if (auto cache = _scope.peek(scoreMemoryCacheProvider)) cache->put(score);
    });
}

const Family<std::string, ScoreByIdStream> scoreByIdProvider{
    "scoreById", [](ProviderScope& scope, const std::string& uuid) {
        return std::make_shared<ScoreByIdStream>(scope, scope.get(scoreRepositoryProvider), uuid);
    }};

}  // namespace bramet
