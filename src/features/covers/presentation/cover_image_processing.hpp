#pragma once

// A picture the user picked, turned into the stored cover: the centred
// square, 1000 x 1000 pixels, JPEG quality 85. The work runs on a worker
// thread; the task finishes on the main loop. A picture that does not
// decode, or is larger than the caps, is refused with a clear error and the
// old cover stays: the new file is written beside it and renamed over it.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/utils/task.hpp"

namespace bramet {

class CoverImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CoverImageLimits {
    std::uintmax_t maxBytes = 40u * 1024 * 1024;
    std::int64_t maxPixels = 100'000'000;  // a 10,000 x 10,000 picture
};

class CoverImageUtils {
public:
    static constexpr int kSide = 1000;
    static constexpr int kJpegQuality = 85;

    static Task<void> processAndSaveCover(std::filesystem::path source, std::filesystem::path target,
                                          CoverImageLimits limits = {});
    // The same work on the calling thread (the worker's part).
    static void processNow(const std::filesystem::path& source, const std::filesystem::path& target,
                           const CoverImageLimits& limits);
};

}  // namespace bramet
