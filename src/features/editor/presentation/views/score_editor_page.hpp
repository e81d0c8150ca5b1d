#pragma once

// The page of the routes "/score/new" and "/score/<id>/edit": the song
// editor over the holders of the scope. The song screen and live mode open
// it; app/ builds it (app/router/score_editor_page.cpp), since the page hands
// the editor what the import, the setlists and the web import lend it.
// Main thread only.

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace bramet {

class ProviderScope;
struct RouteState;

Gtk::Widget* buildScoreEditorRoutePage(const RouteState& state, ProviderScope& scope);

// Pushes the editor of a version over the current page; `done` gets the uuid
// of the version to show after a save, or none when it closed unsaved.
using ScoreEditorOpener =
    std::function<void(const std::string& versionUuid, std::function<void(std::optional<std::string>)> done)>;
ScoreEditorOpener scoreEditorOpener(ProviderScope& scope);

}  // namespace bramet
