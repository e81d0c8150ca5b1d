#pragma once

// The folder the running library lives in. Start-up puts the folder it
// opened the database in here, so the backups, the preferences and the file
// clean-up of that scope work beside that database, wherever it is; a scope
// built without start-up asks the environment (appDataDirectory).

#include <filesystem>
#include <memory>

#include "core/providers/provider_scope.hpp"

namespace bramet {

struct AppDataFolder {
    std::filesystem::path path;
};

extern const Provider<AppDataFolder> appDataFolderProvider;

// The folder of this scope: the one start-up opened, else appDataDirectory().
std::filesystem::path appDataFolderOf(ProviderScope& scope);

}  // namespace bramet
