/*
 * Defines the providers that create the sheet host and the snack-bar host. Each factory makes its
 * host, gets the root overlay from the same scope, adds the host to it as a layer and returns it
 * hidden.
 */
#include "core/presentation/widgets/overlay_hosts.hpp"

#include "core/presentation/root_overlay.hpp"
#include "core/router/keys.hpp"

namespace bramet {

const Provider<SheetHost> sheetHostProvider{"sheetHost", [](ProviderScope& scope) {
                                                auto host = std::make_shared<SheetHost>();
                                                markAsPopup(*host);
                                                // The overlay is handed a plain reference; the
                                                // shared pointer returned below carries the
                                                // ownership.
                                                scope.get(rootOverlayProvider).addSheetLayer(*host);
                                                // Shown only while a sheet is open: empty, it would catch every click.
                                                host->hide();
                                                return host;
                                            }};

const Provider<SnackBarHost> snackBarHostProvider{"snackBarHost", [](ProviderScope& scope) {
                                                      auto host = std::make_shared<SnackBarHost>();
                                                      scope.get(rootOverlayProvider).addMessageLayer(*host);
                                                      // Hidden only after it has joined the overlay, so it
                                                      // starts out of sight like the sheet host.
                                                      host->hide();
                                                      return host;
                                                  }};

}  // namespace bramet
