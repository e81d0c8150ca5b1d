#pragma once

// Every tool answers --help (or -h) with its usage on the standard output and
// ends with status 0, before it reads any other argument (a tool that takes a
// file name would otherwise write a file named "--help").

#include <cstdio>
#include <cstring>

namespace bramet::tools {

inline bool askedForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

inline int printUsage(const char* usage) {
    std::fputs(usage, stdout);
    return 0;
}

}  // namespace bramet::tools
