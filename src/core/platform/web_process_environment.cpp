/*
 * Works out which variables are missing, then sets them; the choice goes through a lookup
 * function, so it can run without touching the real environment.
 */
#include "core/platform/web_process_environment.hpp"

#include <cstdlib>

namespace bramet {

std::vector<EnvironmentAssignment> webProcessEnvironment(const EnvironmentLookup& lookup) {
    if (lookup(kWebViewGpuSwitch) == std::optional<std::string>("1")) return {};
    std::vector<EnvironmentAssignment> result;
    if (!lookup(kSoftwareGlVariable)) result.push_back({kSoftwareGlVariable, "1"});
    if (!lookup(kGstRankVariable)) result.push_back({kGstRankVariable, kGstRankValue});
    return result;
}

void prepareWebProcessEnvironment() {
    auto lookup = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
    for (const EnvironmentAssignment& a : webProcessEnvironment(lookup)) {
        // The last argument, 0, makes setenv keep a value that is already there.
        setenv(a.name.c_str(), a.value.c_str(), 0);
    }
}

}  // namespace bramet
