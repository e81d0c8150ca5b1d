#pragma once

// The app's one review prompt policy, with the desktop's gateway (which
// shows nothing) and the counters in the preferences store.

#include "core/providers/provider_scope.hpp"
#include "features/app_review/domain/app_review_service.hpp"

namespace bramet {

extern const Provider<AppReviewService> appReviewServiceProvider;

}  // namespace bramet
