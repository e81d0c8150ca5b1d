/*
 * Runs the program as a child process and lets a test follow it through a pipe of notices and its
 * exit status. The constructor builds the environment and arguments, forks, and keeps the read end
 * of the pipe and a pidfd. nextNotice cuts the pipe's bytes into lines. waitForExit and running
 * can both reap the child, so they share _status and neither waits for a child already collected.
 * The destructor ends a child that is still running.
 */
#include "bramet_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bramet::test {

std::string BrametProcess::programPath() {
    const char* dir = std::getenv("BRAMET_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/runner/bramet";
}

BrametProcess::BrametProcess(const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment, std::optional<std::string> program_,
                             std::optional<std::string> errorsTo, std::optional<std::string> outputTo) {
    int pipeFds[2];
    // Close-on-exec keeps both ends out of programs started by this process. A write end left open
    // in another child would hide the end of this one.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        // The split is at the first equals sign, so "A=b=c" becomes the name A with the value
        // "b=c".
        auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : environment) env[k] = v;
    // The child gets the write end under a fixed number above the standard streams.
    constexpr int kChildFd = 9;
    // Set after the caller's entries are merged, so neither they nor the inherited environment can
    // change the number.
    env["BRAMET_READY_FD"] = std::to_string(kChildFd);

    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    // The pointers lead into envStrings, which must be complete by now, since growing it could
    // move the strings. This is also done before the fork, because in a process with threads the
    // child may not safely allocate memory.
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = program_.value_or(programPath());
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    _pid = fork();
    if (_pid < 0) throw std::runtime_error("fork failed");
    if (_pid == 0) {
        // dup2 clears close-on-exec on the copy, but does nothing when the
        // pipe already has the number.
        if (pipeFds[1] == kChildFd) {
            fcntl(kChildFd, F_SETFD, 0);
        } else if (dup2(pipeFds[1], kChildFd) < 0) {
            _exit(127);
        }
        if (errorsTo) {
            int errors = open(errorsTo->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (errors < 0 || dup2(errors, 2) < 0) _exit(127);
        }
        if (outputTo) {
            int output = open(outputTo->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (output < 0 || dup2(output, 1) < 0) _exit(127);
        }
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, and the test sees status 127.
        _exit(127);
    }
    // The parent must give up its write end, or reading would never report the end of the pipe
    // after the child is gone.
    close(pipeFds[1]);
    _readyFd = pipeFds[0];
    // A pidfd becomes readable when the process ends, which lets waitForExit use poll with a time
    // limit.
    _pidFd = static_cast<int>(syscall(SYS_pidfd_open, _pid, 0));
}

BrametProcess::~BrametProcess() {
    // running() collects a child that has already ended, so the signals below go only to one whose
    // pid is still its own.
    if (running()) {
        kill(_pid, SIGTERM);
        if (!waitForExit(5000)) {
            kill(_pid, SIGKILL);
            waitForExit(5000);
        }
    }
    if (_readyFd >= 0) close(_readyFd);
    if (_pidFd >= 0) close(_pidFd);
}

// One read may bring several notices. If "first-frame\nfirst-rows\n" arrives at once, this call
// returns the first line and the next call returns the second without polling. The limit applies
// to each poll, not to the whole wait.
std::optional<std::string> BrametProcess::nextNotice(int limitMs) {
    while (_notices.find('\n') == std::string::npos) {
        pollfd p{_readyFd, POLLIN, 0};
        int n = poll(&p, 1, limitMs);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        char buffer[64];
        ssize_t got = read(_readyFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;  // closed without the notice: the program ended
        _notices.append(buffer, static_cast<size_t>(got));
    }
    const auto end = _notices.find('\n') + 1;
    std::string line = _notices.substr(0, end);
    _notices.erase(0, end);
    return line;
}

// The next line is consumed whatever it says, so a different notice gives false and is lost to
// later calls. Notices must be awaited in the order they are sent.
bool BrametProcess::waitForFirstFrame(int limitMs) { return nextNotice(limitMs) == "first-frame\n"; }

bool BrametProcess::waitForFirstRows(int limitMs) { return nextNotice(limitMs) == "first-rows\n"; }

std::optional<int> BrametProcess::waitForExit(int limitMs) {
    if (_status) return _status;
    if (_pidFd >= 0) {
        pollfd p{_pidFd, POLLIN, 0};
        int n;
        do {
            n = poll(&p, 1, limitMs);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return std::nullopt;
    }
    int status = 0;
    if (waitpid(_pid, &status, 0) != _pid) return std::nullopt;
    // A death by signal is reported the way shells do it, as 128 plus the signal number: SIGTERM,
    // 15, gives 143.
    _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return _status;
}

bool BrametProcess::running() {
    if (_status) return false;
    int status = 0;
    pid_t r = waitpid(_pid, &status, WNOHANG);
    if (r == _pid) {
        _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    // Zero means the child exists and has not ended. A waitpid error, -1, counts as not running.
    return r == 0;
}

}  // namespace bramet::test
