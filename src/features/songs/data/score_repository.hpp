#pragma once

// The library of songs and their versions as the screens and services see
// it. Calls are made on the main loop; every answer arrives later on the
// main loop as an Outcome (a value or the error that stopped the work).
// Streams deliver on the main loop too, until their subscription is dropped.
//
// Song-level callers hold the repository as SongRepository; every other
// caller holds it as ScoreRepository. One object implements both.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "core/data/database/outcome.hpp"
#include "features/songs/domain/models/pending_deletion.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_version_summary.hpp"
#include "features/songs/domain/models/song.hpp"

namespace bramet {

template <typename T>
using RepositoryDone = std::function<void(Outcome<T>)>;

// Gets every emission of a stream: a value, or an error after which the
// stream stays open and goes on.
template <typename T>
using StreamListener = std::function<void(Outcome<T>)>;

// Keeps one listen of a stream running; dropping it (or cancel()) stops it.
// A load that is running at that moment completes and its value is dropped.
class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
    ~StreamSubscription() { cancel(); }
    StreamSubscription(StreamSubscription&& other) noexcept : _cancel(std::exchange(other._cancel, {})) {}
    StreamSubscription& operator=(StreamSubscription&& other) noexcept {
        if (this != &other) {
            cancel();
            _cancel = std::exchange(other._cancel, {});
        }
        return *this;
    }
    StreamSubscription(const StreamSubscription&) = delete;
    StreamSubscription& operator=(const StreamSubscription&) = delete;

    void cancel() {
        if (auto fn = std::exchange(_cancel, {})) fn();
    }
    bool active() const { return static_cast<bool>(_cancel); }

private:
    std::function<void()> _cancel;
};

// The song-level operations.
class SongRepository {
public:
    virtual ~SongRepository() = default;

    // The live song, or none.
    virtual void getSong(std::string songUuid, RepositoryDone<std::optional<Song>> done) = 0;
    // Every live song, in database order.
    virtual void getAllSongs(RepositoryDone<std::vector<Song>> done) = 0;
    // The song's live versions, oldest first.
    virtual void getVersions(std::string songUuid, RepositoryDone<std::vector<ScoreVersionSummary>> done) = 0;
    // The same list, read again after every library write and every
    // metadata patch.
    virtual StreamSubscription watchVersions(std::string songUuid,
                                             StreamListener<std::vector<ScoreVersionSummary>> listener) = 0;
    // The version labels in use, most used first.
    virtual void getUsedVersionLabels(RepositoryDone<std::vector<std::string>> done) = 0;

    // Soft deletion: rows are stamped with one instant and stay until the
    // deletion is committed; undo and commit touch only rows still carrying
    // that instant. A deletion of nothing gives an empty PendingDeletion.
    virtual void deleteVersion(std::string versionUuid, RepositoryDone<PendingDeletion> done) = 0;
    // deleteVersion and, at once, its commit.
    virtual void deleteScore(std::string versionUuid, RepositoryDone<std::monostate> done) = 0;
    virtual void deleteSong(std::string songUuid, RepositoryDone<PendingDeletion> done) = 0;
    // One deletion per song actually stamped, in the order given.
    virtual void deleteSongs(std::vector<std::string> songUuids, RepositoryDone<std::vector<PendingDeletion>> done) = 0;
    virtual void undoDeletion(PendingDeletion deletion, RepositoryDone<std::monostate> done) = 0;
    virtual void undoDeletions(std::vector<PendingDeletion> deletions, RepositoryDone<std::monostate> done) = 0;
    // Removes links, settings, setlist entries, texts and the app's own files
    // of the stamped rows. A failure to delete files arrives as
    // LocalDataCleanupException after the database part has committed.
    virtual void commitDeletion(PendingDeletion deletion, RepositoryDone<std::monostate> done) = 0;
    virtual void commitDeletions(std::vector<PendingDeletion> deletions, RepositoryDone<std::monostate> done) = 0;
};

class ScoreRepository : public SongRepository {
public:
    // Stores the version with its song, the song's tags and media links, and
    // then deletes local audio files no link refers to any more. A version
    // whose content is not loaded keeps its stored text, PDF and search text.
    virtual void saveScore(Score score, RepositoryDone<std::monostate> done) = 0;
    // A save that follows a wait (a lookup, an open sheet) changes only what
    // its action changed: the live version is read again inside the write's
    // transaction, `change` makes the record to store from it (none: nothing
    // is written) and that is stored like saveScore. Answers the stored
    // record, or none when the version is gone or nothing was to change.
    // `change` runs on the database worker: it computes from its argument
    // and its own copies only.
    using ScoreChange = std::function<std::optional<Score>(const Score& current)>;
    virtual void updateScore(std::string uuid, ScoreChange change, RepositoryDone<std::optional<Score>> done) = 0;
    // Gives back an audio copy of the app's own that a link sheet or the
    // editor made and did not keep: deleted unless a link row names it.
    // Answers whether the file went.
    virtual void discardAudioCopy(std::string path, RepositoryDone<bool> done) = 0;

    // The live version with its song, tags, links and version count, or none.
    virtual void getScoreById(std::string uuid, RepositoryDone<std::optional<Score>> done) = 0;
    // Every live version with its full content, in database order.
    virtual void getAllScores(RepositoryDone<std::vector<Score>> done) = 0;
    // As getScoreById, read through the viewer's read-only connection first.
    virtual void getScoreByIdForViewer(std::string uuid, RepositoryDone<std::optional<Score>> done) = 0;

    // One record per song over the whole library (every collection), without
    // song texts, ordered by lower-cased title.
    virtual StreamSubscription watchScores(StreamListener<std::vector<Score>> listener) = 0;
    virtual StreamSubscription watchScoreById(std::string uuid, StreamListener<std::optional<Score>> listener) = 0;
    // One record per song, most recently opened first, at most `limit` songs.
    virtual StreamSubscription watchRecentlyAccessedScores(int limit,
                                                           StreamListener<std::vector<Score>> listener) = 0;
    // The change notices that touch scores or songs (metadata patches left out).
    virtual StreamSubscription watchLibraryWrites(StreamListener<TableSet> listener) = 0;
    // At most 50 songs of the current collection in title order.
    virtual void getLibraryFirstPage(RepositoryDone<std::vector<Score>> done) = 0;

    // The three frequent metadata writes reach the open streams as patches.
    virtual void markAsAccessed(std::string uuid, RepositoryDone<std::monostate> done) = 0;
    virtual void updateCoverArtPath(std::string uuid, std::string coverPath, RepositoryDone<std::monostate> done) = 0;
    // Writes only a missing duration of a live version; answers whether it did.
    virtual void fillEmptyDuration(std::string uuid, int seconds, RepositoryDone<bool> done) = 0;
    // Live versions without a duration whose song has a title and an artist.
    virtual void getScoresWithoutDuration(RepositoryDone<std::vector<Score>> done) = 0;

    // Every matching song once, by its best version, best match first; text
    // versions carry unloaded content (read the version to show its text).
    virtual void searchScores(std::string query, RepositoryDone<std::vector<Score>> done) = 0;
    // The same, taking each found record from `library` (the library list's
    // records, one per song) when it is the winning version, so a short query
    // matching the whole library reads only the ranking fields. Stores that
    // cannot rank alone search as above.
    virtual void searchScoresWithin(std::string query, std::shared_ptr<const std::vector<Score>> library,
                                    RepositoryDone<std::vector<Score>> done) {
        (void)library;
        searchScores(std::move(query), std::move(done));
    }
    // The most recently opened live version imported from that address.
    virtual void getScoreBySourceUrl(std::string sourceUrl, RepositoryDone<std::optional<Score>> done) = 0;
    // One record per song whose song has no cover.
    virtual void getScoresWithoutCover(RepositoryDone<std::vector<Score>> done) = 0;
    virtual void countSongs(RepositoryDone<std::int64_t> done) = 0;
};

}  // namespace bramet
