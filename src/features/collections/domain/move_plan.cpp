/*
 * Sorts out which songs a move affects: with a in X and b in Y, moving both to Y gives moved {a}
 * and undo X -> {a}.
 */
#include "features/collections/domain/move_plan.hpp"

namespace bramet {

MovePlan planMove(const std::vector<SongPlace>& songs, const std::string& targetUuid) {
    MovePlan plan;
    for (const SongPlace& song : songs) {
        if (song.collectionUuid == targetUuid) continue;
        plan.moved.insert(song.songUuid);
        plan.undoBySource[song.collectionUuid].insert(song.songUuid);
    }
    return plan;
}

}  // namespace bramet
