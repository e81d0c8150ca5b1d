#include "gtk_gl_switch.hpp"

#include "core/platform/web_process_environment.hpp"

#include <cstdlib>

namespace bramet::runner {

namespace {

bool setHere = false;

}  // namespace

bool startsGtkWithoutGl(const EnvironmentRead& read) {
    if (read(kGdkGlVariable)) return false;
    return read(kWebViewGpuSwitch) != std::optional<std::string>("1");
}

void startGtkWithoutGl() {
    auto read = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
    if (!startsGtkWithoutGl(read)) return;
    setHere = setenv(kGdkGlVariable, kGdkGlOff, 0) == 0;
}

void forgetGtkGlSwitch() {
    if (!setHere) return;
    // unsetenv only moves entries of the environment, never frees the
    // array, so a thread reading a variable meanwhile reads valid memory.
    unsetenv(kGdkGlVariable);
    setHere = false;
}

}  // namespace bramet::runner
