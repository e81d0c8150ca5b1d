#pragma once

// What the home selection does to the chosen songs once the user decided:
// move them to a collection with an Undo, and delete them with a delayed
// progress bar, an Undo, and the commit when the Undo bar closes otherwise.
// Both go on when the bar that started them is gone. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/providers/provider_scope.hpp"
#include "features/collections/domain/move_plan.hpp"
#include "features/songs/domain/models/score.hpp"

namespace bramet {

class SnackBarController;

// The selected versions' songs as they are in the library, one per song,
// in selection order; versions no longer in the library give nothing.
std::vector<SongPlace> selectedSongPlaces(const std::vector<Score>& library, const std::vector<std::string>& selection);

// Moves the songs that are not in `targetUuid` yet, runs `onMoved`, then
// shows "N songs moved to …" for 5 s with an Undo that sends each song back
// to the collection it came from. A failed move runs nothing but an error.
void moveSongsWithUndo(ProviderScope& scope, const std::vector<SongPlace>& songs, const std::string& targetUuid,
                       std::function<void()> onMoved);

// Deletes the songs: "Deleting N songs…" shows only when it takes longer
// than 300 ms; then "N songs deleted" for 5 s with an Undo. Exactly one of
// the undo and the commit runs for the deletion. `done` (tests) gets the
// Undo bar, or none when nothing was deleted or the deletion failed.
void deleteSongsWithUndo(ProviderScope& scope, std::vector<std::string> songUuids,
                         std::function<void(std::shared_ptr<SnackBarController>)> done = {});

}  // namespace bramet
