#include "features/whats_new/domain/whats_new_policy.hpp"

namespace bramet {

std::string minorOf(std::string_view version) {
    const std::string_view core = version.substr(0, version.find('+'));
    const auto firstDot = core.find('.');
    if (firstDot == std::string_view::npos) return std::string(version);
    const auto secondDot = core.find('.', firstDot + 1);
    return std::string(core.substr(0, secondDot));
}

WhatsNewDecision decideWhatsNew(std::string_view version, bool hasItems, bool libraryHasSongs,
                                const std::optional<std::string>& lastSeen) {
    const std::string minor = minorOf(version);
    if (lastSeen == minor) return WhatsNewDecision::nothing;
    // An empty library is a new user: this version's news are not news to them.
    if (!lastSeen && !libraryHasSongs) return WhatsNewDecision::markSeen;
    return hasItems ? WhatsNewDecision::show : WhatsNewDecision::markSeen;
}

}  // namespace bramet
