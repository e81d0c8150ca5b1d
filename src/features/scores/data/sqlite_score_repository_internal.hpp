#pragma once

// State of SqliteScoreRepository shared with its callbacks, and the viewer
// read lane; included only by the repository's own source files. Main
// thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/logging/app_logger.hpp"
#include "core/utils/error_text.hpp"
#include "features/scores/data/sqlite_score_repository.hpp"

namespace bramet {

// The change notice of a song saved by SqliteScoreRepository::saveScore or
// updateScore carries this table name too (see Shared::songSavedSinks).
inline constexpr std::string_view kSongSavedMarker = "bramet_song_saved";

struct SqliteScoreRepository::Shared {
    // A viewer load in flight: every caller that asked meanwhile gets its value.
    struct ViewerLoad {
        std::vector<RepositoryDone<std::optional<Score>>> waiters;
    };
    std::map<std::string, std::shared_ptr<ViewerLoad>> viewerLoads;

    // Listeners of the patch channel (one per listen of a patched stream).
    using PatchSink = std::function<void(const MetadataPatch&)>;
    std::vector<std::weak_ptr<PatchSink>> patchSinks;

    // Listeners of saved songs (one per listen of the library list): a save
    // by this repository names its song here, and the library list reads
    // that song alone instead of the whole library. The save's change
    // notice carries kSongSavedMarker, which the library list ignores.
    using SongSavedSink = std::function<void(const std::string& songUuid)>;
    std::vector<std::weak_ptr<SongSavedSink>> songSavedSinks;
    void songSaved(const std::string& songUuid) const {
        for (const auto& weak : songSavedSinks) {
            if (auto sink = weak.lock()) (*sink)(songUuid);
        }
    }

    // Deletions handed out and neither undone nor committed yet: their rows
    // keep their files.
    std::vector<PendingDeletion> openDeletions;
};

template <typename R>
void SqliteScoreRepository::viewerRead(Work<R> work, RepositoryDone<R> done) {
    GMainContext* context = _options.context;
    if (_options.viewerReads == nullptr) {
        _database.runThen(std::move(work), std::move(done), context);
        return;
    }
    AppDatabase* main = &_database;
    _options.viewerReads->runThen(
        work,
        [main, context, work, done = std::move(done)](Outcome<R> outcome) mutable {
            if (outcome.ok()) {
                done(std::move(outcome));
                return;
            }
            AppLogger::error("Lettura del viewer fallita, ripiego sulla connessione principale", outcome.error());
            main->runThen(std::move(work), std::move(done), context);
        },
        context);
}

}  // namespace bramet
