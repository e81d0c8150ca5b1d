#pragma once

// The page of the routes "/score/new" and "/score/<id>/edit": the song
// editor over the holders of the scope. Main thread only.

namespace Gtk {
class Widget;
}

namespace bramet {

class ProviderScope;
struct RouteState;

Gtk::Widget* buildScoreEditorRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
