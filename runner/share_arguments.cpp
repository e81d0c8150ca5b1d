/*
 * Splits the command line into shared texts and files, and holds both as JSON entries until the
 * app takes them. PendingShares either queues an entry or sends it through the registry, and puts
 * it back in the queue when the app answers that it has no handler. The app empties the queue with
 * "takePending".
 */
#include "share_arguments.hpp"

#include <memory>
#include <string_view>
#include <utility>

namespace bramet::runner {

std::vector<std::string> sharesInArguments(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kFlag = "--share";
    std::vector<std::string> out;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == kFlag) {
            // The next argument is the text whatever it looks like, even one starting with a dash;
            // a trailing --share without a text adds nothing.
            if (i + 1 < arguments.size()) out.push_back(arguments[++i]);
        } else if (argument.size() > kFlag.size() && argument.starts_with(kFlag) && argument[kFlag.size()] == '=') {
            out.push_back(argument.substr(kFlag.size() + 1));
        }
    }
    return out;
}

std::vector<std::string> filesInArguments(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kFlag = "--share";
    std::vector<std::string> out;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded) {
            if (!argument.empty()) out.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == kFlag) {
            // Skips the text of --share, which would otherwise be taken for a file.
            ++i;
        } else if (!argument.empty() && argument[0] != '-') {
            out.push_back(argument);
        }
    }
    return out;
}

std::vector<std::string> withAbsoluteFiles(const std::vector<std::string>& arguments,
                                           const std::filesystem::path& folder) {
    static constexpr std::string_view kFlag = "--share";
    std::vector<std::string> out;
    out.reserve(arguments.size());
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Worked out before "--" ends the options, so the first "--" itself is not a file, while a
        // later one is.
        const bool file = !argument.empty() && (optionsEnded || argument[0] != '-');
        if (!optionsEnded && argument == "--") optionsEnded = true;
        // The text of --share is copied as it is; "song.txt" after the flag must not become a
        // path.
        if (!optionsEnded && argument == kFlag && i + 1 < arguments.size()) {
            out.push_back(argument);
            out.push_back(arguments[++i]);
            continue;
        }
        if (file && std::filesystem::path(argument).is_relative()) {
            // With folder /home/a, "../b.pro" becomes "/home/b.pro".
            out.push_back((folder / argument).lexically_normal().string());
        } else {
            out.push_back(argument);
        }
    }
    return out;
}

void PendingShares::addFiles(std::vector<std::string> paths) {
    if (paths.empty()) return;
    _entries.push_back(nlohmann::json{{"files", std::move(paths)}});
}

// The exchange leaves the queue empty, so an entry is handed out once.
std::vector<nlohmann::json> PendingShares::take() { return std::exchange(_entries, {}); }

std::vector<std::string> PendingShares::texts() const {
    std::vector<std::string> out;
    for (const auto& entry : _entries) {
        if (entry.is_string()) out.push_back(entry.get<std::string>());
    }
    return out;
}

void PendingShares::serve(engine::PluginRegistry& registry) {
    // The handler captures this, so the object must outlive its registration.
    registry.registrarForPlugin("ShareCommandLine")
        ->setMethodHandler(kShareChannel, [this](const engine::MethodCall& call, engine::MethodReply reply) {
            if (call.method != "takePending") {
                reply(engine::MethodResponse::notImplemented());
                return;
            }
            reply(engine::MethodResponse::success(nlohmann::json(take())));
        });
}

void PendingShares::deliver(engine::PluginRegistry* registry, std::string text) {
    engine::MethodCall call{"share", {{"text", text}}};
    send(registry, std::move(call), nlohmann::json(std::move(text)));
}

void PendingShares::deliverFiles(engine::PluginRegistry* registry, std::vector<std::string> paths) {
    if (paths.empty()) return;
    // The paths are copied into the call first and moved into the entry afterwards; the entry is
    // the spare in case the call finds no handler.
    engine::MethodCall call{"open", {{"files", paths}}};
    send(registry, std::move(call), nlohmann::json{{"files", std::move(paths)}});
}

void PendingShares::send(engine::PluginRegistry* registry, engine::MethodCall call, nlohmann::json entry) {
    if (!registry) {
        _entries.push_back(std::move(entry));
        return;
    }
    // Shared so that the callback stays copyable and the entry lives until the answer arrives.
    auto kept = std::make_shared<nlohmann::json>(std::move(entry));
    registry->invokeApp(kShareChannel, std::move(call), [this, kept](engine::MethodResponse response) {
        // Only notImplemented queues the entry again, behind whatever was added meanwhile; after
        // another answer it is dropped.
        if (response.kind == engine::MethodResponse::Kind::notImplemented) _entries.push_back(std::move(*kept));
    });
}

}  // namespace bramet::runner
