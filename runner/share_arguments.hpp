#pragma once

// Texts given to the app with `bramet --share "<text>"` (or --share=<text>):
// a link or chord text to import, as if it had been dropped on the window.
// The first start keeps them until the app asks; a later start on the same
// library forwards them to the running one. Nothing else of the command
// line is read: a file path on it imports nothing. Main thread only.

#include <string>
#include <vector>

#include "engine/plugin_registry.hpp"

namespace bramet::runner {

// The app's channel for shared texts: the runner answers "takePending" with
// the texts not yet delivered (a list of strings) and calls the app's
// handler with "share" ({"text": …}) for each text that comes later.
inline constexpr const char* kShareChannel = "app.bramet/share";

std::vector<std::string> sharesInArguments(const std::vector<std::string>& arguments);

// Texts that wait until the app has a handler for them.
class PendingShares {
public:
    void add(std::string text) { _texts.push_back(std::move(text)); }
    std::vector<std::string> take();
    const std::vector<std::string>& texts() const { return _texts; }

    // Answers the app's "takePending" on kShareChannel.
    void serve(engine::PluginRegistry& registry);
    // Hands the text to the app; kept here when the app has no handler yet.
    void deliver(engine::PluginRegistry* registry, std::string text);

private:
    std::vector<std::string> _texts;
};

}  // namespace bramet::runner
