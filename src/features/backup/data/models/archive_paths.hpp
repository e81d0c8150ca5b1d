#pragma once

// How the library's own file paths travel in an archive. A PDF version names
// its copy in the app-data folder by an absolute path, which carries the
// exporting machine's home folder and user name; an archive names it
// relative to the app-data folder instead ("pdfs/<name>"), and reading turns
// that back into a path of this machine's folder. Archives of older builds,
// with absolute paths, read as before. Pure; any thread.

#include <filesystem>
#include <optional>
#include <string>

#include "features/backup/domain/models/library_manifest.hpp"

namespace bramet {

// The path written for `local`: "pdfs/<name>" for a file directly in the
// app's PDF folder; none for any other (a file elsewhere is no file of the
// app's, and a restore never links one anyway).
std::optional<std::string> archivedPdfPath(const std::optional<std::string>& local,
                                           const std::filesystem::path& appDataFolder);

// The local path an archive's path stands for: an absolute one as written
// (older archives), "pdfs/<name>" in `appDataFolder`; none for any other.
std::optional<std::string> localPdfPath(const std::optional<std::string>& archived,
                                        const std::filesystem::path& appDataFolder);

// Every version's PDF path of `library` through archivedPdfPath / localPdfPath.
void archivePdfPaths(LibraryManifest& library, const std::filesystem::path& appDataFolder);
void localizePdfPaths(LibraryManifest& library, const std::filesystem::path& appDataFolder);

}  // namespace bramet
