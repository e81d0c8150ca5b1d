#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bramet::runner {

inline constexpr const char* kWebViewGpuSwitch = "BRAMET_WEBVIEW_GPU";
inline constexpr const char* kSoftwareGlVariable = "LIBGL_ALWAYS_SOFTWARE";
inline constexpr const char* kGstRankVariable = "GST_PLUGIN_FEATURE_RANK";
inline constexpr const char* kGstRankValue =
    "nvav1dec:NONE,nvvp9dec:NONE,nvvp8dec:NONE,nvh264dec:NONE,nvh265dec:NONE";

struct EnvironmentAssignment {
    std::string name;
    std::string value;
    bool operator==(const EnvironmentAssignment&) const = default;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// What the web view's browser engine needs set: software GL and no NVIDIA
// hardware decoders, unless the user opted into the GPU with exactly "1".
// A variable the user already set (even empty) is left alone.
std::vector<EnvironmentAssignment> webViewEnvironment(const EnvironmentLookup& lookup);

// Applies webViewEnvironment to this process. Must run before any thread
// starts: setenv is not safe alongside threads that read the environment.
void prepareWebViewEnvironment();

}  // namespace bramet::runner
