#pragma once

// BrametBottomSheetFrame: the frame every sheet draws its content in: a
// title row (back button, title, trailing control), a subtitle and the body,
// scrolling when taller than the sheet. Without a title there is no header
// at all. The frame never closes its sheet. Main thread only.
//
//   auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(l10n, BrametBottomSheetFrame::Parts{
//       .title = "Share", .subtitle = "…", .body = body, .onBack = [..] { showFirstPage(); }});

#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>

#include "l10n/app_localizations.hpp"

namespace Gtk {
class Box;
}

namespace bramet {

class BrametBottomSheetFrame : public Gtk::ScrolledWindow {
public:
    struct Parts {
        std::optional<std::string> title;
        std::optional<std::string> subtitle;
        Gtk::Widget* trailing = nullptr;  // managed
        Gtk::Widget* body = nullptr;      // managed
        std::function<void()> onBack;     // a back button before the title when given
    };

    BrametBottomSheetFrame(const AppLocalizations& l10n, Parts parts);

protected:
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
};

}  // namespace bramet
