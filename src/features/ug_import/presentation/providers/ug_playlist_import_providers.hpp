#pragma once

// The playlist import's holders: the hint card's compact flag (app-wide) and
// the import controller, made for its screen and gone with it. Main thread only.

#include <chrono>
#include <memory>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class KeyValueUgPlaylistHintService;
class UgPlaylistHintCollapsed;
class UgPlaylistImportController;
struct UgPlaylistHintPlatform;

extern const Provider<KeyValueUgPlaylistHintService> ugPlaylistHintServiceProvider;
extern const Provider<UgPlaylistHintCollapsed> ugPlaylistHintCollapsedProvider;
// The system clipboard and the runner's address opener, as the hint card uses them.
extern const Provider<UgPlaylistHintPlatform> ugPlaylistHintPlatformProvider;

// The pause between two fetched songs of a playlist, 2 s; tests shorten it.
struct UgPlaylistPause {
    std::chrono::milliseconds length{2000};
};
extern const Provider<UgPlaylistPause> ugPlaylistPauseProvider;

// A controller over the app's Ultimate Guitar loader, library and setlists;
// the caller owns it (the screen, for as long as it is shown).
std::unique_ptr<UgPlaylistImportController> makeUgPlaylistImportController(ProviderScope& scope);

}  // namespace bramet
