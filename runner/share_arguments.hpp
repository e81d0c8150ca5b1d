#pragma once

// What the command line hands to the app: texts given with
// `bramet --share "<text>"` (or --share=<text>), a link or chord text to
// import as if it had been dropped on the window, and files named on it
// (`bramet FILE...`), opened as if they had been dropped. The first start
// keeps them until the app asks; a later start on the same library forwards
// them to the running one. Main thread only.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/plugin_registry.hpp"

namespace bramet::runner {

// The app's channel for shared texts and files: the runner answers
// "takePending" with what is not yet delivered, in the order it came (a
// text as a string, the files of one command line as {"files": [paths]}),
// and calls the app's handler with "share" ({"text": …}) for each text and
// "open" ({"files": […]}) for the files of each command line that comes
// later.
inline constexpr const char* kShareChannel = "app.bramet/share";

std::vector<std::string> sharesInArguments(const std::vector<std::string>& arguments);

// The files named on the command line: every argument that is no option and
// no text of --share, and everything after "--".
std::vector<std::string> filesInArguments(const std::vector<std::string>& arguments);

// The arguments with each file made absolute against `folder` (the folder
// the command was given in), so a running instance elsewhere finds them.
std::vector<std::string> withAbsoluteFiles(const std::vector<std::string>& arguments,
                                           const std::filesystem::path& folder);

// Texts and files that wait until the app has a handler for them.
class PendingShares {
public:
    void add(std::string text) { _entries.emplace_back(std::move(text)); }
    void addFiles(std::vector<std::string> paths);
    std::vector<nlohmann::json> take();
    // The texts still waiting, without the files.
    std::vector<std::string> texts() const;
    std::size_t size() const { return _entries.size(); }

    // Answers the app's "takePending" on kShareChannel.
    void serve(engine::PluginRegistry& registry);
    // Hands the text to the app; kept here when the app has no handler yet.
    void deliver(engine::PluginRegistry* registry, std::string text);
    // The same for the files of one command line.
    void deliverFiles(engine::PluginRegistry* registry, std::vector<std::string> paths);

private:
    void send(engine::PluginRegistry* registry, engine::MethodCall call, nlohmann::json entry);

    std::vector<nlohmann::json> _entries;
};

}  // namespace bramet::runner
