#include "support/resident_memory.hpp"

#include <fstream>
#include <sstream>
#include <string>

namespace bramet::test {

std::int64_t residentKilobytesOf(const std::filesystem::path& file) {
    std::ifstream smaps("/proc/self/smaps");
    const std::string name = std::filesystem::canonical(file).string();
    std::string line;
    bool inFile = false;
    std::int64_t total = 0;
    while (std::getline(smaps, line)) {
        // A mapping's header starts with its address range, its fields with a name.
        const std::string first = line.substr(0, line.find(' '));
        const bool header = first.find('-') != std::string::npos &&
                            first.find_first_not_of("0123456789abcdef-") == std::string::npos;
        if (header) {
            inFile = line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0;
        } else if (inFile && line.rfind("Rss:", 0) == 0) {
            std::int64_t kb = 0;
            std::istringstream(line.substr(4)) >> kb;
            total += kb;
        }
    }
    return total;
}

}  // namespace bramet::test
