#pragma once

// What the home screen tells about a batch cover fetch: a snack bar when
// it starts (with Stop), one when it ends, a Retry dialog when it fails,
// and a note when every cover was already there. Main thread only.

#include <memory>
#include <optional>

#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/covers/presentation/batch_cover_fetch_notifier.hpp"

namespace bramet {

class SnackBarController;

enum class CoverNotice { none, started, completed, failed, nothingToDo };

// The notice for the change from `previous` (none at the first notice) to `next`.
CoverNotice coverNoticeFor(const std::optional<BatchCoverFetchState>& previous, const BatchCoverFetchState& next);

class HomeCoverNotices {
public:
    explicit HomeCoverNotices(ProviderScope& scope);
    ~HomeCoverNotices();

private:
    void onChange(const BatchCoverFetchState& next);

    ProviderScope& _scope;
    std::optional<BatchCoverFetchState> _previous;
    // The "looking for covers" bar, while it may still be up.
    std::shared_ptr<SnackBarController> _startedBar;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Subscriptions _subscriptions;
};

}  // namespace bramet
