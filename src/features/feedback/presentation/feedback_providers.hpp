#pragma once

// The feedback channel in the scope. Main thread only.

#include <functional>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/feedback/domain/feedback_service.hpp"

namespace bramet {

// The app's feedback service over the collector named by
// BRAMET_FEEDBACK_BASE_URL; none when no collector is named (or the address
// is not http/https): the sheet then says the channel is not available.
extern const Provider<FeedbackService> feedbackServiceProvider;

// Reads the installation's details for a locale text, off the main thread.
using FeedbackEnvironmentReader = std::function<Task<FeedbackEnvironment>(std::string locale)>;
extern const Provider<FeedbackEnvironmentReader> feedbackEnvironmentProvider;

// The details of this installation. The device is named neutrally ("linux
// desktop"): the host name is often the user's own name.
Task<FeedbackEnvironment> readPlatformFeedbackEnvironment(std::string locale);

}  // namespace bramet
