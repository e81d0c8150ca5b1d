/*
 * Rewrites the PDF path of each score on the way into and out of an archive. The two single-path
 * functions mirror each other and share one test for a plain file name; the two library functions
 * apply them in place, so a path that does not qualify is replaced by none.
 */
#include "features/backup/data/models/archive_paths.hpp"

namespace bramet {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPdfFolder = "pdfs";

// Without this test a name such as "../x" would lead out of the PDF folder once joined to it.
bool archivePlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

std::optional<std::string> archivedPdfPath(const std::optional<std::string>& local, const fs::path& appDataFolder) {
    if (!local || local->empty()) return std::nullopt;
    // Works on the text alone, without the disk: "/data/pdfs/./a.pdf" becomes "/data/pdfs/a.pdf",
    // so the comparison of folders below holds.
    const fs::path path = fs::path(*local).lexically_normal();
    // A relative path is kept only if localPdfPath() could read it back, so archiving a path twice
    // changes nothing.
    if (!path.is_absolute()) return localPdfPath(local, appDataFolder) ? local : std::nullopt;
    const std::string name = path.filename().string();
    // The parent must be the PDF folder itself: with "/data" as the app folder, "/data/pdfs/a.pdf"
    // gives "pdfs/a.pdf", but "/data/pdfs/old/a.pdf" gives none.
    if (!archivePlainName(name) || path.parent_path() != (appDataFolder / kPdfFolder).lexically_normal()) {
        return std::nullopt;
    }
    return std::string(kPdfFolder) + "/" + name;
}

std::optional<std::string> localPdfPath(const std::optional<std::string>& archived, const fs::path& appDataFolder) {
    if (!archived || archived->empty()) return std::nullopt;
    if (fs::path(*archived).is_absolute()) return archived;
    const std::string prefix = std::string(kPdfFolder) + "/";
    if (!archived->starts_with(prefix)) return std::nullopt;
    const std::string name = archived->substr(prefix.size());
    if (!archivePlainName(name)) return std::nullopt;
    return (appDataFolder / kPdfFolder / name).string();
}

void archivePdfPaths(LibraryManifest& library, const fs::path& appDataFolder) {
    for (auto& score : library.scores) score.pdfLocalPath = archivedPdfPath(score.pdfLocalPath, appDataFolder);
}

void localizePdfPaths(LibraryManifest& library, const fs::path& appDataFolder) {
    for (auto& score : library.scores) score.pdfLocalPath = localPdfPath(score.pdfLocalPath, appDataFolder);
}

}  // namespace bramet
