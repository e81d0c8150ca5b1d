/*
 * Measures memory in two ways: by adding up the kernel's per-mapping figures for one file, and by
 * forking a child and reading its peak when it is reaped. The child hands its result back through
 * its exit status.
 */
#include "support/resident_memory.hpp"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bramet::test {

std::int64_t residentKilobytesOf(const std::filesystem::path& file) {
    std::ifstream smaps("/proc/self/smaps");
    // Mappings are listed by resolved path; `canonical` throws when the file does not exist.
    const std::string name = std::filesystem::canonical(file).string();
    std::string line;
    bool inFile = false;
    std::int64_t total = 0;
    while (std::getline(smaps, line)) {
        // A mapping's header starts with its address range, its fields with a name.
        const std::string first = line.substr(0, line.find(' '));
        const bool header = first.find('-') != std::string::npos &&
                            first.find_first_not_of("0123456789abcdef-") == std::string::npos;
        if (header) {
            inFile = line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0;
        } else if (inFile && line.rfind("Rss:", 0) == 0) {
            std::int64_t kb = 0;
            std::istringstream(line.substr(4)) >> kb;
            total += kb;
        }
    }
    return total;
}

ChildRun runInChild(const std::function<int()>& body, std::uint64_t addressCapBytes) {
    const pid_t pid = fork();
    if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        rlimit cap{addressCapBytes, addressCapBytes};
        setrlimit(RLIMIT_AS, &cap);
#else
        (void)addressCapBytes;
#endif
        int result = 255;
        try {
            // Keeps the low seven bits, so 130 comes back as 2; statuses from 128 up are left for
            // failures.
            result = body() & 0x7f;
        } catch (...) {
            // Being above 127, this leaves the parent's `result` empty, though the peak is still
            // reported.
            result = 254 & 0xff;
        }
        // Skips the exit handlers and static destructors inherited from the parent.
        _exit(result);
    }
    ChildRun run;
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(status) && WEXITSTATUS(status) < 128) run.result = WEXITSTATUS(status);
    return run;
}

}  // namespace bramet::test
