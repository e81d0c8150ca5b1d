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
#include "features/songs/data/sqlite_score_repository.hpp"

namespace bramet {

// The change notice of a song saved by SqliteScoreRepository::saveScore or
// updateScore carries, besides the tables written, this prefix followed by
// the song's uuid: the library lists read that song alone instead of the
// whole library, whichever repository of the database saved it.
inline constexpr std::string_view kSongSavedMarker = "bramet_song_saved:";

struct SqliteScoreRepository::Shared {
    // A viewer load in flight: every caller that asked meanwhile gets its value.
    struct ViewerLoad {
        std::vector<RepositoryDone<std::optional<Score>>> waiters;
    };
    std::map<std::string, std::shared_ptr<ViewerLoad>> viewerLoads;

    // Listeners of the patch channel (one per listen of a patched stream).
    using PatchSink = std::function<void(const MetadataPatch&)>;
    std::vector<std::weak_ptr<PatchSink>> patchSinks;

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
