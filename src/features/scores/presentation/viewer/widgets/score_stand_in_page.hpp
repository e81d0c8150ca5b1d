#pragma once

// The song page on "/score/<uuid>" until the song screen replaces it: the
// version's title and its ChordPro sheet in one column, read with the
// version's stored settings. Main thread only.

namespace Gtk {
class Widget;
}  // namespace Gtk

namespace bramet {

class ProviderScope;
struct RouteState;

Gtk::Widget* buildScoreRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
