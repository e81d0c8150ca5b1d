#pragma once

// Hands the sync's diagnostic report to the user: the text goes, as UTF-8,
// into "bramet-sync.txt" in the app's private temporary folder (replacing
// an older report), written on a worker, then the save-as dialog offers
// that file. Failures reach the caller, which tells the user. Main thread
// only.

#include <filesystem>
#include <functional>
#include <string>

#include "core/utils/task.hpp"

namespace bramet {

class FileChooser;

inline constexpr const char* kSyncReportFileName = "bramet-sync.txt";

// `folder` is asked on the worker (making the folder is file work too).
Task<void> shareSyncReport(FileChooser& chooser, std::string text, std::function<std::filesystem::path()> folder);

}  // namespace bramet
