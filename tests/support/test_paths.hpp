#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace bramet::test {

// The project's source folder (fixtures, assets), set by ctest.
std::filesystem::path sourceDir();

// The whole content of a file, byte for byte; none when it cannot be opened.
std::optional<std::string> readFile(const std::filesystem::path& path);

// A fresh empty folder under the system temp folder, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace bramet::test
