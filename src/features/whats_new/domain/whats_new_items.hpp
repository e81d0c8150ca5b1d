#pragma once

// What each minor version brought: the items at the top of the release-notes
// sheet, in English, Spanish and Italian.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramet {

enum class WhatsNewAction { colors, pedal, backup };

std::string_view whatsNewActionName(WhatsNewAction action);

// The bass glyph of the app's own icon font, drawn by the app itself.
inline constexpr std::string_view kBassGlyphIcon = "bramet_bass";

struct WhatsNewItem {
    std::string icon;  // a Material Symbols name, or kBassGlyphIcon
    std::string title;
    std::string body;
    std::optional<WhatsNewAction> action;
    std::optional<std::string> actionLabel;

    bool operator==(const WhatsNewItem&) const = default;
};

// The items of a minor version in a language ("it", "es", anything else:
// English); none when that version has no entry.
std::optional<std::vector<WhatsNewItem>> whatsNewItemsFor(std::string_view minorVersion,
                                                          std::string_view languageCode);

}  // namespace bramet
