// Measures the start of Bramet against the floor: a plain GTK 3 window
// (minimal_gtk_window) started the same way, alternately, on the same display.
// For each start: the time from launch to the first frame (the line
// "first-frame" on BRAMET_READY_FD), the resident memory at that moment and
// the shared libraries mapped. Run on an X display, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/tools/startup_probe --runs 15
// Exit status: 0 when both goals hold (first frame within 1.2x the floor,
// resident memory within +20 MiB of it), 2 when one is missed, 1 on failure.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr double kTimeGoal = 1.2;
constexpr double kMemoryGoalMiB = 20;
constexpr int kStartLimitMs = 30000;
// What the first page never needs; any of them mapped at the first frame is
// reported by name.
constexpr const char* kHeavyLibraries[] = {"libwebkit2gtk", "libjavascriptcoregtk", "libpoppler",
                                           "libgstreamer", "libgstbase", "libsecret"};

struct Start {
    double milliseconds = 0;
    double cpuMilliseconds = 0;
    double residentMiB = 0;
    int libraries = 0;
    std::set<std::string> heavy;
};

std::vector<std::string> environmentFor(const fs::path& home) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // A private home: nothing of the user's is read or touched.
    env["XDG_DATA_HOME"] = (home / "data").string();
    env["XDG_CONFIG_HOME"] = (home / "config").string();
    env["XDG_CACHE_HOME"] = (home / "cache").string();
    if (!env.contains("BRAMET_DATA_DIR")) env["BRAMET_DATA_DIR"] = (home / "bramet").string();
    env["BRAMET_SECRET_STORE"] = "file";
    env["BRAMET_AUDIO_SINK"] = "fakesink";
    env["GDK_BACKEND"] = "x11";
    env["NO_AT_BRIDGE"] = "1";
    std::vector<std::string> result;
    for (const auto& [name, value] : env) result.push_back(name + "=" + value);
    return result;
}

std::optional<double> residentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return std::nullopt;
}

// Processor time of all the process's threads so far; on a busy machine it
// varies less than the time to the first frame.
double cpuMilliseconds(pid_t pid) {
    double total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds) total += nanoseconds / 1e6;
    }
    return total;
}

// Distinct shared objects mapped into the process.
std::set<std::string> mappedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    std::string line;
    while (std::getline(maps, line)) {
        auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        const std::string name = fs::path(path).filename().string();
        if (name.find(".so") != std::string::npos) libraries.insert(path);
    }
    return libraries;
}

bool waitForLine(int fd, int limitMs) {
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (received.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        char buffer[64];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        received.append(buffer, static_cast<size_t>(got));
    }
    return received == "first-frame\n";
}

void end(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

Start startOnce(const fs::path& program, std::vector<std::string> environment) {
    constexpr int kChildFd = 9;
    environment.push_back("BRAMET_READY_FD=" + std::to_string(kChildFd));
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const auto launched = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (fds[1] == kChildFd) {
            fcntl(kChildFd, F_SETFD, 0);
        } else if (dup2(fds[1], kChildFd) < 0) {
            _exit(127);
        }
        // The program's log lines would run into the report.
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        execve(path.c_str(), argv, envp.data());
        _exit(127);
    }
    close(fds[1]);
    const bool drawn = waitForLine(fds[0], kStartLimitMs);
    const auto shown = std::chrono::steady_clock::now();
    close(fds[0]);
    Start start;
    if (drawn) {
        start.milliseconds = std::chrono::duration<double, std::milli>(shown - launched).count();
        start.cpuMilliseconds = cpuMilliseconds(pid);
        start.residentMiB = residentMiB(pid).value_or(0);
        for (const std::string& library : mappedLibraries(pid)) {
            ++start.libraries;
            const std::string name = fs::path(library).filename().string();
            for (const char* heavy : kHeavyLibraries) {
                if (name.rfind(heavy, 0) == 0) start.heavy.insert(name);
            }
        }
    }
    end(pid);
    if (!drawn) throw std::runtime_error(path + " showed no first frame");
    return start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
    double milliseconds;
    double cpuMilliseconds;
    double residentMiB;
    double libraries;
    std::set<std::string> heavy;
};

Summary summarize(const std::vector<Start>& starts) {
    std::vector<double> times, cpu, memory, libraries;
    Summary summary{};
    for (const Start& s : starts) {
        times.push_back(s.milliseconds);
        cpu.push_back(s.cpuMilliseconds);
        memory.push_back(s.residentMiB);
        libraries.push_back(s.libraries);
        summary.heavy.insert(s.heavy.begin(), s.heavy.end());
    }
    summary.milliseconds = median(times);
    summary.cpuMilliseconds = median(cpu);
    summary.residentMiB = median(memory);
    summary.libraries = median(libraries);
    return summary;
}

int usage() {
    std::fprintf(stderr, "usage: startup_probe [--runs N] [--program PATH] [--floor PATH]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    fs::path program = here.parent_path() / "runner" / "bramet";
    fs::path floor = here / "minimal_gtk_window";
    int runs = 11;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--runs") {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--program") {
            program = argv[++i];
        } else if (arg == "--floor") {
            floor = argv[++i];
        } else {
            return usage();
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup_probe needs an X display (run it under xvfb-run)\n");
        return 1;
    }

    char pattern[] = "/tmp/bramet-startup-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path home = pattern;
    const std::vector<std::string> environment = environmentFor(home);
    int status = 0;
    try {
        // One start of each first, not counted: the database is created, and
        // both find the font and icon caches warm.
        startOnce(floor, environment);
        startOnce(program, environment);
        std::vector<Start> floorStarts, appStarts;
        for (int i = 0; i < runs; ++i) {
            floorStarts.push_back(startOnce(floor, environment));
            appStarts.push_back(startOnce(program, environment));
        }
        const Summary base = summarize(floorStarts);
        const Summary app = summarize(appStarts);
        const double ratio = app.milliseconds / base.milliseconds;
        const double extra = app.residentMiB - base.residentMiB;
        std::printf("%d starts each, medians\n", runs);
        std::printf("%-22s %11s %11s %12s %10s\n", "", "first frame", "cpu", "resident", "libraries");
        for (const auto& [name, s] : {std::pair{"minimal GTK 3 window", base}, std::pair{"bramet", app}}) {
            std::printf("%-22s %8.1f ms %8.1f ms %8.1f MiB %10.0f\n", name, s.milliseconds, s.cpuMilliseconds,
                        s.residentMiB, s.libraries);
        }
        std::printf("first frame: %.2fx the floor (goal <= %.1fx) %s\n", ratio, kTimeGoal,
                    ratio <= kTimeGoal ? "met" : "MISSED");
        std::printf("resident:    %+.1f MiB over the floor (goal <= +%.0f MiB) %s\n", extra, kMemoryGoalMiB,
                    extra <= kMemoryGoalMiB ? "met" : "MISSED");
        if (!app.heavy.empty()) {
            std::printf("loaded before they were needed:");
            for (const std::string& name : app.heavy) std::printf(" %s", name.c_str());
            std::printf("\n");
        }
        if (ratio > kTimeGoal || extra > kMemoryGoalMiB) status = 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_probe: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return status;
}
