#pragma once

// One running app per library. Two processes writing one library lose data
// (the second start's maintenance finalises the first's pending deletions,
// and each window's lists go stale), so the application id carries the
// library folder: a second start on the same folder finds the first on the
// session bus, hands it its arguments, asks it to come forward and exits.
// Starts on different folders stay independent. A bus name dies with its
// process, so a crashed app never blocks the next start.

#include <filesystem>
#include <optional>
#include <string>

namespace bramet::runner {

// The application id for the app-data folder `library`: the program's id
// followed by ".Library" and a hash of the folder's normalized absolute
// path, so "/a/b", "/a/b/" and "/a/./b" are one library.
std::string applicationIdForLibrary(const std::filesystem::path& library);

// The app-data folder this process would open (from the environment, as the
// app resolves it); none when no home is known.
std::optional<std::filesystem::path> libraryFolderOfThisProcess();

// The id this process registers under: the library's, or the program's own
// id when no library folder is known.
std::string applicationIdOfThisProcess();

}  // namespace bramet::runner
