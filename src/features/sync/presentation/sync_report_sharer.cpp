#include "features/sync/presentation/sync_report_sharer.hpp"

#include <stdexcept>

#include "core/data/services/file_hand_off.hpp"
#include "core/data/services/private_files.hpp"
#include "core/providers/worker_task.hpp"

namespace bramet {

Task<void> shareSyncReport(FileChooser& chooser, std::string text, std::function<std::filesystem::path()> folder) {
    auto writing = runOnWorkerThread([folder = std::move(folder), text = std::move(text)] {
        const std::filesystem::path path = folder() / kSyncReportFileName;
        // A new file each time, the user's alone: an older report is replaced, never appended to.
        std::filesystem::remove(path);
        const FileDescriptor file = createPrivateFile(path);
        writeAll(file, text, path);
        return path;
    });
    const std::filesystem::path path = co_await writing;
    auto handing = handOffFile(chooser, path, "text/plain");
    co_await handing;
}

}  // namespace bramet
