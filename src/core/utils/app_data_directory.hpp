#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace bramet {

// The folder under the user's data home that holds everything the app owns.
inline constexpr const char* kAppDataFolderName = "app.bramet.Bramet";
// Points the app-data folder elsewhere (tests, portable set-ups).
inline constexpr const char* kAppDataDirVariable = "BRAMET_DATA_DIR";

class AppDataDirectoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Where the app-data folder is, from the environment: BRAMET_DATA_DIR when set
// and absolute, else $XDG_DATA_HOME/app.bramet.Bramet when XDG_DATA_HOME is
// absolute (relative values are invalid by the XDG rules and ignored), else
// $HOME/.local/share/app.bramet.Bramet. None when no home is known.
std::optional<std::filesystem::path> resolveAppDataDirectory(const EnvLookup& lookup);

// The app-data folder, created if missing. Throws AppDataDirectoryError when
// there is no home to put it in or it cannot be created. Any thread.
std::filesystem::path appDataDirectory();

// Replaces the folder appDataDirectory gives (tests); none restores the rule above.
void setAppDataDirectoryOverride(std::optional<std::filesystem::path> folder);

}  // namespace bramet
