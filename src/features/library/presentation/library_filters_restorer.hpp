#pragma once

// Carries the active library filters through a window-state restoration: each
// change is kept under "filters" as JSON (only while a filter is active), and
// a root built on kept filters puts them back, once the loop is idle and only
// if it still stands. Main thread only.

#include <memory>

#include "core/presentation/root_chain.hpp"

namespace bramet {

std::unique_ptr<RootRoutine> makeLibraryFiltersRestorer(ProviderScope& scope);

}  // namespace bramet
