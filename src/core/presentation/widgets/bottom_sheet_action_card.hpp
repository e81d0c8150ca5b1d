#pragma once

// BrametBottomSheetActionCard: a choice inside a sheet that leads somewhere:
// an icon in a coloured disc, a bold title, a one-sentence subtitle and a
// chevron, as one button ("title. subtitle" to a screen reader). Without a
// tap action it is disabled and drawn at 38 %. Main thread only.

#include <gdkmm/rgba.h>
#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace bramet {

class BrametBottomSheetActionCard : public Gtk::Button {
public:
    struct Parts {
        std::string iconName;
        std::string title;
        std::string subtitle;
        Gdk::RGBA accentBackground;
        Gdk::RGBA accentForeground;
        std::function<void()> onTap;  // none: disabled
    };

    explicit BrametBottomSheetActionCard(Parts parts);
};

}  // namespace bramet
