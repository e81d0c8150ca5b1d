#pragma once

// The folder picker of a setlist row and of the list's selection: the live
// folders sorted by name, searchable, ticked with check marks, confirmed by
// "Save". Completes with the chosen names in the order they were chosen,
// none when dismissed. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "core/providers/pending.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace bramet {

Pending<std::optional<std::vector<std::string>>> showSetlistFolderPicker(ProviderScope& scope,
                                                                        const std::vector<SetlistTag>& folders,
                                                                        const std::vector<std::string>& chosen);

}  // namespace bramet
