#pragma once

// Where the runner finds the app library and whether it can start it. The
// library lies in the folder "lib" beside the program, in the build tree as
// once installed, so a moved or copied program finds its own library and
// never one of another build.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace bramet::runner {

// Names a stand-in app library instead of the program's own (tests).
inline constexpr const char* kAppLibraryVariable = "BRAMET_APP_LIBRARY";
inline constexpr const char* kAppLibraryFileName = "libbramet_app.so";

// The variable's value when set and not empty, else lib/libbramet_app.so in
// the folder of `program`.
std::filesystem::path appLibraryPath(const std::filesystem::path& program, const char* overridePath);

// The path of the running program (from /proc/self/exe); none when unknown.
std::optional<std::filesystem::path> runningProgram();

// None when the library opens and exports the app's entry routine; else the
// reason, as the loader gives it.
std::optional<std::string> appLibraryProblem(const std::filesystem::path& library);

// Loads the library on a thread of its own: mapping it and binding its
// relocations (some 100,000, most against gtkmm) then runs while GTK sets up
// on the main thread instead of after it. problem() waits for the load and
// gives what appLibraryProblem gives; a library that loads stays loaded, so
// the engine's own open later finds it in place. The loader serialises
// opens: one started while another is running waits for it.
class AppLibraryPreload {
public:
    explicit AppLibraryPreload(std::filesystem::path library);
    ~AppLibraryPreload();
    AppLibraryPreload(const AppLibraryPreload&) = delete;
    AppLibraryPreload& operator=(const AppLibraryPreload&) = delete;

    const std::filesystem::path& library() const { return _library; }
    // Waits for the load (once); then answers at once.
    const std::optional<std::string>& problem();

private:
    std::filesystem::path _library;
    std::optional<std::string> _problem;
    std::thread _thread;
};

// "en", "es" or "it": the first of `languages` (a list such as "it_IT",
// "es", "C") that the program speaks; "en" otherwise.
std::string_view programLanguage(const char* const* languages);

// The line printed when the program cannot start, in the language of the
// first of `languages` (a list such as "it_IT", "es", "C") that the program
// speaks; English otherwise.
std::string startFailureMessage(const std::filesystem::path& library, std::string_view reason,
                                const char* const* languages);

}  // namespace bramet::runner
