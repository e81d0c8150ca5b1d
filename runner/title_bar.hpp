#pragma once

#include <string_view>

namespace bramet::runner {

enum class DisplayServer { x11, other, none };

inline constexpr std::string_view kHeaderBarWindowManager = "GNOME Shell";

// A header bar with a close button, except on X11 under a window manager other
// than GNOME Shell, where the window manager's own title bar is used.
bool usesHeaderBar(DisplayServer server, std::string_view windowManagerName);

}  // namespace bramet::runner
