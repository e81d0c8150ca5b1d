#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace bramet::test {

// The bramet program started as a child process with a pipe for its
// first-frame notice. Ended (SIGTERM) when the object dies.
class BrametProcess {
public:
    // `program` none is the build's own; `errorsTo` receives its standard
    // error when given, `outputTo` its standard output.
    BrametProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                  std::optional<std::string> program = std::nullopt, std::optional<std::string> errorsTo = std::nullopt,
                  std::optional<std::string> outputTo = std::nullopt);
    ~BrametProcess();
    BrametProcess(const BrametProcess&) = delete;
    BrametProcess& operator=(const BrametProcess&) = delete;

    pid_t pid() const { return _pid; }
    // True once the program said its first frame is drawn; false when it
    // ended or said nothing within the limit.
    bool waitForFirstFrame(int limitMs);
    // After the first frame: true once the program said the library's first
    // rows (or its empty state) are drawn.
    bool waitForFirstRows(int limitMs);
    // The exit status once the program ended, none when still running after the limit.
    std::optional<int> waitForExit(int limitMs);
    bool running();

    static std::string programPath();

private:
    pid_t _pid = -1;
    int _readyFd = -1;
    int _pidFd = -1;
    // Notice text read but not yet taken as a line.
    std::string _notices;
    // The next notice line, none when the program ended or said nothing within the limit.
    std::optional<std::string> nextNotice(int limitMs);
    std::optional<int> _status;
};

}  // namespace bramet::test
