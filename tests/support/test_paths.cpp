/*
 * Finds the source folder, reads whole files and manages the lifetime of a temporary folder for
 * tests.
 */
#include "support/test_paths.hpp"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace bramet::test {

std::filesystem::path sourceDir() {
    // An empty variable counts as unset.
    if (const char* dir = std::getenv("BRAMET_SOURCE_DIR"); dir && *dir) return dir;
    return std::filesystem::current_path();
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("bramet-test-" + std::to_string(rd()));
        // False means the name is already taken, so a folder that existed before is never adopted;
        // other errors throw.
        if (std::filesystem::create_directory(candidate)) {
            _path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

}  // namespace bramet::test
