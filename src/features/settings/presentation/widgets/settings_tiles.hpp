#pragma once

// Rows shared by the settings screens. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "core/presentation/widgets/grouped_tile.hpp"

namespace bramet {

// A switch row: moving the switch writes its new value; a tap on the rest of
// the row writes the negation of the current value. Named `key`; the switch
// is named "<key>_switch".
GroupedTile* makeSwitchTile(const std::string& key, const std::string& title, std::optional<std::string> subtitle,
                            const std::string& icon, bool value, std::function<void(bool)> write);

// A row with a plain (non-badge) icon that opens something.
GroupedTile* makeActionTile(const std::string& key, const std::string& title, std::optional<std::string> subtitle,
                            const std::string& icon, std::function<void()> onTap, bool chevron = false);

}  // namespace bramet
