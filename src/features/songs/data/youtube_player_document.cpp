#include "features/songs/data/youtube_player_document.hpp"

#include "core/text/text.hpp"
#include "core/utils/asset_bundle.hpp"

#include <nlohmann/json.hpp>

#include <mutex>

namespace bramet {

namespace {

const std::string& pageTemplate() {
    static const std::string page = FileAssetBundle().loadString("assets/youtube/player_page.html");
    return page;
}

std::optional<double> numberOf(const nlohmann::json& message, const char* key) {
    auto it = message.find(key);
    if (it == message.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

bool YoutubePlayerDocument::isVideoId(std::string_view videoId) {
    if (videoId.size() != 11) return false;
    for (char c : videoId) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string YoutubePlayerDocument::forVideo(std::string_view videoId, std::string_view apiScriptUrl) {
    if (!isVideoId(videoId)) {
        throw std::invalid_argument("Invalid argument (videoId): non è un identificativo di YouTube: " +
                                    std::string(videoId));
    }
    // The address goes into an attribute: it must not be able to close it.
    if (apiScriptUrl.find_first_of("\"<>'") != std::string_view::npos) {
        throw std::invalid_argument("Invalid argument (apiScriptUrl): " + std::string(apiScriptUrl));
    }
    std::string page = text::replaceAll(pageTemplate(), "{{API_SCRIPT_URL}}", apiScriptUrl);
    return text::replaceAll(page, "{{VIDEO_ID}}", videoId);
}

std::optional<YoutubePlayerMessage> parseYoutubePlayerMessage(std::string_view json) {
    auto message = nlohmann::json::parse(json, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return std::nullopt;
    auto type = message.find("type");
    if (type == message.end() || !type->is_string()) return std::nullopt;
    const std::string& kind = type->get_ref<const std::string&>();
    // The player reports no duration before it knows one.
    double duration = numberOf(message, "duration").value_or(0);
    if (kind == "ready") return YoutubePlayerReady{duration};
    // A missing field still carries the rest: a state without a number is
    // "unstarted", a position report may bring only the duration, an error
    // without a code is an error all the same.
    if (kind == "state") {
        auto state = numberOf(message, "state");
        return YoutubePlayerStateChange{state ? static_cast<int>(*state) : -1, duration};
    }
    if (kind == "position") return YoutubePlayerPosition{numberOf(message, "position"), duration};
    if (kind == "error") {
        auto code = numberOf(message, "code");
        return YoutubePlayerError{code ? std::optional<int>(static_cast<int>(*code)) : std::nullopt};
    }
    return std::nullopt;
}

}  // namespace bramet
