#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bramet::engine {

// What the runner hands the engine: where the app library is and the arguments
// its entry routine receives (the command line without the program name).
// Main thread only.
class EngineProject {
public:
    explicit EngineProject(std::string appLibraryPath) : _appLibraryPath(std::move(appLibraryPath)) {}

    void setEntrypointArguments(std::vector<std::string> arguments) { _arguments = std::move(arguments); }
    const std::vector<std::string>& arguments() const { return _arguments; }
    const std::string& appLibraryPath() const { return _appLibraryPath; }

private:
    std::vector<std::string> _arguments;
    std::string _appLibraryPath;
};

}  // namespace bramet::engine
