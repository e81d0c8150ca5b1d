/*
 * Finds the app-data folder and creates it on demand. appDataDirectory takes the override if one
 * is set, otherwise asks resolveAppDataDirectory with the process environment, and throws if
 * neither gives a folder or a creation step fails. The result isn't cached, so a changed override
 * counts from the next call.
 */
#include "core/utils/app_data_directory.hpp"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace bramet {

namespace {

std::mutex& overrideMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::filesystem::path>& overrideSlot() {
    static std::optional<std::filesystem::path> slot;
    return slot;
}

std::optional<std::filesystem::path> absolutePath(const std::optional<std::string>& value) {
    // Unset, empty and relative values count as absent, which lets the caller try its next
    // candidate.
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::filesystem::path> resolveAppDataDirectory(const EnvLookup& lookup) {
    // Used as it stands; the app's folder name is appended just to the two fallbacks below.
    if (auto own = absolutePath(lookup(kAppDataDirVariable))) return own;
    if (auto dataHome = absolutePath(lookup("XDG_DATA_HOME"))) return *dataHome / kAppDataFolderName;
    if (auto home = absolutePath(lookup("HOME"))) return *home / ".local" / "share" / kAppDataFolderName;
    return std::nullopt;
}

std::filesystem::path appDataDirectory() {
    std::optional<std::filesystem::path> folder;
    {
        // The lock covers just the copy; the environment and file system work below runs without
        // it.
        std::lock_guard lock(overrideMutex());
        folder = overrideSlot();
    }
    if (!folder) {
        folder = resolveAppDataDirectory([](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            if (!value) return std::nullopt;
            return std::string(value);
        });
    }
    if (!folder) throw AppDataDirectoryError("no home folder to keep the app's data in");
    std::error_code ec;
    if (!std::filesystem::exists(*folder, ec)) {
        // The folders above keep the usual modes; the library's own is the user's alone.
        std::filesystem::create_directories(folder->parent_path(), ec);
        // Later steps run only if the earlier ones succeeded, so ec still holds the first error
        // for the throw below. A folder that another thread has made in the meantime is no error.
        // One that existed from the start skips this block and keeps its modes.
        if (!ec) std::filesystem::create_directory(*folder, ec);
        if (!ec) std::filesystem::permissions(*folder, std::filesystem::perms::owner_all,
                                              std::filesystem::perm_options::replace, ec);
    }
    if (ec) throw AppDataDirectoryError("cannot create " + folder->string() + ": " + ec.message());
    return *folder;
}

void setAppDataDirectoryOverride(std::optional<std::filesystem::path> folder) {
    std::lock_guard lock(overrideMutex());
    overrideSlot() = std::move(folder);
}

}  // namespace bramet
