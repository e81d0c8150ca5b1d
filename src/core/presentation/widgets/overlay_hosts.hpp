#pragma once

// The root's sheet host and snack-bar host, built into the root overlay on
// their first read. Screens open sheets and show snack bars through these.

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

extern const Provider<SheetHost> sheetHostProvider;
extern const Provider<SnackBarHost> snackBarHostProvider;

}  // namespace bramet
