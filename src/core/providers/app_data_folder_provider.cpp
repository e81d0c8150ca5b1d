/*
 * Builds the default AppDataFolder from appDataDirectory() and gives callers a copy of the path
 * their scope holds.
 */
#include "core/providers/app_data_folder_provider.hpp"

#include "core/utils/app_data_directory.hpp"

namespace bramet {

const Provider<AppDataFolder> appDataFolderProvider{
    "appDataFolder", [](ProviderScope&) { return std::make_shared<AppDataFolder>(AppDataFolder{appDataDirectory()}); }};

std::filesystem::path appDataFolderOf(ProviderScope& scope) { return scope.get(appDataFolderProvider).path; }

}  // namespace bramet
