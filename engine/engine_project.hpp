#pragma once

#include <string>
#include <vector>

namespace bramet::engine {

// What the runner hands the engine: the app's arguments and where its library is.
class EngineProject {
public:
    EngineProject(std::vector<std::string> arguments, std::string appLibraryPath)
        : _arguments(std::move(arguments)), _appLibraryPath(std::move(appLibraryPath)) {}
    const std::vector<std::string>& arguments() const { return _arguments; }
    const std::string& appLibraryPath() const { return _appLibraryPath; }

private:
    std::vector<std::string> _arguments;
    std::string _appLibraryPath;
};

}  // namespace bramet::engine
