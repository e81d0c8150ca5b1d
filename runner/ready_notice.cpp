/*
 * Reports two start-up moments as lines on an inherited descriptor. captureReadyFd takes it from
 * the environment; after that the two notify functions each set a flag, and whichever comes second
 * triggers the rows line and the close.
 */
#include "ready_notice.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace bramet::runner {

namespace {

// -1 means no descriptor: writeLine then returns at once and the notify calls only set their
// flags.
int readyFd = -1;
bool frameWritten = false;
bool rowsPending = false;

void writeLine(std::string_view line) {
    if (readyFd < 0) return;
    // write may take only part of the line or be interrupted by a signal; both cases go round
    // again with what is left.
    while (!line.empty()) {
        const ssize_t written = write(readyFd, line.data(), line.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        line.remove_prefix(static_cast<std::size_t>(written));
    }
}

void writeRowsAndClose() {
    writeLine(kFirstRowsLine);
    if (readyFd >= 0) close(readyFd);
    readyFd = -1;
}

}  // namespace

std::optional<int> parseReadyFd(std::string_view text) {
    int fd = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
    // Standard streams are never ours to close.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || fd <= 2) return std::nullopt;
    return fd;
}

void captureReadyFd() {
    const char* text = std::getenv(kReadyFdVariable);
    if (!text) return;
    std::optional<int> fd = parseReadyFd(text);
    // Removed even when the text was rejected, so child processes do not inherit the variable.
    unsetenv(kReadyFdVariable);
    if (!fd) return;
    int flags = fcntl(*fd, F_GETFD);
    if (flags == -1) return;
    fcntl(*fd, F_SETFD, flags | FD_CLOEXEC);
    useReadyFd(*fd);
}

void useReadyFd(int fd) {
    readyFd = fd;
    frameWritten = false;
    rowsPending = false;
}

void notifyFirstFrame() {
    if (frameWritten) return;
    frameWritten = true;
    writeLine(kFirstFrameLine);
    if (rowsPending) writeRowsAndClose();
}

void notifyFirstRows() {
    if (rowsPending) return;
    rowsPending = true;
    // The rows are part of a frame: their line never comes first.
    if (frameWritten) writeRowsAndClose();
}

}  // namespace bramet::runner
