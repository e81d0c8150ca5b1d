#pragma once

#include "engine/plugin_registry.hpp"

namespace bramet::plugins {

inline constexpr const char* kFileChooserPluginName = "FileChooserPlugin";
inline constexpr const char* kFileChooserChannel = "bramet/file_chooser";

// File and folder choosers and the save-as dialog, over GtkFileChooserNative
// (the desktop portal inside a sandbox, GTK's own dialog elsewhere).
// Calls (channel bramet/file_chooser), each answering {"paths": [...]} or null
// when the user cancels:
//   openFiles {title?, initialDirectory?, multiple?, filters?: [{name, patterns: [...]}]}
//   saveFile {title?, initialDirectory?, suggestedName?}
//   getDirectoryPath {title?, initialDirectory?}
// One dialog at a time: a call while one is open answers the error "busy".
void fileChooserPluginRegisterWithRegistrar(engine::PluginRegistrar& registrar);

}  // namespace bramet::plugins
