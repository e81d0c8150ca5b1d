#pragma once

// What the command line asks before anything opens: to run the app, or only
// to print the usage or the version, or a mistake to point out.

#include <string>
#include <vector>

namespace bramet::runner {

struct CommandLineRequest {
    enum class Kind { run, usage, version, mistake };
    Kind kind = Kind::run;
    // For a mistake: what is wrong, as one line.
    std::string mistake;
};

// `arguments` without the program name. After "--" nothing is an option.
CommandLineRequest readCommandLine(const std::vector<std::string>& arguments);

std::string usageText();
std::string versionText();

// The exit status of a command line the program does not understand.
inline constexpr int kCommandLineMistakeStatus = 2;

}  // namespace bramet::runner
