#include "core/data/services/app_file_cleanup_service.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>
#include <unistd.h>

#include "core/utils/app_data_directory.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

// Strictly below `folder`, by the text of two normalized absolute paths.
bool isStrictlyInside(const fs::path& target, const fs::path& folder) {
    auto t = target.lexically_normal();
    auto f = folder.lexically_normal();
    auto [folderEnd, targetAt] = std::mismatch(f.begin(), f.end(), t.begin(), t.end());
    if (folderEnd != f.end()) {
        // A trailing separator of the folder shows up as an empty last part.
        if (!(std::next(folderEnd) == f.end() && folderEnd->empty())) return false;
    }
    return targetAt != t.end() && !targetAt->empty();
}

bool isInsideOrEqual(const fs::path& target, const fs::path& folder) {
    return target.lexically_normal() == folder.lexically_normal() || isStrictlyInside(target, folder);
}

void tryDeleteEntity(const fs::path& path, std::vector<std::exception_ptr>& failures) {
    try {
        auto status = fs::symlink_status(path);
        switch (status.type()) {
            case fs::file_type::not_found:
                return;
            case fs::file_type::directory:
                fs::remove_all(path);  // links inside are removed, not followed
                return;
            case fs::file_type::regular:
            case fs::file_type::fifo:
            case fs::file_type::socket:
            case fs::file_type::symlink:
                fs::remove(path);
                return;
            default:
                return;  // devices and the like are no files of ours
        }
    } catch (...) {
        failures.push_back(std::current_exception());
    }
}

}  // namespace

LocalDataCleanupException::LocalDataCleanupException(std::string operation, std::vector<std::exception_ptr> errors)
    : std::runtime_error(fmt::format("LocalDataCleanupException({}, {} failure(s))", operation, errors.size())),
      _operation(std::move(operation)),
      _errors(std::move(errors)) {}

AppFileCleanupService::AppFileCleanupService(FolderLookup appDataFolder, FolderLookup temporaryFolder)
    : _appDataFolder(std::move(appDataFolder)), _temporaryFolder(std::move(temporaryFolder)) {}

std::shared_ptr<const AppFileCleanupService> AppFileCleanupService::forAppFolders() {
    return std::make_shared<const AppFileCleanupService>(&appDataDirectory, [] {
        return fs::temp_directory_path() / fmt::format("{}-{}", kAppDataFolderName, ::getuid());
    });
}

std::vector<std::string> AppFileCleanupService::ownedFolders(AppFileKind kind) {
    switch (kind) {
        case AppFileKind::pdf:
            return {"pdfs"};
        case AppFileKind::cover:
            return {"covers", "cover_art"};
        case AppFileKind::audio:
            return {"audio"};
        case AppFileKind::backup:
            return {"backups"};
    }
    return {};
}

bool AppFileCleanupService::deleteFileIfOwned(const std::string& path, AppFileKind kind) const {
    if (path.empty()) return false;
    fs::path given(path);
    if (!given.is_absolute()) return false;

    const fs::path root = fs::absolute(_appDataFolder()).lexically_normal();
    const fs::path target = given.lexically_normal();

    std::optional<fs::path> owner;
    for (const auto& name : ownedFolders(kind)) {
        if (isStrictlyInside(target, root / name)) owner = root / name;
    }
    if (!owner) return false;

    auto status = fs::symlink_status(target);
    if (status.type() == fs::file_type::not_found) return false;

    // The folder the file really lies in must still be that owned folder (or
    // below it) once links are resolved: a link on the way ("covers" ->
    // elsewhere, "covers/sub" -> "pdfs") must not lead the deletion out.
    const fs::path realRoot = fs::canonical(root);
    const fs::path realParent = fs::canonical(target.parent_path());
    if (!isInsideOrEqual(realParent, realRoot / owner->filename())) return false;

    if (status.type() == fs::file_type::regular || status.type() == fs::file_type::symlink) {
        fs::remove(target);  // a link goes itself, never what it points to
        return true;
    }
    return false;
}

void AppFileCleanupService::clearPrivateFiles() const {
    std::vector<std::exception_ptr> failures;
    const fs::path root = _appDataFolder();
    for (const char* name : {"pdfs", "covers", "cover_art", "audio", "sync_blobs"}) {
        tryDeleteEntity(root / name, failures);
    }

    const fs::path temp = _temporaryFolder();
    if (fs::exists(temp)) {
        // A failed listing of the temp folder itself ends the work with its error.
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(temp)) entries.push_back(entry.path());
        for (const auto& entry : entries) tryDeleteEntity(entry, failures);
    }
    if (!failures.empty()) throw LocalDataCleanupException("clear private files", std::move(failures));
}

}  // namespace bramet
