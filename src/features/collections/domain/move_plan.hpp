#pragma once

// Which songs a move really changes and where its Undo sends each one back:
// songs already in the target are left out of both. Any thread.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace bramet {

struct SongPlace {
    std::string songUuid;
    std::string collectionUuid;  // effective: the default collection's uuid for none
};

struct MovePlan {
    std::set<std::string> moved;                                  // songs to move into the target
    std::map<std::string, std::set<std::string>> undoBySource;    // source collection -> its songs
    bool empty() const { return moved.empty(); }
};

MovePlan planMove(const std::vector<SongPlace>& songs, const std::string& targetUuid);

}  // namespace bramet
