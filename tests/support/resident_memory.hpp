#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace bramet::test {

// Kilobytes of `file` resident in this process through its memory maps
// (the Rss of every mapping of it in /proc/self/smaps).
std::int64_t residentKilobytesOf(const std::filesystem::path& file);

// `body` run in a child process of this one; the child's peak resident
// kilobytes over its whole life and what `body` gave. The child's address
// space is capped at `addressCapBytes` (not under AddressSanitizer, whose
// shadow needs far more), so a run that would take gigabytes fails there
// instead of pressing on the machine.
struct ChildRun {
    std::optional<int> result;  // none when the child died (killed, out of memory)
    std::int64_t peakKilobytes = 0;
};
ChildRun runInChild(const std::function<int()>& body, std::uint64_t addressCapBytes);

// Whether a child's peak tells the memory of the code it ran. Under
// AddressSanitizer it tells the sanitizer's: its shadow, the redzones round
// every block and the quarantine that keeps freed blocks resident (256 MB by
// default) double a run's peak or more, so a bound on it holds only in a
// plain build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kChildPeakMeasuresTheCode = false;
#else
inline constexpr bool kChildPeakMeasuresTheCode = true;
#endif

}  // namespace bramet::test
