#pragma once

// Whether the tabs may be swiped and the bottom bar shows: false while a
// list's multi-selection is not empty. The selection modes set it after every
// change of their selection; nothing else writes it. Main thread only.

#include <memory>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

using SwipeEnabledNotifier = Observable<bool>;

inline const Provider<SwipeEnabledNotifier> isSwipeEnabledProvider{
    "isSwipeEnabled", [](ProviderScope&) { return std::make_shared<SwipeEnabledNotifier>(true); }};

}  // namespace bramet
