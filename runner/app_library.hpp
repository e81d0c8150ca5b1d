#pragma once

// Where the runner finds the app library and whether it can start it. The
// library lies in the folder "lib" beside the program, in the build tree as
// once installed, so a moved or copied program finds its own library and
// never one of another build.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// The line printed when the program cannot start, in the language of the
// first of `languages` (a list such as "it_IT", "es", "C") that the program
// speaks; English otherwise.
std::string startFailureMessage(const std::filesystem::path& library, std::string_view reason,
                                const char* const* languages);

}  // namespace bramet::runner
