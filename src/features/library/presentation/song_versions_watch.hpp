#pragma once

// The versions of the songs a list shows, for their key columns: a song
// with several versions is watched (its versions stream) from the first
// time its row asks until the list drops it; a song with one version is
// never watched. Main thread only.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/songs/data/score_repository.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_version_summary.hpp"

namespace bramet {

class SongVersionsWatch {
public:
    using Watch =
        std::function<StreamSubscription(const std::string& songUuid, StreamListener<std::vector<ScoreVersionSummary>>)>;

    // `changed` runs when a watched song's versions arrive or change (repaint).
    SongVersionsWatch(Watch watch, std::function<void()> changed);
    ~SongVersionsWatch();
    SongVersionsWatch(const SongVersionsWatch&) = delete;
    SongVersionsWatch& operator=(const SongVersionsWatch&) = delete;

    // The row's own version first, then the song's others in stored order;
    // only the row's own while the others load (or the read failed).
    std::vector<ScoreVersionSummary> versionsOf(const Score& song);
    // Stops watching every song not among these.
    void keepOnly(const std::set<std::string>& songUuids);
    // Stops watching every song none of these rows shows; looks the rows up
    // in the few songs watched, so a long list costs no copy of its uuids.
    void keepOnly(const std::vector<Score>& rows);

private:
    struct Entry {
        StreamSubscription subscription;
        std::optional<std::vector<ScoreVersionSummary>> versions;
    };
    Watch _watch;
    std::function<void()> _changed;
    std::map<std::string, Entry> _songs;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
