#pragma once

// The operations that change one setlist's entries. Each call reads the
// store when it is made and passes its failure on unchanged; the entries
// stream shows the result. Main thread only.

#include <string>
#include <vector>

#include "core/providers/provider_scope.hpp"
#include "features/setlists/data/setlist_repository.hpp"

namespace bramet {

class SetlistDetailController {
public:
    using Done = SetlistRepository::Done;

    SetlistDetailController(ProviderScope& scope, std::string setlistUuid);

    const std::string& setlistUuid() const { return _setlistUuid; }

    void addScore(std::string versionUuid, RepositoryDone<SetlistItem> done);
    // All or nothing, under the sync hold "aggiunta alla scaletta".
    void addScores(std::vector<std::string> versionUuids, Done done);
    // A break of 15 minutes at the end.
    void addPause(RepositoryDone<SetlistItem> done);
    void updateItem(SetlistItem item, Done done);
    void removeItem(std::string itemUuid, Done done);
    void restoreItem(SetlistItem item, Done done);
    // One after the other in ascending sort order, so each lands at its old place.
    void restoreItems(std::vector<SetlistItem> items, Done done);
    void reorderItems(std::vector<SetlistItem> items, Done done);
    void setLyricsOnly(bool lyricsOnly, Done done);

private:
    SetlistRepository& repository();

    ProviderScope& _scope;
    std::string _setlistUuid;
};

extern const Family<std::string, SetlistDetailController> setlistDetailControllerProvider;

}  // namespace bramet
