#pragma once

// Puts the collection pieces into the home screen's slots: the collection
// pill on the list's first row, and the selection bar with its Add to
// Setlist, Move and Delete in the app bar while rows are selected.
// Main thread only.

#include "core/providers/provider_scope.hpp"

namespace bramet {

class Homepage;

void placeCollectionPieces(ProviderScope& scope, Homepage& home);

}  // namespace bramet
