/*
 * Checks a trimmed, lower-cased copy of the address, then sends the trimmed address in its own
 * case to the launcher channel. False means it was refused and `failed` does not run; later
 * trouble arrives through the response callback.
 */
#include "features/viewer/presentation/widgets/source_link.hpp"

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"

namespace bramet {

bool openSourceLink(const PlatformChannels& channels, const std::string& url, std::function<void()> failed) {
    auto lower = text::toLower(text::trim(url));
    bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    if (!web || lower.size() <= 8) return false;
    channels.invoke("bramet/url_launcher", engine::MethodCall{"launch", {{"url", text::trim(url)}}},
                    [failed](engine::MethodResponse response) {
                        // A successful call must also answer true.
                        if (response.isSuccess() && response.value == true) return;
                        std::string why = response.kind == engine::MethodResponse::Kind::notImplemented
                                              ? "no URL launcher"
                                              : response.errorMessage.empty() ? "not opened" : response.errorMessage;
                        AppLogger::warning("Fonte non aperta: " + why);
                        if (failed) failed();
                    });
    return true;
}

}  // namespace bramet
