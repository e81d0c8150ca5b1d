#pragma once

#include <optional>
#include <string_view>

namespace bramet::runner {

// For scripts and tests that start the program and must know when its window
// shows the app: when BRAMET_READY_FD names an open file descriptor above the
// standard streams, the line "first-frame\n" is written to it once the first
// frame with the app is on screen, then the line "first-rows\n" once the app
// shows the library's first rows (or its empty or error state), and the
// descriptor is closed. The lines come in this order whatever order the two
// moments are reported in. Anything else in the variable is ignored.
inline constexpr const char* kReadyFdVariable = "BRAMET_READY_FD";
inline constexpr std::string_view kFirstFrameLine = "first-frame\n";
inline constexpr std::string_view kFirstRowsLine = "first-rows\n";

// The descriptor named by the variable's text, if it is a plain number above 2.
std::optional<int> parseReadyFd(std::string_view text);

// Takes the descriptor out of the environment and keeps it from child
// processes. Call at the top of main, before any thread starts.
void captureReadyFd();
// Uses `fd` as the descriptor (tests).
void useReadyFd(int fd);

// Writes "first-frame" (once).
void notifyFirstFrame();
// Writes "first-rows" (once, after "first-frame") and closes the descriptor.
void notifyFirstRows();

}  // namespace bramet::runner
