#pragma once

#include <cstdint>
#include <filesystem>

namespace bramet::test {

// Kilobytes of `file` resident in this process through its memory maps
// (the Rss of every mapping of it in /proc/self/smaps).
std::int64_t residentKilobytesOf(const std::filesystem::path& file);

}  // namespace bramet::test
