#pragma once

// The app's file chooser: the desktop's own dialog over the top window. The
// import, the editor and the share sheets open files and save copies through
// it; tests give a scripted one. Main thread only.

#include "core/data/services/file_chooser.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

extern const Provider<FileChooser> importFileChooserProvider;

}  // namespace bramet
