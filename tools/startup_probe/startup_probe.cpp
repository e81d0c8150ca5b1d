// Measures the start of Bramet against the floor: a plain GTK 3 window
// (minimal_gtk_window) started the same way, alternately, on the same display.
// Bramet starts on an empty library and, with --data-dir, on a copy of a
// prepared one (the prepared folder itself is never opened). For each start:
// the time from launch to the first frame (the line "first-frame" on
// BRAMET_READY_FD) and to the library's first rows (the line "first-rows";
// the floor's first frame is its rows), the resident memory at the first
// frame, anonymous (RssAnon) and file-backed (RssFile) memory at the first
// rows and again a few seconds after launch, once the rest of the library
// is read, and the shared libraries mapped. The same window started with
// GTK's GL probe off, as Bramet starts GTK, is measured beside them and shown
// for comparison (the goals keep GTK's default window). It is also the floor
// of a desktop whose X server keeps running: GTK leaves the visuals it picked
// with GL on the root window, and later GTK programs take them from there
// without opening GL, while the server xvfb-run starts resets, and forgets
// them, whenever its last client leaves. A run without a session bus gets
// one of its own, as a desktop has. Run on an X display, e.g.
//   make_library --data-dir /tmp/lib10k --songs 10000 --versions 2
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/tools/startup_probe --data-dir /tmp/lib10k --runs 11
// Exit status: 0 when the goals hold (first rows within 1.4x the floor's
// first frame, resident memory within +30 MiB of the floor's, and with
// --data-dir anonymous memory within +10 MiB of the empty library's), 2 when
// one is missed, 1 on failure.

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
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../tool_usage.hpp"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kTimeGoal = 1.4;
constexpr double kMemoryGoalMiB = 30;
constexpr double kLibraryAnonGoalMiB = 10;
constexpr int kStartLimitMs = 30000;
// What the first page never needs; any of them mapped at the first rows is
// reported by name.
constexpr const char* kHeavyLibraries[] = {"libwebkit2gtk", "libjavascriptcoregtk", "libpoppler",
                                           "libgstreamer", "libgstbase", "libsecret"};

struct Memory {
    double residentMiB = 0;
    double anonMiB = 0;
    double fileMiB = 0;
};

struct Start {
    double frameMs = 0;
    double rowsMs = 0;
    double cpuMilliseconds = 0;
    double residentMiB = 0;  // at the first frame
    Memory atRows;
    Memory settled;
    int libraries = 0;
    std::set<std::string> heavy;
};

// A session bus of the probe's own, for a run that has none (xvfb-run alone):
// a desktop always has one, and without it GLib starts one for the app on
// every start (dbus-launch), which no desktop start pays. Ended with the
// probe; none when one is set or dbus-daemon cannot start.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        if (const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS"); set && *set) return;
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out) return;
        char address[512] = {};
        char pid[32] = {};
        const bool read = std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out);
        pclose(out);
        if (!read) return;
        address[std::strcspn(address, "\n")] = '\0';
        _pid = static_cast<pid_t>(std::atol(pid));
        if (_pid <= 0 || !*address) return;
        setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    }
    ~PrivateSessionBus() {
        if (_pid > 0) kill(_pid, SIGTERM);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    bool started() const { return _pid > 0; }

private:
    pid_t _pid = 0;
};

std::vector<std::string> environmentFor(const fs::path& home, const fs::path& dataDir) {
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
    env["BRAMET_DATA_DIR"] = dataDir.string();
    env["BRAMET_SECRET_STORE"] = "file";
    env["BRAMET_AUDIO_SINK"] = "fakesink";
    env["GDK_BACKEND"] = "x11";
    env["NO_AT_BRIDGE"] = "1";
    std::vector<std::string> result;
    for (const auto& [name, value] : env) result.push_back(name + "=" + value);
    return result;
}

// VmRSS, RssAnon and RssFile of the process, in MiB (zero when gone).
Memory memoryOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    Memory memory;
    std::string line;
    auto value = [&line](std::size_t skip) { return std::stod(line.substr(skip)) / 1024.0; };
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) memory.residentMiB = value(6);
        if (line.rfind("RssAnon:", 0) == 0) memory.anonMiB = value(8);
        if (line.rfind("RssFile:", 0) == 0) memory.fileMiB = value(8);
    }
    return memory;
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

// Reads the notice lines one at a time. next() gives the next whole line
// (with its line break), or none at the end of the stream or the deadline.
class NoticeReader {
public:
    NoticeReader(int fd, Clock::time_point deadline) : _fd(fd), _deadline(deadline) {}

    std::optional<std::string> next() {
        while (_buffer.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{_fd, POLLIN, 0};
            int n = poll(&p, 1, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            char chunk[64];
            ssize_t got = read(_fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return std::nullopt;
            _buffer.append(chunk, static_cast<size_t>(got));
        }
        const auto end = _buffer.find('\n') + 1;
        std::string line = _buffer.substr(0, end);
        _buffer.erase(0, end);
        return line;
    }

private:
    int _fd;
    Clock::time_point _deadline;
    std::string _buffer;
};

void end(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

double millisecondsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// One start of `program`; `settle` after launch the memory is read again
// (zero: not at all).
Start startOnce(const fs::path& program, std::vector<std::string> environment, std::chrono::milliseconds settle) {
    constexpr int kChildFd = 9;
    environment.push_back("BRAMET_READY_FD=" + std::to_string(kChildFd));
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const auto launched = Clock::now();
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
    NoticeReader notices(fds[0], launched + std::chrono::milliseconds(kStartLimitMs));
    Start start;
    std::string problem;
    if (notices.next() != "first-frame\n") {
        problem = " showed no first frame";
    } else {
        start.frameMs = millisecondsSince(launched);
        start.residentMiB = memoryOf(pid).residentMiB;
        // The floor closes the descriptor after its frame: that frame is its rows.
        const auto rows = notices.next();
        if (rows && *rows != "first-rows\n") {
            problem = " wrote an unknown notice: " + *rows;
        } else {
            start.rowsMs = rows ? millisecondsSince(launched) : start.frameMs;
            start.atRows = memoryOf(pid);
            start.cpuMilliseconds = cpuMilliseconds(pid);
            for (const std::string& library : mappedLibraries(pid)) {
                ++start.libraries;
                const std::string name = fs::path(library).filename().string();
                for (const char* heavy : kHeavyLibraries) {
                    if (name.rfind(heavy, 0) == 0) start.heavy.insert(name);
                }
            }
            if (settle.count() > 0) {
                std::this_thread::sleep_until(launched + settle);
                start.settled = memoryOf(pid);
            }
        }
    }
    close(fds[0]);
    end(pid);
    if (!problem.empty()) throw std::runtime_error(path + problem);
    return start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
    double frameMs;
    double rowsMs;
    double cpuMilliseconds;
    double residentMiB;
    Memory atRows;
    Memory settled;
    double libraries;
    std::set<std::string> heavy;
};

Summary summarize(const std::vector<Start>& starts) {
    auto medianOf = [&starts](auto field) {
        std::vector<double> values;
        for (const Start& s : starts) values.push_back(field(s));
        return median(values);
    };
    Summary summary{};
    summary.frameMs = medianOf([](const Start& s) { return s.frameMs; });
    summary.rowsMs = medianOf([](const Start& s) { return s.rowsMs; });
    summary.cpuMilliseconds = medianOf([](const Start& s) { return s.cpuMilliseconds; });
    summary.residentMiB = medianOf([](const Start& s) { return s.residentMiB; });
    summary.atRows.anonMiB = medianOf([](const Start& s) { return s.atRows.anonMiB; });
    summary.atRows.fileMiB = medianOf([](const Start& s) { return s.atRows.fileMiB; });
    summary.settled.anonMiB = medianOf([](const Start& s) { return s.settled.anonMiB; });
    summary.settled.fileMiB = medianOf([](const Start& s) { return s.settled.fileMiB; });
    summary.libraries = medianOf([](const Start& s) { return static_cast<double>(s.libraries); });
    for (const Start& s : starts) summary.heavy.insert(s.heavy.begin(), s.heavy.end());
    return summary;
}

struct Subject {
    std::string name;
    fs::path program;
    std::vector<std::string> environment;
    std::chrono::milliseconds settle{0};
    std::vector<Start> starts;
};

constexpr const char* kUsage =
    "usage: startup_probe [--runs N] [--data-dir PREPARED_LIBRARY] [--settle SECONDS]\n"
    "                     [--program PATH] [--floor PATH]\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
    if (bramet::tools::askedForHelp(argc, argv)) return bramet::tools::printUsage(kUsage);
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    fs::path program = here.parent_path() / "runner" / "bramet";
    fs::path floor = here / "minimal_gtk_window";
    std::optional<fs::path> prepared;
    int runs = 11;
    double settleSeconds = 6;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--runs") {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--program") {
            program = argv[++i];
        } else if (arg == "--floor") {
            floor = argv[++i];
        } else if (arg == "--data-dir") {
            prepared = fs::absolute(argv[++i]);
        } else if (arg == "--settle") {
            settleSeconds = std::max(0.0, std::atof(argv[++i]));
        } else {
            return usage();
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup_probe needs an X display (run it under xvfb-run)\n");
        return 1;
    }
    if (prepared && !fs::exists(*prepared / "bramet.sqlite")) {
        std::fprintf(stderr, "startup_probe: %s holds no library (bramet.sqlite); make one with make_library\n",
                     prepared->c_str());
        return 1;
    }

    const PrivateSessionBus bus;
    if (bus.started()) std::printf("no session bus was set: the starts share one of the probe's own\n");

    char pattern[] = "/tmp/bramet-startup-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path home = pattern;
    const auto settle = std::chrono::milliseconds(static_cast<long>(settleSeconds * 1000));
    int status = 0;
    try {
        std::vector<Subject> subjects;
        subjects.push_back({"minimal GTK 3 window", floor, environmentFor(home, home / "floor"), {}, {}});
        subjects.push_back({"bramet, empty library", program, environmentFor(home, home / "empty"), settle, {}});
        if (prepared) {
            // A copy: the app may upgrade or tidy the library it opens.
            fs::copy(*prepared, home / "library", fs::copy_options::recursive);
            subjects.push_back({"bramet, " + prepared->filename().string(), program,
                                environmentFor(home, home / "library"), settle, {}});
        }
        // Bramet starts GTK without its GL probe; the floor keeps GTK's
        // default. The same window started as Bramet starts GTK shows what
        // that switch alone is worth, beside the goals.
        const std::size_t goalSubjects = subjects.size();
        std::vector<std::string> withoutGl = environmentFor(home, home / "floor");
        std::erase_if(withoutGl, [](const std::string& e) { return e.starts_with("GDK_GL="); });
        withoutGl.push_back("GDK_GL=disable");
        subjects.push_back({"minimal window, GL off", floor, withoutGl, {}, {}});
        // One start of each first, not counted: the empty database is
        // created, and all find the font and icon caches warm.
        for (Subject& s : subjects) startOnce(s.program, s.environment, std::chrono::milliseconds(0));
        for (int i = 0; i < runs; ++i) {
            for (Subject& s : subjects) s.starts.push_back(startOnce(s.program, s.environment, s.settle));
        }
        std::vector<Summary> summaries;
        for (const Subject& s : subjects) summaries.push_back(summarize(s.starts));
        const Summary& base = summaries.front();

        std::printf("%d starts each, medians; memory in MiB at the first rows and %.0f s after launch\n", runs,
                    settleSeconds);
        std::printf("%-26s %11s %11s %10s %9s %8s %8s %9s %9s %5s\n", "", "first frame", "first rows", "cpu",
                    "resident", "anon", "file", "anon@end", "file@end", "libs");
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            const Summary& s = summaries[i];
            std::printf("%-26s %8.1f ms %8.1f ms %7.1f ms %9.1f %8.1f %8.1f %9.1f %9.1f %5.0f\n",
                        subjects[i].name.c_str(), s.frameMs, s.rowsMs, s.cpuMilliseconds, s.residentMiB,
                        s.atRows.anonMiB, s.atRows.fileMiB, s.settled.anonMiB, s.settled.fileMiB, s.libraries);
        }
        const Summary& withoutGlBase = summaries.back();
        bool met = true;
        for (std::size_t i = 1; i < goalSubjects; ++i) {
            const Summary& s = summaries[i];
            const double frameRatio = s.frameMs / base.frameMs;
            const double rowsRatio = s.rowsMs / base.frameMs;
            const double extra = s.residentMiB - base.residentMiB;
            std::printf("%s:\n", subjects[i].name.c_str());
            std::printf("  first frame: %.2fx the floor; first rows: %.2fx (goal <= %.1fx) %s\n", frameRatio,
                        rowsRatio, kTimeGoal, verdict(rowsRatio <= kTimeGoal));
            std::printf("  resident:    %+.1f MiB over the floor (goal <= +%.0f MiB) %s\n", extra, kMemoryGoalMiB,
                        verdict(extra <= kMemoryGoalMiB));
            std::printf("  beside the window with GL off: first rows %.2fx, resident %+.1f MiB\n",
                        s.rowsMs / withoutGlBase.frameMs, s.residentMiB - withoutGlBase.residentMiB);
            met = met && rowsRatio <= kTimeGoal && extra <= kMemoryGoalMiB;
            if (i == 2 && settle.count() > 0) {
                const double anon = s.settled.anonMiB - summaries[1].settled.anonMiB;
                std::printf("  anonymous:   %+.1f MiB over the empty library (goal <= +%.0f MiB) %s\n", anon,
                            kLibraryAnonGoalMiB, verdict(anon <= kLibraryAnonGoalMiB));
                met = met && anon <= kLibraryAnonGoalMiB;
            }
            if (!s.heavy.empty()) {
                std::printf("  loaded before they were needed:");
                for (const std::string& name : s.heavy) std::printf(" %s", name.c_str());
                std::printf("\n");
            }
        }
        if (!met) status = 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_probe: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return status;
}
