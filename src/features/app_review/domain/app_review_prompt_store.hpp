#pragma once

// Where the review prompt's counters live between runs.

#include "core/utils/task.hpp"
#include "features/app_review/domain/app_review_prompt_state.hpp"

namespace bramet {

class AppReviewPromptStore {
public:
    virtual ~AppReviewPromptStore() = default;
    virtual Task<AppReviewPromptState> read() = 0;
    virtual Task<void> write(AppReviewPromptState state) = 0;
};

}  // namespace bramet
