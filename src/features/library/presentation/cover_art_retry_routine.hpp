#pragma once

// The cover retry scheduler as a routine of the app's root: one check after
// the first frame and one each time the window comes back to the front.
// Main thread only.

#include <memory>

#include "core/presentation/root_chain.hpp"

namespace bramet {

std::unique_ptr<RootRoutine> makeCoverArtRetryRoutine(ProviderScope& scope);

}  // namespace bramet
