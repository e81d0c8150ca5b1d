#include "ready_notice.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace bramet::runner {

namespace {
int readyFd = -1;
}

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
    unsetenv(kReadyFdVariable);
    if (!fd) return;
    int flags = fcntl(*fd, F_GETFD);
    if (flags == -1) return;
    fcntl(*fd, F_SETFD, flags | FD_CLOEXEC);
    readyFd = *fd;
}

void notifyFirstFrame() {
    if (readyFd < 0) return;
    static constexpr std::string_view kLine = "first-frame\n";
    ssize_t written;
    do {
        written = write(readyFd, kLine.data(), kLine.size());
    } while (written < 0 && errno == EINTR);
    close(readyFd);
    readyFd = -1;
}

}  // namespace bramet::runner
