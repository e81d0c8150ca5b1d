#pragma once

// One running app per library. Two processes writing one library lose data
// (the second start's maintenance finalises the first's pending deletions,
// and each window's lists go stale), so the application id carries the
// library folder: a second start on the same folder finds the first on the
// session bus, hands it its arguments, asks it to come forward and exits.
// Starts on different folders stay independent. A bus name dies with its
// process, so a crashed app never blocks the next start.
//
// The bus only sees starts of one login session: a start under another
// session (a second desktop, ssh) finds no name and would open the library a
// second time. The lock file beside the library closes that gap: whoever
// holds it owns the library; the kernel lets it go when the process ends,
// crash or not.

#include <filesystem>
#include <optional>
#include <string>

namespace bramet::runner {

// The application id for the app-data folder `library`: the program's id
// followed by ".Library" and a hash of the folder's normalized absolute
// path, so "/a/b", "/a/b/" and "/a/./b" are one library.
std::string applicationIdForLibrary(const std::filesystem::path& library);

// The app-data folder this process would open (from the environment, as the
// app resolves it); none when no home is known.
std::optional<std::filesystem::path> libraryFolderOfThisProcess();

// The id this process registers under: the library's, or the program's own
// id when no library folder is known.
std::string applicationIdOfThisProcess();

inline constexpr const char* kLibraryLockFileName = "bramet.lock";
// The exit status of a start that found the library open in another session.
inline constexpr int kLibraryInUseStatus = 1;

// An exclusive flock on the lock file in the library folder, held on an open
// descriptor until the object dies (or the process ends).
class LibraryLock {
public:
    enum class State {
        held,             // this process owns the library
        heldByAnother,    // another process (of any session) has it open
        notPossible,      // no lock file could be made (a read-only folder): the start goes on
    };

    // Creates the folder and the file when missing. Never blocks.
    static LibraryLock take(const std::filesystem::path& library);

    LibraryLock(LibraryLock&& other) noexcept;
    LibraryLock& operator=(LibraryLock&& other) noexcept;
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;
    ~LibraryLock();

    State state() const { return _state; }
    // What the system said when the lock could not be made.
    const std::string& problem() const { return _problem; }

private:
    LibraryLock(State state, int fd, std::string problem) : _state(state), _fd(fd), _problem(std::move(problem)) {}
    State _state;
    int _fd;
    std::string _problem;
};

// The line printed when the library is open in another process, in the
// language of the first of `languages` the program speaks; English otherwise.
std::string libraryInUseMessage(const std::filesystem::path& library, const char* const* languages);

}  // namespace bramet::runner
