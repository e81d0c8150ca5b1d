#pragma once

// The caller's actions at the top of the viewer settings sheet (Share,
// Setlist, Lyrics only, Continuous) as one row of equally wide tiles, icon
// over label. A plain tile closes the sheet before its action runs; a tile
// with a `toggled` flag is a switch: it runs its action, stays open and shows
// the flag's state with a check mark in its corner and the highlighted
// colours. Main thread only.

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/providers/observable.hpp"

namespace bramet {

struct ViewerSheetAction {
    std::string key;  // the tile's widget name
    std::string icon;  // an AppIcon name
    std::string label;
    std::function<void()> onTap;
    std::shared_ptr<Observable<bool>> toggled;  // none: a plain action
};

class ViewerSheetActionTiles : public Gtk::Box {
public:
    // `closeSheet` runs before a plain action.
    ViewerSheetActionTiles(std::vector<ViewerSheetAction> actions, std::function<void()> closeSheet);
};

}  // namespace bramet
