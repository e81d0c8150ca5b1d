#pragma once

// The library tab until the library list replaces it: the songs' titles as
// plain buttons, each opening the song's page. Main thread only.

namespace Gtk {
class Widget;
}  // namespace Gtk

namespace bramet {

class ProviderScope;
struct RouteState;

Gtk::Widget* buildSongListStandInPage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
