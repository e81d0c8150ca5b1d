/*
 * Keeps one subscription per song with several versions, opened when a row first asks, and caches
 * the last list each one delivered. versionsOf answers at once from that cache. A delivery that
 * differs from it runs the changed callback, so the rows can be asked again. keepOnly erases
 * entries, and their subscriptions go with them.
 */
#include "features/library/presentation/song_versions_watch.hpp"

#include "core/logging/app_logger.hpp"

namespace bramet {

SongVersionsWatch::SongVersionsWatch(Watch watch, std::function<void()> changed)
    : _watch(std::move(watch)), _changed(std::move(changed)) {}

// Listeners hold their own copy of this flag, so a late delivery returns before touching freed
// members.
SongVersionsWatch::~SongVersionsWatch() { *_alive = false; }

std::vector<ScoreVersionSummary> SongVersionsWatch::versionsOf(const Score& song) {
    ScoreVersionSummary own = ScoreVersionSummary::of(song);
    if (song.versionCount() <= 1 || !_watch) return {own};
    const std::string songUuid = song.songUuid();
    auto it = _songs.find(songUuid);
    if (it == _songs.end()) {
        it = _songs.emplace(songUuid, Entry{}).first;
        it->second.subscription = _watch(
            songUuid, [this, alive = _alive, songUuid](Outcome<std::vector<ScoreVersionSummary>> versions) {
                if (!*alive) return;
                auto entry = _songs.find(songUuid);
                if (entry == _songs.end()) return;
                if (!versions.ok()) {
                    AppLogger::warning("Versions of a listed song not read: " + versions.errorMessage(), "Library");
                    return;
                }
                if (entry->second.versions == versions.value()) return;
                entry->second.versions = versions.value();
                if (_changed) _changed();
            });
    }
    if (!it->second.versions) return {own};
    std::vector<ScoreVersionSummary> out{own};
    for (const auto& v : *it->second.versions) {
        // The own version already leads: own B with stored A, B, C gives B, A, C.
        if (v.uuid != own.uuid) out.push_back(v);
    }
    return out;
}

void SongVersionsWatch::keepOnly(const std::set<std::string>& songUuids) {
    for (auto it = _songs.begin(); it != _songs.end();) {
        it = songUuids.contains(it->first) ? std::next(it) : _songs.erase(it);
    }
}

void SongVersionsWatch::keepOnly(const std::vector<Score>& rows) {
    if (_songs.empty()) return;
    std::set<std::string> listed;
    for (const Score& row : rows) {
        if (row.versionCount() > 1 && _songs.contains(row.songUuid())) listed.insert(row.songUuid());
        // The set holds only watched songs, so equal sizes mean nothing can be dropped.
        if (listed.size() == _songs.size()) return;
    }
    keepOnly(listed);
}

}  // namespace bramet
