/*
 * Builds a native chooser over the window that holds the root overlay, or without a parent when
 * the toplevel is no `Gtk::Window`.
 */
#include "core/services/file_chooser_provider.hpp"

#include <gtkmm/window.h>

#include "core/presentation/root_overlay.hpp"
#include "core/services/native_file_chooser.hpp"

namespace bramet {

const Provider<FileChooser> importFileChooserProvider{"importFileChooser", [](ProviderScope& scope) {
    auto* top = dynamic_cast<Gtk::Window*>(scope.get(rootOverlayProvider).get_toplevel());
    return std::make_shared<NativeFileChooser>(top ? top->gobj() : nullptr);
}};

}  // namespace bramet
