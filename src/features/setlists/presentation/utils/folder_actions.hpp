#pragma once

// Folder actions shared by the folder bar and the folder management screen.
// Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "core/providers/pending.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace bramet {

// Asks "Delete folder "X"? …" (or the several-folders question), then deletes
// the folders one after another. The setlists stay; a list filtered by a
// deleted folder shows all setlists again. A failure is shown as "Error: …"
// and keeps the question open (the folders deleted before it stay deleted).
// Completes with true once every folder is deleted.
Pending<bool> confirmDeleteFolders(ProviderScope& scope, std::vector<std::string> names);

// The folder edit screen over the whole window, for `folder` (none: a new
// one) with `setlists` offered.
void openFolderEditPage(ProviderScope& scope, std::optional<SetlistTag> folder, std::vector<Setlist> setlists);

// The live setlists of every collection that are not archived (empty while
// they have not come): what the folder screens offer.
std::vector<Setlist> activeSetlistsOfAllCollections(ProviderScope& scope);

}  // namespace bramet
