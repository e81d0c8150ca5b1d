/*
 * Ties a running app to its library folder in two ways: an application id derived from the
 * folder's path, and an exclusive lock on a file inside it. The id has to come out the same for
 * each spelling of a path, so the path is normalized before it is hashed. The lock lasts as long
 * as its descriptor stays open, so LibraryLock is a move-only owner of that descriptor.
 */
#include "library_instance.hpp"

#include "app_library.hpp"
#include "core/utils/app_data_directory.hpp"
#include "my_application.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/format.h>
#include <utility>

namespace bramet::runner {

namespace {

// FNV-1a: stable across builds and machines, unlike std::hash.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    // Unsigned, so that bytes above 127, as in accented names, are not sign-extended into the
    // upper bits of the hash.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string applicationIdForLibrary(const std::filesystem::path& library) {
    std::error_code error;
    // Symbolic links are resolved in the part of the path that exists, so a link and its target
    // give one id; the folder may still be missing.
    std::filesystem::path normal = std::filesystem::weakly_canonical(std::filesystem::absolute(library), error);
    if (error) normal = std::filesystem::absolute(library).lexically_normal();
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // The word before the hash also keeps this part of the id from starting with a digit, which
    // GApplication does not accept.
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

LibraryLock LibraryLock::take(const std::filesystem::path& library) {
    std::error_code ignored;
    std::filesystem::create_directories(library, ignored);
    const std::filesystem::path file = library / kLibraryLockFileName;
    // O_CLOEXEC matters for the lock: a program started from the app would otherwise inherit the
    // descriptor and keep the library locked after the app has ended.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return LibraryLock(State::notPossible, -1, fmt::format("{}: {}", file.string(), std::strerror(errno)));
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return LibraryLock(State::held, fd, {});
    // Saved first, as close may change errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return LibraryLock(State::heldByAnother, -1, {});
    return LibraryLock(State::notPossible, -1, fmt::format("{}: {}", file.string(), std::strerror(error)));
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
LibraryLock::LibraryLock(LibraryLock&& other) noexcept
    : _state(other._state), _fd(std::exchange(other._fd, -1)), _problem(std::move(other._problem)) {}

LibraryLock& LibraryLock::operator=(LibraryLock&& other) noexcept {
    if (this != &other) {
        // Gives up the lock held so far; without the self-check above, assigning an object to
        // itself would lose its lock.
        if (_fd >= 0) ::close(_fd);
        _state = other._state;
        _fd = std::exchange(other._fd, -1);
        _problem = std::move(other._problem);
    }
    return *this;
}

LibraryLock::~LibraryLock() {
    if (_fd >= 0) ::close(_fd);
}

std::string libraryInUseMessage(const std::filesystem::path& library, const char* const* languages) {
    const std::string_view language = programLanguage(languages);
    const std::string where = library.string();
    if (language == "es") {
        return "Bramet ya está abierto con la biblioteca " + where +
               " en otra sesión: ciérralo allí antes de abrirlo aquí.";
    }
    if (language == "it") {
        return "Bramet è già aperto sulla libreria " + where +
               " in un'altra sessione: chiudilo lì prima di aprirlo qui.";
    }
    return "Bramet is already open on the library " + where + " in another session: close it there before opening it here.";
}

}  // namespace bramet::runner
