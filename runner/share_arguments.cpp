#include "share_arguments.hpp"

#include <memory>
#include <utility>

namespace bramet::runner {

std::vector<std::string> sharesInArguments(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kFlag = "--share";
    std::vector<std::string> out;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == kFlag) {
            if (i + 1 < arguments.size()) out.push_back(arguments[++i]);
        } else if (argument.size() > kFlag.size() && argument.starts_with(kFlag) && argument[kFlag.size()] == '=') {
            out.push_back(argument.substr(kFlag.size() + 1));
        }
    }
    return out;
}

std::vector<std::string> PendingShares::take() { return std::exchange(_texts, {}); }

void PendingShares::serve(engine::PluginRegistry& registry) {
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
    if (!registry) {
        add(std::move(text));
        return;
    }
    auto kept = std::make_shared<std::string>(text);
    registry->invokeApp(kShareChannel, engine::MethodCall{"share", {{"text", std::move(text)}}},
                        [this, kept](engine::MethodResponse response) {
                            if (response.kind == engine::MethodResponse::Kind::notImplemented) add(std::move(*kept));
                        });
}

}  // namespace bramet::runner
