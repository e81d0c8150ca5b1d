#pragma once

// The one repository of songs and versions over the main library database.
// Every statement runs on a connection worker; answers and stream emissions
// arrive on the GLib main context given at construction. Main thread only.
//
// Viewer reads (the single-version stream, the version list and
// getScoreByIdForViewer) go through the read-only viewer database first, so
// opening a song does not wait behind writes, and are repeated once on the
// main connection when that read fails.
//
// The three frequent metadata writes (last access, cover path, duration)
// reach the open library streams as patches of the held values; their change
// notice carries kMetadataPatchMarker, which the patched streams ignore while
// every other watcher of the written table re-runs.

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/data/services/app_file_cleanup_service.hpp"
#include "core/data/services/cover_art_retry_store.hpp"
#include <chrono>

#include "features/songs/data/score_repository.hpp"

namespace bramet {

// Everything is optional.
struct SqliteScoreRepositoryOptions {
    std::shared_ptr<CoverArtRetryStore> retryStore{};
    // Deletes the app's own files that saves and deletions leave unreferenced;
    // none gives the cleanup of the app's own folders.
    std::shared_ptr<const AppFileCleanupService> fileCleanup{};
    // The read-only viewer database; none sends viewer reads to the main one.
    AppDatabase* viewerReads = nullptr;
    // Current local time: metadata writes, saves and deletion instants.
    std::function<DateTime()> clock = &DateTime::nowLocal;
    // A deletion stamped less than this long ago may still be open for undo
    // in a window that is showing it (its notice can wait behind others), so
    // the start-up pass leaves it alone.
    std::chrono::milliseconds pendingUndoWindow{std::chrono::minutes(2)};
    // Where answers and emissions are delivered; null is the default context.
    GMainContext* context = nullptr;
};

class SqliteScoreRepository final : public ScoreRepository {
public:
    using Clock = std::function<DateTime()>;

    static constexpr std::string_view kMetadataPatchMarker = "bramet_metadata_patch";
    static constexpr int kFirstPageSize = 50;

    using Options = SqliteScoreRepositoryOptions;

    // The databases must outlive the repository and every call it answers.
    explicit SqliteScoreRepository(AppDatabase& database, Options options = {});
    ~SqliteScoreRepository() override;
    SqliteScoreRepository(const SqliteScoreRepository&) = delete;
    SqliteScoreRepository& operator=(const SqliteScoreRepository&) = delete;

    // SongRepository
    void getSong(std::string songUuid, RepositoryDone<std::optional<Song>> done) override;
    void getAllSongs(RepositoryDone<std::vector<Song>> done) override;
    void getVersions(std::string songUuid, RepositoryDone<std::vector<ScoreVersionSummary>> done) override;
    StreamSubscription watchVersions(std::string songUuid,
                                     StreamListener<std::vector<ScoreVersionSummary>> listener) override;
    void getUsedVersionLabels(RepositoryDone<std::vector<std::string>> done) override;
    void deleteVersion(std::string versionUuid, RepositoryDone<PendingDeletion> done) override;
    void deleteScore(std::string versionUuid, RepositoryDone<std::monostate> done) override;
    void deleteSong(std::string songUuid, RepositoryDone<PendingDeletion> done) override;
    void deleteSongs(std::vector<std::string> songUuids, RepositoryDone<std::vector<PendingDeletion>> done) override;
    void undoDeletion(PendingDeletion deletion, RepositoryDone<std::monostate> done) override;
    void undoDeletions(std::vector<PendingDeletion> deletions, RepositoryDone<std::monostate> done) override;
    void commitDeletion(PendingDeletion deletion, RepositoryDone<std::monostate> done) override;
    void commitDeletions(std::vector<PendingDeletion> deletions, RepositoryDone<std::monostate> done) override;

    // Deletions an earlier run stamped but never committed (rows that still
    // have links, settings or setlist entries, or still name a file); run at
    // start-up.
    void commitAbandonedDeletions(RepositoryDone<std::monostate> done);
    // Copies in the app's "pdfs" and "audio" folders that no row names (a
    // version's PDF, a song's audio link; live, pending or committed) and
    // that were last written more than `grace` ago: a draft's copy left by a
    // crash. A copy younger than that may belong to an editor open right
    // now. Gives how many were removed; run at start-up.
    void removeUnnamedCopies(std::chrono::seconds grace, RepositoryDone<int> done);
    // Gives back the copy a draft made when no version row names it (the
    // editor was left without a save; the same file chosen again shares the
    // copy of a stored version, which stays). True when it was removed.
    void discardUnsavedPdfCopy(std::string path, RepositoryDone<bool> done);
    // Every stamped row, pending or committed: uuid to deletion instant.
    void getSongTombstones(RepositoryDone<std::map<std::string, DateTime>> done);
    void getScoreTombstones(RepositoryDone<std::map<std::string, DateTime>> done);
    static std::map<std::string, DateTime> songTombstonesIn(DatabaseSession& session);
    static std::map<std::string, DateTime> scoreTombstonesIn(DatabaseSession& session);

    // ScoreRepository: saving
    void saveScore(Score score, RepositoryDone<std::monostate> done) override;
    void updateScore(std::string uuid, ScoreChange change, RepositoryDone<std::optional<Score>> done) override;
    void discardAudioCopy(std::string path, RepositoryDone<bool> done) override;
    // The same save as one step of the caller's work on the worker (a
    // savepoint inside its transaction). Gives the audio paths no link names
    // any more, for the caller to clean up after its commit.
    static std::vector<std::string> saveIn(DatabaseSession& session, const Score& score, const Clock& clock);
    // Stores a whole song as live (backup restore and its rollback).
    void restoreSong(Song song, RepositoryDone<std::monostate> done);
    static void restoreSongIn(DatabaseSession& session, const Song& song, const Clock& clock);

    // ScoreRepository: reading
    void getScoreById(std::string uuid, RepositoryDone<std::optional<Score>> done) override;
    void getAllScores(RepositoryDone<std::vector<Score>> done) override;
    void getScoreByIdForViewer(std::string uuid, RepositoryDone<std::optional<Score>> done) override;

    // Streams and metadata patches
    StreamSubscription watchScores(StreamListener<std::vector<Score>> listener) override;
    StreamSubscription watchScoreById(std::string uuid, StreamListener<std::optional<Score>> listener) override;
    StreamSubscription watchRecentlyAccessedScores(int limit, StreamListener<std::vector<Score>> listener) override;
    StreamSubscription watchLibraryWrites(StreamListener<TableSet> listener) override;
    void getLibraryFirstPage(RepositoryDone<std::vector<Score>> done) override;
    void markAsAccessed(std::string uuid, RepositoryDone<std::monostate> done) override;
    void updateCoverArtPath(std::string uuid, std::string coverPath, RepositoryDone<std::monostate> done) override;
    void fillEmptyDuration(std::string uuid, int seconds, RepositoryDone<bool> done) override;
    void getScoresWithoutDuration(RepositoryDone<std::vector<Score>> done) override;

    // Search and lookups
    void searchScores(std::string query, RepositoryDone<std::vector<Score>> done) override;
    void searchScoresWithin(std::string query, std::shared_ptr<const std::vector<Score>> library,
                            RepositoryDone<std::vector<Score>> done) override;
    void getScoreBySourceUrl(std::string sourceUrl, RepositoryDone<std::optional<Score>> done) override;
    void getScoresWithoutCover(RepositoryDone<std::vector<Score>> done) override;
    void countSongs(RepositoryDone<std::int64_t> done) override;

    AppDatabase& database() const { return _database; }
    GMainContext* context() const { return _options.context; }
    const Options& options() const { return _options; }

    // One metadata write as the open streams receive it.
    struct MetadataPatch {
        enum class Kind { cover, duration, accessed };
        Kind kind;
        std::string versionUuid;
        std::string songUuid;
        std::optional<std::string> coverPath;
        std::optional<int> durationSec;
        std::optional<Score::TimePoint> accessTime;
        bool operator==(const MetadataPatch&) const = default;
    };

    // Whether a change notice should re-read a stream over `tables`: never
    // for a notice that carries the metadata-patch marker.
    static bool touches(const TableSet& notice, const TableSet& tables);
    // A record with the patch applied, or the same record when it is not
    // concerned.
    static Score patchScore(const Score& score, const MetadataPatch& patch);
    // A per-song list with the patch applied: none means the list must be read
    // again (the patch may change which version represents its song).
    static std::optional<std::vector<Score>> patchSongList(const std::vector<Score>& list, const MetadataPatch& patch,
                                                           bool reloadOnAccess, bool* changed);

private:
    struct Shared;
    template <typename R>
    using Work = std::function<R(DatabaseSession&)>;

    // Runs `work` on the viewer database, and once more on the main one when
    // that fails (logging the failure); without a viewer database on the main one.
    template <typename R>
    void viewerRead(Work<R> work, RepositoryDone<R> done);
    void viewerLoadScore(const std::string& uuid, RepositoryDone<std::optional<Score>> done);
    void publish(MetadataPatch patch, std::string_view table);
    // `done`, after the deletions it answers were noted as open for undo.
    template <typename R>
    RepositoryDone<R> recordingOpen(RepositoryDone<R> done);
    // The deletions are no longer open (undone or being committed).
    void closeDeletions(const std::vector<PendingDeletion>& deletions);
    // Runs `write` on the worker (the song uuid of the written version, none
    // when nothing was written); a write publishes patchOf(song uuid) over
    // `table` while the repository lives, then `done` gets answer(written) or
    // the failure.
    template <typename T>
    void writeMetadata(Work<std::optional<std::string>> write, std::function<MetadataPatch(std::string)> patchOf,
                       std::string_view table, T (*answer)(bool written), RepositoryDone<T> done);

    AppDatabase& _database;
    Options _options;
    std::shared_ptr<Shared> _shared;
};

}  // namespace bramet
