#pragma once

// Hands a file the app made (a backup, an export, a song sheet) to the user:
// the save-as dialog proposes the file's own name, then the file is copied in
// bounded chunks on a worker to a temporary file beside the target and
// renamed over it, so the target is either the whole new file or untouched.
// A cancelled dialog writes nothing. Errors (an unreadable file, a failed
// copy) reach the caller. Main thread only.

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/data/services/file_chooser.hpp"
#include "core/utils/task.hpp"

namespace bramet {

// The MIME type is not used on this desktop.
Task<> handOffFile(FileChooser& chooser, std::filesystem::path path,
                   std::string mimeType = "application/octet-stream");

// Any thread. Copies `source` to `target` through a buffer of `bufferBytes`,
// via a temporary file in the target's folder; throws on failure and leaves
// no temporary file behind.
void copyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       std::size_t bufferBytes = 1 << 20);

}  // namespace bramet
