#pragma once

// Texts of the cover fetching, in the app's language ("en", "es", "it";
// English otherwise). Any thread.

#include <string>
#include <string_view>

#include "features/covers/presentation/batch_cover_fetch_notifier.hpp"

namespace bramet {

// "Fetching covers... 3/10 · 1 not retrieved"
std::string coverBatchProgressText(std::string_view localeName, const BatchCoverFetchState& state);

}  // namespace bramet
