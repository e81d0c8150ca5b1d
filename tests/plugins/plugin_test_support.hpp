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

// The private home of the test run (XDG folders), made before any test.
const std::filesystem::path& pluginTestHome();

}  // namespace bramet::test
