// Library rows, the patched library streams and the metadata writes of
// SqliteScoreRepository.

#include <algorithm>
#include <unordered_map>

#include "core/data/database/column_codec.hpp"
#include "core/data/database/row_view.hpp"
#include "core/text/text.hpp"
#include "features/songs/data/library_reads.hpp"
#include "features/songs/data/library_rows.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/score_row_mapper.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_repository_internal.hpp"

namespace bramet {

namespace {

using MetadataPatch = SqliteScoreRepository::MetadataPatch;

// A change notice naming one of these tables makes a patched stream load again, unless touches()
// turns it down or it is read as a single song save.
const TableSet& libraryTableNames() {
    static const TableSet names{"scores", "songs", "collections", "song_tags", "tags", "song_media_links"};
    return names;
}

// The song ids of the first page: live songs of the current collection (the
// live collection named in app_settings, else collection 1), unless that
// collection is numbered, by lower-cased title.
constexpr std::string_view kFirstPageSongs =
    "SELECT so2.id FROM songs so2"
    " INNER JOIN collections c2 ON c2.id = coalesce(so2.collection_id, 1) AND c2.numbered = 0"
    " WHERE so2.deleted_at IS NULL"
    " AND coalesce(so2.collection_id, 1) = coalesce((SELECT c3.id FROM collections c3"
    " WHERE c3.deleted_at IS NULL AND c3.uuid = (SELECT current_collection_uuid FROM app_settings"
    " ORDER BY id LIMIT 1) ORDER BY c3.id LIMIT 1), 1)"
    " ORDER BY lower(so2.title) LIMIT 50";

// A fragment that continues a WHERE clause whose query supplies the aliases s and so. A null
// artist counts as empty, and a null title fails the comparison, so both rule the version out.
constexpr std::string_view kWithoutDuration =
    "AND s.duration_sec IS NULL AND length(trim(coalesce(so.artist, ''))) > 0 AND length(trim(so.title)) > 0";


// The library lists in title order; the sort runs after the grouping, over
// one record per song, instead of in SQLite over every version row.
std::vector<Score> librarySortedByTitle(DatabaseSession& session, std::optional<std::string_view> songs) {
    // Without a value in `songs` the whole library is read; otherwise it holds song ids as text,
    // one ("12") or several joined by commas ("12,7,31").
    auto scores = library_reads::readPerSong(session, songs);
    sortByLowerTitle(scores);
    return scores;
}

// The first page. Choosing its songs scans every song in title order: it is
// done once, and the reads of the page's versions, tags and links take the
// songs by id instead of each choosing them again.
std::vector<Score> firstPage(DatabaseSession& session) {
    // The ids keep the order in which the query returned them, but nothing relies on it:
    // librarySortedByTitle sorts the records again.
    std::string ids;
    session.forEachRow(kFirstPageSongs, {}, [&](const RowView& row) {
        if (!ids.empty()) ids += ',';
        ids += std::to_string(row.required<std::int64_t>(0, "songs", "id"));
    });
    // No song qualifies, for instance when the current collection is numbered and the inner join
    // drops every row, so the second read is skipped.
    if (ids.empty()) return {};
    return librarySortedByTitle(session, ids);
}

}  // namespace

// ---- patches --------------------------------------------------------------

bool SqliteScoreRepository::touches(const TableSet& notice, const TableSet& tables) {
    // The marker outweighs every table name beside it. publish() sends {"scores", marker} or
    // {"songs", marker}, and the streams already receive that change through the patch channel;
    // without this test each patch would also cause a full load.
    if (notice.contains(kMetadataPatchMarker)) return false;
    return std::any_of(notice.begin(), notice.end(), [&](const std::string& t) { return tables.contains(t); });
}

namespace {

// The patched record, or none when the patch does not concern it.
std::optional<Score> patchedOrNone(const Score& score, const MetadataPatch& patch) {
    // A cover belongs to the song, so any version's record of that song takes it. Duration and
    // access time belong to one version, so the version uuid has to match as well.
    if (score.songUuid() != patch.songUuid) return std::nullopt;
    switch (patch.kind) {
        case MetadataPatch::Kind::cover:
            return score.copyWith({.coverArtPath = patch.coverPath});
        case MetadataPatch::Kind::duration:
            if (score.uuid() != patch.versionUuid) return std::nullopt;
            return score.copyWith({.durationSec = patch.durationSec});
        case MetadataPatch::Kind::accessed:
            if (score.uuid() != patch.versionUuid) return std::nullopt;
            return score.copyWith({.lastAccessedAt = patch.accessTime});
    }
    return std::nullopt;
}

}  // namespace

// Gives back an unchanged copy when the patch concerns another song or version, so the caller need
// not check first.
Score SqliteScoreRepository::patchScore(const Score& score, const MetadataPatch& patch) {
    auto patched = patchedOrNone(score, patch);
    return patched ? std::move(*patched) : score;
}

// Has three results: none asks for a reload, a list with `changed` false means nothing to deliver,
// and a list with `changed` true carries the patched record. Only the first record of the song is
// looked at, so the list must hold one record per song.
std::optional<std::vector<Score>> SqliteScoreRepository::patchSongList(const std::vector<Score>& list,
                                                                       const MetadataPatch& patch,
                                                                       bool reloadOnAccess, bool* changed) {
    if (changed) *changed = false;
    // This comes before the search because a song absent from an access-ordered list may enter it
    // when opened; searching first would return the old list as unchanged.
    if (reloadOnAccess && patch.kind == MetadataPatch::Kind::accessed) return std::nullopt;
    auto it = std::find_if(list.begin(), list.end(), [&](const Score& s) { return s.songUuid() == patch.songUuid; });
    if (it == list.end()) return list;
    // Opening a version that does not represent its song may change which one does.
    if (patch.kind == MetadataPatch::Kind::accessed && it->uuid() != patch.versionUuid) return std::nullopt;
    auto patched = patchedOrNone(*it, patch);
    // Reached with a duration patch for a version other than the one listed: the list does not
    // show that version, so it stands as it is.
    if (!patched) return list;
    std::vector<Score> copy = list;
    copy[static_cast<std::size_t>(it - list.begin())] = std::move(*patched);
    if (changed) *changed = true;
    return copy;
}

// ---- patched streams ------------------------------------------------------

namespace {

// What a patch does to a stream's value: leave it, replace it, or make it unusable so that a load
// is needed. `value` is filled only for `changed`.
template <typename T>
struct PatchStep {
    enum class Kind { same, changed, reload };
    Kind kind = Kind::same;
    std::optional<T> value;
    static PatchStep same() { return {}; }
    static PatchStep reload() { return {Kind::reload, std::nullopt}; }
    static PatchStep changedTo(T v) { return {Kind::changed, std::move(v)}; }
};

// One listen of a patched stream: at most one load at a time; notices during
// a load give exactly one more load, whose value replaces the overtaken one;
// patches met during a load are applied to its result.
template <typename T>
struct PatchedRun : std::enable_shared_from_this<PatchedRun<T>> {
    // Starts a whole load and hands the outcome to the callback. runOnce() is its only caller, so
    // the bookkeeping around a load stays in one place.
    std::function<void(RepositoryDone<T>)> load;
    std::function<PatchStep<T>(const T&, const MetadataPatch&)> patch;
    // Given the latest value and a saved song, the value with that song read
    // again, or none when only a whole load will do. Unset: saves are met by
    // their change notices.
    std::function<void(const T&, const std::string&, RepositoryDone<std::optional<T>>)> loadSong;
    StreamListener<T> listener;

    // The last value that stood, empty until a load succeeds and kept when a later one fails. When
    // T is itself optional, as in watchScoreById, a filled `latest` holding an empty value means
    // "loaded, no such score", which differs from "not loaded yet".
    std::optional<T> latest;
    // Stays true across chained loads and single song reads, and also while loaded() calls the
    // listener, so that anything arriving meanwhile is queued or marks the run dirty instead of
    // starting a second load.
    bool loading = false;
    // Set when something happened that the load in flight may not have seen; its value is then not
    // delivered and another load follows.
    bool dirty = false;
    bool cancelled = false;
    // Patches that arrived during the current load, in order of arrival. Each new load empties the
    // list, because a patch is published only after its write has finished and a load started
    // later reads the written row.
    std::vector<MetadataPatch> pending;
    WatchHandle notices;
    // The only strong reference to the patch callback; the repository's list holds a weak one, so
    // resetting this ends delivery.
    std::shared_ptr<std::function<void(const MetadataPatch&)>> sink;

    void onPatch(const MetadataPatch& p) {
        if (cancelled) return;
        if (loading) {
            pending.push_back(p);
            return;
        }
        // Nothing is loading and no load has succeeded, so there is no value to patch.
        if (!latest) return;
        PatchStep<T> step;
        try {
            step = patch(*latest, p);
        } catch (...) {
            // An exception from the patch step reaches the listener as a failed outcome, and
            // `latest` keeps its value.
            listener(Outcome<T>(std::current_exception()));
            return;
        }
        if (step.kind == PatchStep<T>::Kind::reload) {
            refresh();
        } else if (step.kind == PatchStep<T>::Kind::changed) {
            // `latest` is updated before the listener is called, so a patch that follows builds on
            // this one instead of on the older value.
            latest = std::move(step.value);
            listener(Outcome<T>(*latest));
        }
    }

    // A song saved (its change notice was not taken): read that song alone
    // when the latest value stands; a load in flight may have begun before
    // the save, so it runs again.
    void onSongSaved(const std::string& songUuid) {
        // Called only for streams that were given `loadSong`. The single read uses the same
        // `loading` and `dirty` flags as a whole load, so the two never overlap.
        if (cancelled) return;
        if (loading) {
            dirty = true;
            return;
        }
        if (!latest) {
            refresh();
            return;
        }
        // Set before the read starts: patches arriving from here on are queued and applied to the
        // result, and another save marks the run dirty.
        loading = true;
        dirty = false;
        pending.clear();
        auto self = this->shared_from_this();
        // The captured `self` keeps the run alive until the read answers, even if the subscription
        // has been dropped.
        loadSong(*latest, songUuid, [self](Outcome<std::optional<T>> outcome) {
            if (self->cancelled) {
                self->loading = false;
                return;
            }
            // A failed read is not reported to the listener; the whole load takes over and reports
            // its own outcome. `loading` is still true here, so runOnce() is called directly,
            // since refresh() would only mark the run dirty.
            if (!outcome.ok() || !outcome.value()) {
                self->runOnce();
                return;
            }
            // Goes through loaded() like a whole load, so queued patches and a dirty mark are
            // honoured.
            self->loaded(Outcome<T>(std::move(*outcome.value())));
        });
    }

    // Any number of calls during a load collapse into one further load: three notices in that time
    // set `dirty` three times and lead to a single rerun.
    void refresh() {
        if (cancelled) return;
        if (loading) {
            dirty = true;
            return;
        }
        loading = true;
        runOnce();
    }

    // Expects `loading` to be true already. The flags are cleared before the load begins, so
    // whatever sets them afterwards is newer than its start.
    void runOnce() {
        dirty = false;
        pending.clear();
        auto self = this->shared_from_this();
        load([self](Outcome<T> outcome) { self->loaded(std::move(outcome)); });
    }

    // Every load and every successful single song read ends here. It replays the queued patches,
    // delivers the value if it still stands, and then either runs again or frees the run for the
    // next request.
    void loaded(Outcome<T> outcome) {
        if (cancelled) {
            loading = false;
            return;
        }
        if (!outcome.ok()) {
            // Cleared before the listener is called, so a refresh coming from inside the listener
            // starts a load instead of only setting `dirty`.
            loading = false;
            listener(std::move(outcome));
            return;
        }
        T value = std::move(outcome.value());
        try {
            // The load may have read its rows before or after these writes; applying the patches
            // in arrival order leaves the newest value in either case.
            for (const auto& p : pending) {
                auto step = patch(value, p);
                if (step.kind == PatchStep<T>::Kind::reload) {
                    // The value can no longer be corrected by patches, so the remaining ones are
                    // skipped and the load is run again.
                    dirty = true;
                    break;
                }
                if (step.kind == PatchStep<T>::Kind::changed) value = std::move(*step.value);
            }
        } catch (...) {
            loading = false;
            listener(Outcome<T>(std::current_exception()));
            return;
        }
        // An overtaken value is neither delivered nor stored, so the listener keeps the earlier
        // one until the rerun ends.
        if (!dirty) {
            latest = value;
            listener(Outcome<T>(std::move(value)));
        }
        // Tested again rather than as an else branch: `loading` is still true during the listener
        // call above, so a refresh made there sets `dirty`, and the listener may also have
        // cancelled the stream.
        if (dirty && !cancelled) {
            runOnce();
        } else {
            loading = false;
        }
    }

    // A load in flight is not stopped; its callback finds `cancelled` set and drops the result.
    void cancel() {
        cancelled = true;
        notices.cancel();
        sink.reset();
    }
};

}  // namespace


namespace {

// With `loadSong`, the stream reads a song saved alone (a notice naming it
// with kSongSavedMarker) instead of loading again.
template <typename T>
StreamSubscription watchPatchedImpl(AppDatabase& database, GMainContext* context,
                                    std::vector<std::weak_ptr<std::function<void(const MetadataPatch&)>>>& patchSinks,
                                    std::function<void(RepositoryDone<T>)> load,
                                    std::function<PatchStep<T>(const T&, const MetadataPatch&)> patch,
                                    StreamListener<T> listener,
                                    std::function<void(const T&, const std::string&, RepositoryDone<std::optional<T>>)>
                                        loadSong = nullptr) {
    // The subscription returned at the end and any load in flight own the run. The callbacks
    // stored inside it hold only the weak pointer, as a strong one would make the run keep itself
    // alive.
    auto run = std::make_shared<PatchedRun<T>>();
    run->load = std::move(load);
    run->patch = std::move(patch);
    run->loadSong = std::move(loadSong);
    run->listener = std::move(listener);
    std::weak_ptr<PatchedRun<T>> weak = run;
    const bool songSaves = static_cast<bool>(run->loadSong);
    // Registered before the first load starts, so a write that lands during that load marks it
    // dirty and is not missed.
    run->notices = database.updates()->listen(
        [weak, songSaves](const TableSet& notice) {
            auto live = weak.lock();
            if (!live) return;
            if (songSaves) {
                // A save of one song (see kSongSavedMarker): that song is read alone.
                std::vector<std::string> saved;
                for (const auto& name : notice) {
                    if (name.starts_with(kSongSavedMarker)) saved.push_back(name.substr(kSongSavedMarker.size()));
                }
                // Exactly one saved song is read alone, and the return keeps the table names in
                // the same notice from causing a whole load as well. With two or more, the table
                // names below decide.
                if (saved.size() == 1) {
                    live->onSongSaved(saved.front());
                    return;
                }
            }
            if (SqliteScoreRepository::touches(notice, libraryTableNames())) live->refresh();
        },
        context);
    run->sink = std::make_shared<std::function<void(const MetadataPatch&)>>([weak](const MetadataPatch& p) {
        if (auto live = weak.lock()) live->onPatch(p);
    });
    // Entries of cancelled streams are removed here, when the next stream starts, so the list does
    // not grow with every listen.
    std::erase_if(patchSinks, [](const auto& w) { return w.expired(); });
    patchSinks.push_back(run->sink);
    run->refresh();
    return StreamSubscription([run] { run->cancel(); });
}

// The library list with one song read again and put back in title order;
// none when that order is not certain (another song of the same title, whose
// order among equals a whole read decides). Worker thread.
std::optional<std::vector<Score>> withSongReadAgain(DatabaseSession& session, const std::vector<Score>& list,
                                                    const std::string& songUuid) {
    // A song whose row is gone gives no id, so `fresh` stays empty and the result is the list
    // without that song.
    auto ids = session.select("SELECT id FROM songs WHERE uuid = ?", {songUuid});
    std::vector<Score> fresh;
    if (!ids.empty()) fresh = librarySortedByTitle(session, std::to_string(ids.front().readInt("id")));
    // One song is expected to give at most one record; with more, the single insertion below would
    // not do, so a whole load is asked for.
    if (fresh.size() > 1) return std::nullopt;
    std::vector<Score> out;
    out.reserve(list.size() + fresh.size());
    // Dropping the old record first matters when the title changed: the song may belong elsewhere,
    // and the remaining records keep their order, which the binary search needs.
    for (const auto& score : list) {
        if (score.songUuid() != songUuid) out.push_back(score);
    }
    if (fresh.empty()) return out;
    const std::string title = text::asciiLower(fresh.front().title());
    // Finds the first record whose lower-cased title is not less than the new one. With "Alba" and
    // "Cielo" in the list, "Brezza" gives the position of "Cielo" and is inserted before it.
    auto at = std::lower_bound(out.begin(), out.end(), title, [](const Score& score, const std::string& key) {
        return text::asciiLower(score.title()) < key;
    });
    // Checking this one record is enough, because lower_bound stops at the first equal title. A
    // fresh "alba" beside a listed "Alba" returns none, and onSongSaved() falls back to a whole
    // load.
    if (at != out.end() && text::asciiLower(at->title()) == title) return std::nullopt;
    out.insert(at, std::move(fresh.front()));
    return out;
}

// The patch step of a per-song list; `reloadOnAccess` for lists ordered by
// last access, which any opening may reorder.
std::function<PatchStep<std::vector<Score>>(const std::vector<Score>&, const MetadataPatch&)> songListPatch(
    bool reloadOnAccess) {
    // Translates the three results of patchSongList into steps, so that an unaffected list causes
    // no event.
    return [reloadOnAccess](const std::vector<Score>& list, const MetadataPatch& p) {
        bool changed = false;
        auto result = SqliteScoreRepository::patchSongList(list, p, reloadOnAccess, &changed);
        if (!result) return PatchStep<std::vector<Score>>::reload();
        if (!changed) return PatchStep<std::vector<Score>>::same();
        return PatchStep<std::vector<Score>>::changedTo(std::move(*result));
    };
}

}  // namespace

// The one stream here that passes a `loadSong`, so saving a song rereads that song and not the
// library. Opening a song does not reorder a title list, hence songListPatch(false).
StreamSubscription SqliteScoreRepository::watchScores(StreamListener<std::vector<Score>> listener) {
    AppDatabase* db = &_database;
    GMainContext* context = _options.context;
    return watchPatchedImpl<std::vector<Score>>(
        _database, context, _shared->patchSinks,
        [db, context](RepositoryDone<std::vector<Score>> done) {
            db->runThen(
                [](DatabaseSession& session) { return librarySortedByTitle(session, std::nullopt); },
                std::move(done), context);
        },
        songListPatch(false), std::move(listener),
        [db, context](const std::vector<Score>& latest, const std::string& songUuid,
                      RepositoryDone<std::optional<std::vector<Score>>> done) {
            // The records are immutable and shared: the copy is a list of handles.
            db->runThen(
                [list = latest, songUuid](DatabaseSession& session) { return withSongReadAgain(session, list, songUuid); },
                std::move(done), context);
        });
}

// Loads through viewerLoadScore. No `loadSong` is passed, so a saved song reaches this stream
// through the table names in its notice, as a whole load of the one score.
StreamSubscription SqliteScoreRepository::watchScoreById(std::string uuid,
                                                        StreamListener<std::optional<Score>> listener) {
    return watchPatchedImpl<std::optional<Score>>(
        _database, _options.context, _shared->patchSinks,
        [this, uuid](RepositoryDone<std::optional<Score>> done) { viewerLoadScore(uuid, std::move(done)); },
        [](const std::optional<Score>& value, const MetadataPatch& p) {
            // The score was not found by the last load; a patch cannot create it, so only a load
            // can change this value.
            if (!value) return PatchStep<std::optional<Score>>::same();
            auto patched = patchedOrNone(*value, p);
            if (!patched) return PatchStep<std::optional<Score>>::same();
            return PatchStep<std::optional<Score>>::changedTo(std::move(patched));
        },
        std::move(listener));
}

// The summaries are not patched in place: each patch, whichever song it names, reads the versions
// again through viewerRead.
StreamSubscription SqliteScoreRepository::watchVersions(std::string songUuid,
                                                       StreamListener<std::vector<ScoreVersionSummary>> listener) {
    using List = std::vector<ScoreVersionSummary>;
    return watchPatchedImpl<List>(
        _database, _options.context, _shared->patchSinks,
        [this, songUuid](RepositoryDone<List> done) {
            viewerRead<List>(
                [songUuid](DatabaseSession& session) { return score_reads::loadVersions(session, songUuid); },
                std::move(done));
        },
        [](const List&, const MetadataPatch&) { return PatchStep<List>::reload(); }, std::move(listener));
}

StreamSubscription SqliteScoreRepository::watchRecentlyAccessedScores(int limit,
                                                                     StreamListener<std::vector<Score>> listener) {
    AppDatabase* db = &_database;
    GMainContext* context = _options.context;
    // Built once and shared by every load of this stream. The uuid breaks ties between equal
    // access times, so repeated loads give the same order.
    auto sql = std::make_shared<const std::string>(score_reads::scoresWithRelationsSql(
        "scores.last_accessed_at IS NOT NULL",
        "ORDER BY julianday(scores.last_accessed_at) DESC, scores.uuid ASC"));
    // A negative limit becomes 0 and yields an empty list; cast directly, -1 would turn into a
    // huge size and lift the limit.
    std::size_t wanted = static_cast<std::size_t>(std::max(limit, 0));
    return watchPatchedImpl<std::vector<Score>>(
        _database, context, _shared->patchSinks,
        [db, context, sql, wanted](RepositoryDone<std::vector<Score>> done) {
            db->runThen(
                [sql, wanted](DatabaseSession& session) {
                    // The limit counts songs, so it is applied after grouping. A LIMIT of 2 on the
                    // version rows could be used up by two versions of one song.
                    auto songs = representatives(score_reads::groupScores(session.select(*sql)));
                    if (songs.size() > wanted) songs.erase(songs.begin() + static_cast<std::ptrdiff_t>(wanted), songs.end());
                    return songs;
                },
                std::move(done), context);
        },
        songListPatch(true),
        std::move(listener));
}

// Passes on the complete notice, not just the two table names tested. Metadata patches do not
// reach this listener, because touches() rejects notices with their marker.
StreamSubscription SqliteScoreRepository::watchLibraryWrites(StreamListener<TableSet> listener) {
    auto handle = std::make_shared<WatchHandle>(_database.updates()->listen(
        [listener = std::move(listener)](const TableSet& notice) {
            static const TableSet kWritten{"scores", "songs"};
            if (touches(notice, kWritten)) listener(Outcome<TableSet>(notice));
        },
        _options.context));
    return StreamSubscription([handle] { handle->cancel(); });
}

void SqliteScoreRepository::getLibraryFirstPage(RepositoryDone<std::vector<Score>> done) {
    _database.runThen(
        [](DatabaseSession& session) { return firstPage(session); },
        std::move(done), _options.context);
}

void SqliteScoreRepository::getScoresWithoutDuration(RepositoryDone<std::vector<Score>> done) {
    _database.runThen(
        [](DatabaseSession& session) {
            return library_reads::readVersions(session, kWithoutDuration);
        },
        std::move(done), _options.context);
}

// ---- metadata writes ------------------------------------------------------

namespace {

// The song behind a version: its id for updating the row, its uuid for addressing the patch.
struct VersionRef {
    std::int64_t songId;
    std::string songUuid;
};

// Deleted rows are not excluded: a write names a version the caller holds.
std::optional<VersionRef> versionRef(DatabaseSession& session, const std::string& uuid) {
    auto rows = session.select(
        "SELECT scores.song_id AS song_id, songs.uuid AS song_uuid FROM scores"
        " INNER JOIN songs ON songs.id = scores.song_id WHERE scores.uuid = ? LIMIT 1",
        {uuid});
    if (rows.empty()) return std::nullopt;
    return VersionRef{rows.front().readInt("song_id"), rows.front().readText("song_uuid")};
}

}  // namespace

// Sends a change two ways: the patch itself to the patched streams, and a marked table notice for
// other listeners, which touches() makes those streams ignore.
void SqliteScoreRepository::publish(MetadataPatch patch, std::string_view table) {
    // A copy, because a stream started before delivery adds to the list and prunes it. Such a
    // stream is not in the copy, but its first load starts after the write.
    auto sinks = _shared->patchSinks;
    // Delivered after the writing call's current step, like any stream event.
    postToMainContext(_options.context, [sinks, patch] {
        for (const auto& weak : sinks) {
            // A stream cancelled between posting and delivery has released its sink, so the lock
            // fails and it gets nothing.
            if (auto sink = weak.lock()) (*sink)(patch);
        }
    });
    _database.notifyUpdates(TableSet{std::string(table), std::string(kMetadataPatchMarker)});
}

// Common path of the metadata writes: `write` returns the song's uuid, or none if nothing was
// written; a written change is published, and only then is the caller answered. `table` is kept as
// a view until the write answers, so it must outlive the call, as the literals passed below do.
template <typename T>
void SqliteScoreRepository::writeMetadata(Work<std::optional<std::string>> write,
                                          std::function<MetadataPatch(std::string)> patchOf, std::string_view table,
                                          T (*answer)(bool written), RepositoryDone<T> done) {
    // Watches for the repository's end: once Shared is gone, publish() is not called, since it
    // would use `this`, yet the caller still gets its answer.
    std::weak_ptr<Shared> alive = _shared;
    _database.runThen(
        std::move(write),
        [this, alive, patchOf = std::move(patchOf), table, answer,
         done = std::move(done)](Outcome<std::optional<std::string>> outcome) {
            bool written = outcome.ok() && outcome.value().has_value();
            if (written && !alive.expired()) publish(patchOf(*outcome.value()), table);
            // The callback is optional; publishing has already happened by this point.
            if (!done) return;
            if (outcome.ok()) {
                done(Outcome<T>(answer(written)));
            } else {
                done(Outcome<T>(outcome.error()));
            }
        },
        _options.context);
}

void SqliteScoreRepository::markAsAccessed(std::string uuid, RepositoryDone<std::monostate> done) {
    // Taken once, so the stored row and the patch carry the same moment.
    DateTime now = _options.clock();
    writeMetadata<std::monostate>(
        [uuid, now](DatabaseSession& session) -> std::optional<std::string> {
            auto ref = versionRef(session, uuid);
            if (!ref) return std::nullopt;
            // The empty table set leaves the announcement to publish(); naming "scores" here would
            // make the streams load again for a change they receive as a patch. `updated_at` is
            // left alone, as opening a score does not edit it.
            session.execute("UPDATE scores SET last_accessed_at = ? WHERE uuid = ?",
                            {columns::toSql(now), uuid}, TableSet{});
            return ref->songUuid;
        },
        [uuid, now](std::string songUuid) {
            return MetadataPatch{.kind = MetadataPatch::Kind::accessed,
                                 .versionUuid = uuid,
                                 .songUuid = std::move(songUuid),
                                 .accessTime = toTimePoint(now)};
        },
        "scores", [](bool) { return std::monostate{}; }, std::move(done));
}

void SqliteScoreRepository::updateCoverArtPath(std::string uuid, std::string coverPath,
                                               RepositoryDone<std::monostate> done) {
    DateTime now = _options.clock();
    writeMetadata<std::monostate>(
        [uuid, coverPath, now](DatabaseSession& session) -> std::optional<std::string> {
            auto ref = versionRef(session, uuid);
            if (!ref) return std::nullopt;
            // Writes the song's row, found through the version, so one call changes the cover for
            // all versions of that song.
            session.execute("UPDATE songs SET cover_art_path = ?, updated_at = ? WHERE id = ?",
                            {coverPath, columns::toSql(now), ref->songId}, TableSet{});
            return ref->songUuid;
        },
        [uuid, coverPath](std::string songUuid) {
            return MetadataPatch{.kind = MetadataPatch::Kind::cover,
                                 .versionUuid = uuid,
                                 .songUuid = std::move(songUuid),
                                 .coverPath = coverPath};
        },
        "songs", [](bool) { return std::monostate{}; }, std::move(done));
}

void SqliteScoreRepository::fillEmptyDuration(std::string uuid, int seconds, RepositoryDone<bool> done) {
    // A duration of zero or less is answered with false without touching the database. The answer
    // is posted, so the callback runs after this call, as it does on the normal path.
    if (seconds <= 0) {
        postToMainContext(_options.context, [done = std::move(done)] {
            if (done) done(Outcome<bool>(false));
        });
        return;
    }
    DateTime now = _options.clock();
    writeMetadata<bool>(
        [uuid, seconds, now](DatabaseSession& session) -> std::optional<std::string> {
            auto ref = versionRef(session, uuid);
            if (!ref) return std::nullopt;
            // Test and write are one statement, so a duration already present is not overwritten.
            // If the row holds 215 and 180 is offered, no row changes, no patch goes out and the
            // caller gets false.
            auto changed = session.execute(
                "UPDATE scores SET duration_sec = ?, updated_at = ? WHERE uuid = ? AND duration_sec IS NULL"
                " AND deleted_at IS NULL",
                {std::int64_t{seconds}, columns::toSql(now), uuid}, TableSet{});
            if (changed == 0) return std::nullopt;
            return ref->songUuid;
        },
        [uuid, seconds](std::string songUuid) {
            return MetadataPatch{.kind = MetadataPatch::Kind::duration,
                                 .versionUuid = uuid,
                                 .songUuid = std::move(songUuid),
                                 .durationSec = seconds};
        },
        "scores", [](bool written) { return written; }, std::move(done));
}

}  // namespace bramet
