#pragma once

#include <optional>
#include <string_view>

namespace bramet::runner {

// For scripts and tests that start the program and must know when its window
// shows the app: when BRAMET_READY_FD names an open file descriptor above the
// standard streams, the line "first-frame\n" is written to it once and it is
// closed. Anything else in the variable is ignored.
inline constexpr const char* kReadyFdVariable = "BRAMET_READY_FD";

// The descriptor named by the variable's text, if it is a plain number above 2.
std::optional<int> parseReadyFd(std::string_view text);

// Takes the descriptor out of the environment and keeps it from child
// processes. Call at the top of main, before any thread starts.
void captureReadyFd();

// Writes the notice (once) and closes the descriptor.
void notifyFirstFrame();

}  // namespace bramet::runner
