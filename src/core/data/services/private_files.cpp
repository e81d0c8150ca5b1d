/*
 * Creates the app's folders and files with owner-only modes and strips group and other rights from
 * existing entries. Temp paths go through ensurePrivateTempFolder, which checks the root and then
 * the subfolder with ensurePrivateFolder. New files come from createPrivateFile, whose descriptor
 * writeAll then fills. Failed system calls in these throw filesystem_error carrying errno, while
 * tightenPrivateFiles logs and returns a count.
 */
#include "core/data/services/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "core/logging/app_logger.hpp"
#include "core/utils/main_thread_io.hpp"

namespace bramet {

namespace fs = std::filesystem;

namespace {

// Drops the group's and others' bits of one entry (never through a link).
bool tighten(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (st.st_uid != ::geteuid()) return false;
    // This check must precede chmod, which follows symbolic links and would change the link's
    // target.
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return false;
    if ((st.st_mode & 077) == 0) return false;
    // The mask keeps only the owner's bits, so 0644 becomes 0600 and 0755 becomes 0700.
    if (::chmod(path.c_str(), st.st_mode & 0700) != 0) {
        AppLogger::warning(fmt::format("Could not make {} private: {}", path.string(), std::strerror(errno)),
                           "Database");
        return false;
    }
    return true;
}

}  // namespace

void createPrivateFolder(const fs::path& folder) {
    fs::create_directories(folder);
    // Replacing the mode makes the result independent of the umask and also covers a folder that
    // already existed.
    fs::permissions(folder, kPrivateFolderMode, fs::perm_options::replace);
}

ForeignFolderError::ForeignFolderError(const fs::path& folder)
    : std::runtime_error("the folder is not the app's own: " + folder.string()) {}

void ensurePrivateFolder(const fs::path& folder) {
    // An existing entry passes here, whatever it is; the lstat below decides whether it is
    // acceptable.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw fs::filesystem_error("create folder", folder, std::error_code(errno, std::generic_category()));
    }
    struct stat st {};
    // lstat describes a link itself, so a link to a directory fails S_ISDIR.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        throw ForeignFolderError(folder);
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        throw fs::filesystem_error("make private", folder, std::error_code(errno, std::generic_category()));
    }
}

fs::path ensurePrivateTempFolder(const fs::path& root, std::string_view sub) {
    // The system's temp folder itself is not the app's to judge.
    fs::create_directories(root.parent_path());
    // The root is checked before anything is created in it, so a foreign root throws first.
    ensurePrivateFolder(root);
    if (sub.empty()) return root;
    const fs::path folder = root / sub;
    ensurePrivateFolder(folder);
    return folder;
}

FileDescriptor createPrivateFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw fs::filesystem_error("create file", file, std::error_code(errno, std::generic_category()));
    return FileDescriptor(fd);
}

void writeAll(const FileDescriptor& fd, std::string_view bytes, const fs::path& file) {
    noteFileIo("file write", bytes.size());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        // A signal interrupted the call before any byte was written, so the same range is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw fs::filesystem_error("write", file, std::error_code(errno, std::generic_category()));
        // write may take fewer bytes than asked: if 4096 of 10000 are taken, the next call starts
        // at offset 4096 with 5904 left.
        done += static_cast<std::size_t>(n);
    }
}

int tightenPrivateFiles(const fs::path& folder) {
    int changed = tighten(folder) ? 1 : 0;
    std::error_code error;
    // By default the iterator does not descend into linked directories.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (tighten(it->path())) ++changed;
    }
    if (error) AppLogger::warning("Could not list " + folder.string() + ": " + error.message(), "Database");
    return changed;
}

}  // namespace bramet
