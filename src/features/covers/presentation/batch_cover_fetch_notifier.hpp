#pragma once

// The batch fetch of every missing cover: two workers share one list of
// candidates, counting what they found and what failed, until the list ends
// or the user cancels. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/providers/observable.hpp"
#include "core/utils/enum_names.hpp"
#include "features/songs/data/cover_art_retry_coordinator.hpp"
#include "features/songs/data/score_repository.hpp"

namespace bramet {

enum class BatchFetchStatus { idle, running, completed, cancelled, error };

template <>
struct EnumNames<BatchFetchStatus> {
    static constexpr std::string_view typeName = "BatchFetchStatus";
    static constexpr std::array<std::string_view, 5> names{"idle", "running", "completed", "cancelled", "error"};
};

// "BatchFetchStatus.running"
std::string toString(BatchFetchStatus status);

struct BatchCoverFetchState {
    BatchFetchStatus status = BatchFetchStatus::idle;
    int total = 0;
    int processedCount = 0;
    int successCount = 0;
    int failCount = 0;
    std::optional<std::string> error;

    struct Changes {
        std::optional<BatchFetchStatus> status;
        std::optional<int> processedCount;
        std::optional<int> successCount;
        std::optional<int> failCount;
        std::optional<std::string> error;  // none clears it
    };
    // Keeps the total and every count not given; the error is the given one.
    BatchCoverFetchState copyWith(const Changes& changes) const;

    bool operator==(const BatchCoverFetchState&) const = default;
};

class BatchCoverFetchNotifier {
public:
    // Both must outlive the notifier.
    BatchCoverFetchNotifier(ScoreRepository& repository, CoverArtRetryCoordinator& coordinator);
    ~BatchCoverFetchNotifier();
    BatchCoverFetchNotifier(const BatchCoverFetchNotifier&) = delete;
    BatchCoverFetchNotifier& operator=(const BatchCoverFetchNotifier&) = delete;

    Observable<BatchCoverFetchState>& state() { return _state; }
    const BatchCoverFetchState& value() const { return _state.get(); }

    // Nothing while a batch runs or reads its candidates.
    void fetchAll();
    // The workers stop after their current fetch, which is not counted.
    void cancel();

    static constexpr int kWorkers = 2;

private:
    struct Batch;
    Task<void> worker(std::shared_ptr<Batch> batch);
    void start(std::vector<Score> candidates);
    void publish(const std::shared_ptr<Batch>& batch, const BatchCoverFetchState& next);

    ScoreRepository& _repository;
    CoverArtRetryCoordinator& _coordinator;
    Observable<BatchCoverFetchState> _state;
    std::shared_ptr<Batch> _current;
    bool _reading = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
