// include_order <tree root> <order file>: prints each include that runs
// against the order as file:line and fails when there is one.

#include <fstream>
#include <iostream>
#include <sstream>

#include "../tool_usage.hpp"
#include "include_order.hpp"

namespace {
constexpr const char* kUsage = "usage: include_order <tree root> <order file>\n";
}

// Exits with 0 when no include breaks the order, 1 when some do, and 2 when the arguments or the
// order file cannot be used, so a calling script can tell a violation from a failed check.
int main(int argc, char** argv) {
    if (bramet::tools::askedForHelp(argc, argv)) return bramet::tools::printUsage(kUsage);
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::cerr << argv[2] << ": cannot read\n";
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        auto order = bramet::include_order::parseFeatureOrder(text.str());
        auto violations = bramet::include_order::checkTree(argv[1], order);
        for (const auto& v : violations) {
            // Findings go to standard output, while usage and read errors go to standard error.
            std::cout << v.file << ":" << v.line << ": #include \"" << v.include << "\": " << v.message << "\n";
        }
        if (!violations.empty()) {
            std::cout << violations.size() << " include(s) run against " << argv[2] << "\n";
            return 1;
        }
        return 0;
    } catch (const bramet::include_order::OrderFileError& e) {
        // The exception's text already carries the order file's line number, so only the file name
        // is put before it.
        std::cerr << argv[2] << ": " << e.what() << "\n";
        return 2;
    }
}
