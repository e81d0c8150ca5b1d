#pragma once

// The kind badge of a media link: its icon and its pair of colours, as a
// 40-pixel circle (link cards) or as a pill with the kind's name (the
// add-link sheet's detected-platform chip). Main thread only.

#include <gtkmm/box.h>

#include <string>

#include "core/theme/app_colors.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

// (background, foreground); in the ink style every kind gets the same pair.
PaletteColors mediaLinkColors(ScoreMediaKind kind, Brightness brightness, bool ink);
std::string mediaLinkIconName(ScoreMediaKind kind);

struct MediaBadgeStyle {
    Brightness brightness = Brightness::light;
    bool ink = false;
};

// A circle with the kind's icon.
Gtk::Widget* makeMediaLinkBadge(ScoreMediaKind kind, MediaBadgeStyle style);
// The circle of a removed link: a removed-circle icon on the highest surface colour.
Gtk::Widget* makeRemovedLinkBadge();
// The pill with the kind's icon and `name`.
Gtk::Widget* makeMediaKindChip(ScoreMediaKind kind, const std::string& name, MediaBadgeStyle style);

}  // namespace bramet
