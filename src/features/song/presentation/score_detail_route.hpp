#pragma once

// The song screen's page on "/score/<uuid>" (a timed page) and in the
// library pane of the wide form, built over the holders of the scope; the
// example song builds the same screen in its own scope. Main thread only.

#include <string>

namespace Gtk {
class Widget;
}

namespace bramet {

class ProviderScope;
struct RouteState;

Gtk::Widget* buildScoreDetailRoutePage(const RouteState& state, ProviderScope& scope);

// The screen for one version. Inside the example song's own scope
// (isExampleSongProvider) it has no Edit, Share or Setlist.
Gtk::Widget* buildScoreDetailView(ProviderScope& scope, const std::string& scoreId);

}  // namespace bramet
