#pragma once

// The platform's in-app review dialog. This desktop has none: its gateway
// shows nothing and answers that nothing was shown. Main thread only.

#include "core/utils/task.hpp"

namespace bramet {

class AppReviewGateway {
public:
    virtual ~AppReviewGateway() = default;
    // Asks for the dialog; true when it was shown.
    virtual Task<bool> requestReview() = 0;
};

class NoAppReviewGateway final : public AppReviewGateway {
public:
    Task<bool> requestReview() override { return readyTask(false); }
};

}  // namespace bramet
