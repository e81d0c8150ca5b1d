#pragma once

// What kind of trouble a failed read or write of the library, a file or the
// network met, so a screen can say what happened and what to do instead of
// showing the error's text (SQLite's holds the statement). An error wrapped
// by std::throw_with_nested counts by the one it wraps. Any thread.

#include <exception>
#include <filesystem>
#include <string>

namespace bramet {

enum class StorageErrorKind {
    other,
    readOnly,      // the folder or file may not be written
    diskFull,      // no space left
    newerVersion,  // a library of a newer build: never opened
    notALibrary,   // the file is no SQLite database
    ioError,       // the disk answered a read or write with an error
    busy,          // the library is held by other work (busy or locked)
    corrupt,       // the library file is damaged
    notFound,      // the row an action names is gone
    fileMissing,   // a file the action needs is not there
    network,       // no connection, or no answer in time
};

StorageErrorKind classifyStorageError(const std::exception_ptr& error);

// The same for a failure to open the library in `libraryFolder`: SQLite says
// only "unable to open database file" when the folder lets it make neither
// the file nor its journal beside it, so a folder this process may not write
// into makes that failure readOnly. Asks the file system: off the main thread.
StorageErrorKind classifyLibraryOpenError(const std::exception_ptr& error, const std::filesystem::path& libraryFolder);

// The error's text without any SQL statement: SQLite's own words for a
// database error, what() for others. For logs keep errorText (all of it).
std::string storageErrorDetail(const std::exception_ptr& error);

}  // namespace bramet
