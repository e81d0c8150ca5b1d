#pragma once

// A flat icon button whose tooltip is also its screen-reader name: the back,
// close and toggle buttons of the shared bars and sheets. Main thread only.

#include <functional>
#include <string>

namespace Gtk {
class Button;
}

namespace bramet {

// A managed button named `name` (the key tests and GUI checks find it by).
Gtk::Button* makeIconButton(const std::string& name, const std::string& iconName, const std::string& tooltip,
                            std::function<void()> onClick = {});

}  // namespace bramet
