#pragma once

#include "engine/plugin_registry.hpp"

#include <filesystem>
#include <optional>

namespace bramet::test {

// GTK on the test display; false when there is none (the test then skips).
bool initDisplay();

// Calls the channel and runs the main loop until the answer comes, or fails
// the test after a generous limit (a plugin that never answers is a bug).
engine::MethodResponse callAndWait(engine::PluginRegistry& registry, const std::string& channel,
                                   engine::MethodCall call);

// Runs the main loop until the condition holds or the limit passes.
bool runUntil(const std::function<bool()>& condition, int limitSeconds = 20);

// A WAV file of silence, 8 kHz 16-bit mono, `seconds` long.
void writeSilentWav(const std::filesystem::path& file, double seconds = 0.5);

// The private home of the test run (XDG folders), made before any test.
const std::filesystem::path& pluginTestHome();

}  // namespace bramet::test
