#pragma once

// The one place that deletes the app's own files (copied PDFs, covers, cover
// art, audio, local backups) and empties its private folders on a factory
// reset. Disk work: run it off the main loop; any thread, no state.
//
// A file is deleted only inside the app folder that owns its kind (a PDF
// under "pdfs", a cover under "covers" or "cover_art", ...), whatever path a
// row stores, and never through a link that leads out of that folder.

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bramet {

// Raised after cleanup work tried everything; carries every failure met.
class LocalDataCleanupException : public std::runtime_error {
public:
    LocalDataCleanupException(std::string operation, std::vector<std::exception_ptr> errors);

    // "delete score", "delete setlist", "factory reset" or "clear private files".
    const std::string& operation() const { return _operation; }
    const std::vector<std::exception_ptr>& errors() const { return _errors; }

private:
    std::string _operation;
    std::vector<std::exception_ptr> _errors;
};

// Which app folder owns a file.
enum class AppFileKind { pdf, cover, audio, backup };

class AppFileCleanupService {
public:
    using FolderLookup = std::function<std::filesystem::path()>;

    // `temporaryFolder` gives the app's private temp folder, never the system's.
    AppFileCleanupService(FolderLookup appDataFolder, FolderLookup temporaryFolder);

    // Over the app-data folder and the app's private temp folder (the one
    // below the system's temp folder that bears the app's name and the
    // user's id).
    static std::shared_ptr<const AppFileCleanupService> forAppFolders();

    // The folders below the app-data folder that own files of a kind.
    static std::vector<std::string> ownedFolders(AppFileKind kind);

    // True when it deleted the file (or the link itself) at `path`; false
    // when the path is not an owned file of that kind. Throws
    // std::filesystem::filesystem_error when resolving or deleting fails.
    bool deleteFileIfOwned(const std::string& path, AppFileKind kind) const;

    std::filesystem::path appDataFolder() const { return _appDataFolder(); }

    // Deletes "pdfs", "covers", "cover_art", "audio" and "sync_blobs" and every
    // entry of the temporary folder, going on past failures; then throws
    // LocalDataCleanupException("clear private files") if any failed.
    void clearPrivateFiles() const;

private:
    FolderLookup _appDataFolder;
    FolderLookup _temporaryFolder;
};

}  // namespace bramet
