#pragma once

// What the browser engine's own processes need in their environment: software
// GL and no NVIDIA hardware video decoders, unless the user opted into the GPU
// with BRAMET_WEBVIEW_GPU=1. Only those processes read it, and they take the
// environment of the app when the engine starts them; so it is set just
// before the first web view of the run is made, never at start, and a start
// that shows no web view loads no software GL driver.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bramet {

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

// The variables to set: none when the GPU is chosen with exactly "1"; a
// variable the user already set (even empty) is left alone.
std::vector<EnvironmentAssignment> webProcessEnvironment(const EnvironmentLookup& lookup);

// Applies webProcessEnvironment to this process (a second call finds the
// variables set and changes nothing). Call on the main thread right before
// making a web context.
void prepareWebProcessEnvironment();

}  // namespace bramet
