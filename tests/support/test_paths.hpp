#pragma once

#include <filesystem>

namespace bramet::test {

// The project's source folder (fixtures, assets), set by ctest.
std::filesystem::path sourceDir();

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
