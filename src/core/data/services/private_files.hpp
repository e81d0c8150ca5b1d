#pragma once

// The library is the user's alone: other local users must not read songs,
// notes or copied PDFs. The app's folders are 0700 and its files 0600; new
// ones are made so, and a start tightens what an older version (or a copy
// from elsewhere) left readable. Any thread (file work: off the main loop).

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "core/utils/file_descriptor.hpp"

namespace bramet {

inline constexpr std::filesystem::perms kPrivateFolderMode = std::filesystem::perms::owner_all;
inline constexpr std::filesystem::perms kPrivateFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// Creates `folder` (and missing parents, with the usual modes) and makes the
// folder itself 0700: for folders inside the app-data folder, which lies in
// the user's home. Throws std::filesystem::filesystem_error.
void createPrivateFolder(const std::filesystem::path& folder);

// Takes the group's and others' rights from `folder`, every folder below it
// and every regular file in them. Symbolic links are neither followed nor
// changed, and only entries this user owns are touched. Gives the number of
// entries changed; failures are logged and the rest is still done.
int tightenPrivateFiles(const std::filesystem::path& folder);

// A folder at a place others can guess (the app's temp folder under /tmp)
// that is a link, no folder, or someone else's.
class ForeignFolderError : public std::runtime_error {
public:
    explicit ForeignFolderError(const std::filesystem::path& folder);
};

// Makes `folder` (its parent must exist) 0700 and checks it is this user's
// own real folder: one made by someone else before the app, or a link to
// one, is refused with ForeignFolderError, never written into.
void ensurePrivateFolder(const std::filesystem::path& folder);

// The one way into the app's temp folder `root` (at a guessable place under
// the system's temp folder, where anyone may have made it first): `root`
// and, when given, the folder `sub` in it, each through ensurePrivateFolder.
// Gives root / sub (or root). Throws ForeignFolderError or
// std::filesystem::filesystem_error.
std::filesystem::path ensurePrivateTempFolder(const std::filesystem::path& root, std::string_view sub = {});

// Creates `file` anew, 0600, refusing a link or anything already there
// (O_EXCL, O_NOFOLLOW). Throws std::filesystem::filesystem_error.
FileDescriptor createPrivateFile(const std::filesystem::path& file);

// Writes all of `bytes` to `fd`; throws std::filesystem::filesystem_error naming `file`.
void writeAll(const FileDescriptor& fd, std::string_view bytes, const std::filesystem::path& file);

}  // namespace bramet
