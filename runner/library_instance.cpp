#include "library_instance.hpp"

#include "core/utils/app_data_directory.hpp"
#include "my_application.hpp"

#include <cstdint>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

namespace bramet::runner {

namespace {

// FNV-1a: stable across builds and machines, unlike std::hash.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string applicationIdForLibrary(const std::filesystem::path& library) {
    std::error_code error;
    std::filesystem::path normal = std::filesystem::weakly_canonical(std::filesystem::absolute(library), error);
    if (error) normal = std::filesystem::absolute(library).lexically_normal();
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fmt::format("{}.Library{:016x}", kApplicationId, fnv1a(text));
}

std::optional<std::filesystem::path> libraryFolderOfThisProcess() {
    return resolveAppDataDirectory([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

std::string applicationIdOfThisProcess() {
    auto library = libraryFolderOfThisProcess();
    return library ? applicationIdForLibrary(*library) : std::string(kApplicationId);
}

}  // namespace bramet::runner
