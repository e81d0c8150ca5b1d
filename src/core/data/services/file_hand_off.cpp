/*
 * Saves a copy of a file where the user chooses. handOffFile checks that the source opens, awaits
 * the dialog, then runs copyFileReplacing on a worker and awaits its result, which is posted back
 * to the main loop. Errors travel as exceptions to whoever awaits the task; cancelling the dialog
 * ends it normally with nothing written.
 */
#include "core/data/services/file_hand_off.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/data/database/main_loop_post.hpp"
#include "core/utils/file_descriptor.hpp"
#include "core/utils/main_thread_io.hpp"
#include "core/utils/worker_pool.hpp"

namespace bramet {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

void copyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       std::size_t bufferBytes) {
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) fail("cannot read " + source.filename().string(), errno);
    struct stat sourceInfo {};
    if (::fstat(in.get(), &sourceInfo) == 0) noteFileIo("file copy", static_cast<std::uintmax_t>(sourceInfo.st_size));
    // The temporary file sits in the target's own folder because rename cannot cross file systems,
    // and replacing by rename means the target name holds either the old file or the complete new
    // one.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".part-XXXXXX")).string();
    // mkostemp writes the chosen name over the X characters, so it needs a writable buffer with a
    // closing zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileDescriptor out(::mkostemp(name.data(), O_CLOEXEC));
    if (out.get() < 0) fail("cannot write in " + target.parent_path().string(), errno);
    std::filesystem::path temporary(name.data());
    try {
        std::vector<char> buffer(bufferBytes);
        for (;;) {
            ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                fail("cannot read " + source.filename().string(), errno);
            }
            if (got == 0) break;
            // write may take fewer bytes than asked: if 4096 were read and 1000 written, the next
            // round sends the remaining 3096.
            for (ssize_t written = 0; written < got;) {
                ssize_t n = ::write(out.get(), buffer.data() + written, static_cast<std::size_t>(got - written));
                if (n < 0) {
                    if (errno == EINTR) continue;
                    fail("cannot write " + target.filename().string(), errno);
                }
                written += n;
            }
        }
        // The temporary file was made private; the saved one reads like any other.
        ::fchmod(out.get(), 0644);
        noteBlockingIo("file fsync");
        // Data is flushed and the file closed before the rename, so a late write error still
        // leaves the old target in place.
        if (::fsync(out.get()) != 0) fail("cannot write " + target.filename().string(), errno);
        // release gives up ownership first, so the descriptor is not closed a second time by its
        // wrapper.
        if (::close(out.release()) != 0) fail("cannot write " + target.filename().string(), errno);
        std::filesystem::rename(temporary, target);
    } catch (...) {
        // The error code overload keeps a failed removal from throwing and hiding the original
        // error.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

Task<> handOffFile(FileChooser& chooser, std::filesystem::path path, std::string mimeType) {
    (void)mimeType;
    {
        // A file that cannot be read fails before any dialog opens.
        FileDescriptor probe(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (probe.get() < 0) fail("cannot read " + path.filename().string(), errno);
    }
    Completer<std::optional<std::string>> chosen;
    auto choosing = chosen.task();
    chooser.saveFile(path.filename().string(),
                     [chosen](std::optional<std::string> target) mutable { chosen.complete(std::move(target)); });
    std::optional<std::string> target = co_await choosing;
    if (!target) co_return;

    Completer<void> copied;
    auto copying = copied.task();
    // Copying can take long on a slow disk, so it runs off the main thread. The lambda holds its
    // own copies of the paths and the completer.
    runDetached([source = path, target = std::filesystem::path(*target), copied]() mutable {
        std::exception_ptr error;
        try {
            copyFileReplacing(source, target);
        } catch (...) {
            // The exception is carried over to the main thread and raised there at the co_await,
            // rather than escaping from the worker.
            error = std::current_exception();
        }
        postToMainContext(nullptr, [copied, error]() mutable {
            if (error) {
                copied.fail(error);
            } else {
                copied.complete();
            }
        });
    });
    co_await copying;
}

}  // namespace bramet
