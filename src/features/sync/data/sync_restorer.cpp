/*
 * Takes the library back to a restore point, wholly or for chosen songs. A restore syncs first,
 * builds the target from the point's file, uploads a copy of the present library, brings in the
 * blobs the target needs, writes the target in one transaction and syncs again. The storage work
 * it depends on comes before the write, so a failure there leaves the tables as the first round
 * left them. fetchMissing hands the library it read to apply through `_held`; apply has the tables
 * read afresh when something was written in between.
 */
#include "features/sync/data/sync_restorer.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/sync/data/blob_store.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/library_snapshot_writer.hpp"
#include "features/sync/data/local_sync_cycle.hpp"
#include "features/sync/data/sync_database_task.hpp"
#include "features/sync/data/sync_gzip.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_round_outcome.hpp"
#include "features/sync/domain/sync_state_codec.hpp"
#include "features/sync/domain/sync_storage.hpp"
#include "features/sync/domain/sync_text.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet {

namespace {

constexpr const char* kRestorerTag = "Sync";

std::int64_t restorerCountKind(const LibrarySnapshot& view, std::string_view kind) {
    std::int64_t n = 0;
    for (const auto& entry : view.rows()) {
        if (entry.first.kind() == kind) ++n;
    }
    return n;
}

// A point's file as another device's state file: capped gunzip, strict
// UTF-8 (kept lone surrogates allowed, as every state file may hold them),
// then the codec. Worker thread.
LibrarySnapshot restorerViewOfFile(const std::string& bytes, const SyncSchema& schema) {
    const std::string text = syncGunzip(bytes);
    if (!synctext::isSyncText(text)) throw SyncFormatError("versione: testo non UTF-8");
    const DecodedSyncState decoded = SyncStateCodec::decodeWithDevice(text);
    return plainView(decoded.state, schema);
}

// What tells a library read from one written since: the rows this
// connection has changed and the commits of other connections it has seen.
struct RestorerWriteMark {
    // Neither number is enough alone: total_changes() does not see other connections, and
    // data_version does not move for this connection's own commits. From {120, 4}, a one-row
    // update here gives 121, while a commit elsewhere changes the 4. Both are counted per
    // connection, so marks can be compared only when taken on the same one.
    std::int64_t changes = 0;
    std::int64_t dataVersion = 0;
    friend bool operator==(const RestorerWriteMark&, const RestorerWriteMark&) = default;
};

RestorerWriteMark restorerWriteMarkIn(DatabaseSession& session) {
    RestorerWriteMark mark;
    mark.changes = session.select("SELECT total_changes() AS c").front().readInt("c");
    mark.dataVersion = session.select("PRAGMA data_version").front().readInt("data_version");
    return mark;
}

}  // namespace

// What the before-restore point is made of, read from the shadow in one job.
struct SyncRestorer::HeldLibrary {
    // Taken just before `cur` was read; apply may use `cur` only while a new mark still equals
    // this one.
    RestorerWriteMark mark;
    LibrarySnapshot cur;
};

struct SyncRestorer::BeforeView {
    std::int64_t songs = 0;
    std::int64_t setlists = 0;
    std::string hash;
};

SyncRestorer::SyncRestorer(LocalSyncCycle& cycle, SyncStorage& storage, BlobStore& blobs, const SyncSchema& schema,
                           DeviceInfoSource deviceInfo, RoundFunction round, WallClock wallClockMs)
    : _cycle(cycle),
      _storage(storage),
      _blobs(blobs),
      _schema(schema),
      _deviceInfo(std::move(deviceInfo)),
      _round(std::move(round)),
      _wallClockMs(std::move(wallClockMs)) {}

SyncRestorer::~SyncRestorer() = default;

// Shares the cycle's keys when both use the same store object, compared by address; otherwise
// builds keys for this store on first use and keeps them. Worker jobs hold the returned reference,
// so the restorer must not be destroyed while one runs.
LibraryBlobKeys& SyncRestorer::keys() {
    if (&_blobs == &_cycle.blobs()) return _cycle.blobKeys();
    if (!_ownKeys) _ownKeys = std::make_unique<BlobStoreKeys>(_blobs);
    return *_ownKeys;
}

// The first match decides: a report with both a storage failure and a format too new is thrown as
// the storage problem. Of several failures, the first gives the message.
void SyncRestorer::checkRound(const SyncReport& report) {
    if (!report.failures.empty()) throw storageProblem(report.failures.front());
    if (report.unsupported) throw SyncRestoreException(SyncRestoreProblem::unsupported, *report.unsupported);
    if (report.formatTooNew) throw SyncRestoreException(SyncRestoreProblem::formatTooNew, "formato più nuovo");
    if (report.deviceIdCollision) throw SyncRestoreException(SyncRestoreProblem::collision, "identificativo doppio");
}

// Failures arrive as plain text, at times with a prefix such as "list versions: ", so the
// lost-permission text is searched for anywhere in the message. Whatever lacks it counts as a
// network problem.
SyncRestoreException SyncRestorer::storageProblem(const std::string& message) {
    const bool permission = message.find(kSyncPermissionLostText) != std::string::npos;
    return SyncRestoreException(permission ? SyncRestoreProblem::permission : SyncRestoreProblem::network, message);
}

void SyncRestorer::report(SyncRestoreStep step) const {
    if (_onStep) _onStep(step);
}

DateTime SyncRestorer::now() const { return DateTime::fromMillisecondsSinceEpoch(_wallClockMs(), false); }

// One restore at a time on a restorer: `_onStep` and `_held` are members that a second call
// running alongside would overwrite.
Task<SyncRestoreResult> SyncRestorer::restore(SyncVersion version, StepCallback onStep,
                                              std::optional<std::set<std::string>> onlySongs) {
    _onStep = std::move(onStep);

    report(SyncRestoreStep::syncing);
    {
        // The before-restore point is packed from the shadow, so this round has to bring the
        // shadow up to date first. A report with a problem ends the restore here, before the
        // point's file is even looked up.
        auto running = _round();
        const SyncReport first = co_await running;
        checkRound(first);
    }

    report(SyncRestoreStep::downloading);
    auto loading = loadView(version);
    LibrarySnapshot target = co_await loading;
    // An empty set still takes this path; only without a set is the whole point the target. The
    // library is read after the round, so that the target is planned against what the round
    // brought in.
    if (onlySongs) {
        auto reading = readLibrary();
        const LibrarySnapshot current = co_await reading;
        const std::vector<std::string> chosen(onlySongs->begin(), onlySongs->end());
        auto planning = runOnWorkerThread(
            [current, version = target, chosen] { return partialTarget(current, version, chosen); });
        target = co_await planning;
    }

    report(SyncRestoreStep::savingBefore);
    auto saving = writeBefore();
    std::string beforeName = co_await saving;

    report(SyncRestoreStep::downloading);
    auto fetching = fetchMissing(target);
    co_await fetching;

    report(SyncRestoreStep::writing);
    auto applying = apply(target);
    co_await applying;

    report(SyncRestoreStep::publishing);
    // The rows are committed by now, so this round's report is not put through checkRound as the
    // first one's was.
    try {
        auto publishing = _round();
        co_await publishing;
    } catch (const SyncRestoreException& failure) {
        // The restore stands; the next run publishes it.
        AppLogger::debug("Sync: giro dopo il ritorno non riuscito: " + failure.toString(), kRestorerTag);
    }
    co_return SyncRestoreResult{std::move(beforeName)};
}

Task<std::vector<RestoreSongChoice>> SyncRestorer::songsOf(SyncVersion version) {
    auto loading = loadView(version);
    const LibrarySnapshot view = co_await loading;
    auto reading = readLibrary();
    const LibrarySnapshot current = co_await reading;
    auto choosing = runOnWorkerThread([current, view] { return songChoices(current, view); });
    co_return co_await choosing;
}

// Looks the point up by its exact name and tries the copies in listing order; the first that
// downloads and decodes is used.
Task<LibrarySnapshot> SyncRestorer::loadView(const SyncVersion& version) {
    std::vector<RemoteFile> listed;
    try {
        auto listing = _storage.list(kVersionsFolder);
        listed = co_await listing;
    } catch (const SyncStorageException& failure) {
        throw storageProblem(failure.message());
    }
    std::vector<RemoteFile> copies;
    for (auto& file : listed) {
        if (file.name == version.name()) copies.push_back(std::move(file));
    }
    if (copies.empty()) {
        throw SyncRestoreException(SyncRestoreProblem::unreadable, "versione " + version.name() + " non trovata");
    }

    // Holds the problem of the last copy tried. If the first of two copies is damaged and the
    // second has a newer format, the caller gets formatTooNew.
    std::optional<SyncRestoreException> lastProblem;
    for (const RemoteFile& copy : copies) {
        std::string bytes;
        try {
            auto downloading = _storage.download(copy);
            bytes = co_await downloading;
        } catch (const SyncStorageException& failure) {
            lastProblem = storageProblem(failure.message());
            continue;
        }
        try {
            auto decoding = runOnWorkerThread(
                [bytes = std::move(bytes), &schema = _schema] { return restorerViewOfFile(bytes, schema); });
            co_return co_await decoding;
        } catch (const SyncFormatTooNewException&) {
            lastProblem = SyncRestoreException(SyncRestoreProblem::formatTooNew, "formato più nuovo");
        } catch (const SyncFormatError& error) {
            lastProblem =
                SyncRestoreException(SyncRestoreProblem::unreadable, version.name() + ": " + std::string(error.what()));
        }
    }
    // There is at least one copy, and a failure that lets the loop go on has set lastProblem, so
    // it holds a value here.
    throw *lastProblem;
}

// Reads the library tables, not the shadow, so edits that no pass has taken in yet are included.
Task<LibrarySnapshot> SyncRestorer::readLibrary() {
    LibraryBlobKeys& keys = this->keys();
    return syncDatabaseTask(_cycle.database(),
                            [&keys](DatabaseSession& session) { return LibrarySnapshotReader(session, keys).read(); });
}

Task<std::optional<SyncDeviceInfo>> SyncRestorer::readDeviceInfo() {
    if (!_deviceInfo) co_return std::nullopt;
    try {
        auto asking = _deviceInfo();
        co_return co_await asking;
    } catch (const std::exception& error) {
        // The point is still written, only without the device's name.
        AppLogger::debug(std::string("Sync: nome del dispositivo non letto: ") + error.what(), kRestorerTag);
    }
    co_return std::nullopt;
}

Task<std::string> SyncRestorer::writeBefore() {
    const SyncSchema& schema = _schema;
    LocalSyncCycle& cycle = _cycle;
    auto reading = syncDatabaseTask(_cycle.database(), [&schema, &cycle](DatabaseSession& session) {
        const SyncShadowStore shadow(schema);
        shadow.migrateLegacyIfNeeded(session);
        if (!shadow.exists(session)) throw SyncRestoreException(SyncRestoreProblem::notReady, "nessuna ombra");
        // The round just run mostly holds the shadow it stored.
        const LibrarySnapshot view = plainView(cycle.shadowIn(session), schema);
        return BeforeView{restorerCountKind(view, "song"), restorerCountKind(view, "setlist"),
                          SyncVersion::hashOfView(view)};
    });
    const BeforeView before = co_await reading;

    auto asking = readDeviceInfo();
    const std::optional<SyncDeviceInfo> device = co_await asking;

    // The last argument marks the point as taken before a restore, so dailyVersion does not take
    // it for the day's own point. It is uploaded without comparing hashes, even if the newest
    // point holds the same library.
    const std::string name =
        SyncVersion::fileName(now(), _cycle.node(), before.hash, before.songs, before.setlists, true);
    // The text and its gzip are made in one job, so the whole text never
    // crosses to the main loop.
    auto packing = syncDatabaseTask(_cycle.database(), [&schema, device](DatabaseSession& session) {
        return syncGzip(SyncShadowStore(schema).assembleText(session, device, {}));
    });
    std::string bytes = co_await packing;
    try {
        auto creating = _storage.create(kVersionsFolder, name, std::move(bytes));
        co_await creating;
    } catch (const SyncStorageException& failure) {
        throw storageProblem(failure.message());
    }
    co_return name;
}

// Finds the blobs the target needs and the store lacks, downloads them, and leaves the library it
// read in `_held` for apply. A normal return means that the blobs found missing were stored and
// flushed.
Task<void> SyncRestorer::fetchMissing(const LibrarySnapshot& target) {
    BlobStore& blobs = _blobs;
    LibraryBlobKeys& blobKeys = keys();
    AppDatabase& database = _cycle.database();
    std::vector<MissingBlob> missing;
    // A library left from an earlier call must not reach apply if the read below throws.
    _held.reset();
    try {
        auto asking = syncDatabaseTask(database, [&database, &blobs, &blobKeys, target](DatabaseSession& session) {
            // The mark first: a write while the tables are read shows in it.
            auto held = std::make_shared<HeldLibrary>();
            held->mark = restorerWriteMarkIn(session);
            held->cur = LibrarySnapshotReader(session, blobKeys).read();
            auto found = LibrarySnapshotWriter(database, snapshotWriterSources(blobs, &blobKeys))
                             .missingBlobsIn(session, target, &held->cur);
            return std::pair(std::move(found), std::shared_ptr<const HeldLibrary>(std::move(held)));
        });
        auto [found, held] = co_await asking;
        missing = std::move(found);
        _held = std::move(held);
    } catch (const UnsupportedSyncValueException& error) {
        throw SyncRestoreException(SyncRestoreProblem::unsupported, error.message());
    }
    if (missing.empty()) co_return;

    // Several missing entries can name one hash; a key is fetched once, in first-seen order: a, b,
    // a gives a, b.
    std::vector<std::string> keys;
    for (const MissingBlob& blob : missing) {
        if (std::find(keys.begin(), keys.end(), blob.hash) == keys.end()) keys.push_back(blob.hash);
    }

    std::vector<RemoteFile> listed;
    try {
        auto listing = _storage.list(kBlobsFolder);
        listed = co_await listing;
    } catch (const SyncStorageException& failure) {
        throw storageProblem(failure.message());
    }

    // A key can end in three ways. A copy with the right bytes stores it, even after another copy
    // failed to download. If none does and a download failed, that problem is thrown, since the
    // right file may still be there. If no copy is listed, or the downloaded bytes were all wrong,
    // the key is absent and the loop goes on, so the error can name all such keys.
    std::vector<std::string> absent;
    for (const std::string& key : keys) {
        bool stored = false;
        std::optional<SyncRestoreException> lastProblem;
        for (const RemoteFile& file : listed) {
            if (file.name != key) continue;
            std::string bytes;
            try {
                auto downloading = _storage.download(file);
                bytes = co_await downloading;
            } catch (const SyncStorageException& failure) {
                lastProblem = storageProblem(failure.message());
                continue;
            }
            // A copy whose bytes are not the key's is never kept.
            auto keeping = runOnWorkerThread([&blobs, key, bytes = std::move(bytes)] {
                if (ScoreContentHash::ofBytes(bytes) != key) return false;
                blobs.saveDownloaded(key, bytes);
                return true;
            });
            stored = co_await keeping;
            if (stored) break;
        }
        if (stored) continue;
        if (lastProblem) throw *lastProblem;
        absent.push_back(key);
    }
    // The names of the blobs just stored reach the disk before the library
    // is written to need them.
    auto flushing = runOnWorkerThread([&blobs] {
        blobs.flushDownloaded();
        return true;
    });
    co_await flushing;
    // Thrown after the flush, so the blobs that did arrive are kept for another attempt. With keys
    // a and b absent the message is "2 file mancanti sullo storage: a, b".
    if (!absent.empty()) {
        std::string joined;
        for (const std::string& key : absent) {
            if (!joined.empty()) joined += ", ";
            joined += key;
        }
        throw SyncRestoreException(SyncRestoreProblem::missingFiles,
                                   std::to_string(absent.size()) + " file mancanti sullo storage: " + joined);
    }
}

Task<void> SyncRestorer::apply(const LibrarySnapshot& target) {
    BlobStore& blobs = _blobs;
    LibraryBlobKeys& keys = this->keys();
    const SyncSchema& schema = _schema;
    AppDatabase& database = _cycle.database();
    const std::string node = _cycle.node();
    // Moved out of the member, so the library that was read serves one write at most.
    std::shared_ptr<const HeldLibrary> held = std::move(_held);
    auto writing = syncDatabaseTask(database, [&database, &blobs, &keys, &schema, node, target,
                                               held](DatabaseSession& session) {
        // This first transaction makes sure there is a shadow and picks the stamp given to the
        // write: the stored one or, where there is none, a zero stamp of this node. load throws on
        // a "pending" column that does not decode, which ends the restore before the library is
        // written.
        const std::string clock = session.transaction([&] {
            const SyncShadowStore shadow(schema);
            shadow.migrateLegacyIfNeeded(session);
            const SyncLocalState state = SyncLocalStateStore::load(session);
            if (!shadow.exists(session)) throw SyncRestoreException(SyncRestoreProblem::notReady, "nessuna ombra");
            // The stored stamp and waits stay as they are: the restored rows
            // get their stamps from the next local pass.
            return state.lastHlc ? *state.lastHlc : Hlc(0, 0, node).toString();
        });
        // The write is a transaction of its own, not a savepoint inside
        // ours: under an open savepoint SQLite copies every page the write
        // changes into its in-memory statement journal and walks that whole
        // journal again at the end of each statement, which made a restore
        // of 50,000 rows take seconds more. The pass owed goes in with the
        // write, so a restore never lands without it.
        SnapshotWriterSources sources = snapshotWriterSources(blobs, &keys);
        sources.saveLocalState = [](DatabaseSession& inWrite, const std::string& lastHlc,
                                    const PendingWaitsValue& pending) {
            SyncLocalStateStore::save(inWrite, lastHlc, pending);
            // save writes nothing when the stamp and waits are unchanged, so the full pass needs a
            // call of its own. Both use the session of the write and are committed or rolled back
            // with it.
            SyncLocalStateStore::markNeedsFull(inWrite);
        };
        // The write joins a transaction that holds only the check and the
        // write: the library the look for missing files read stands for the
        // write's own read while nothing was written since (a file changed
        // behind the database meanwhile shows at the next pass, as a change
        // made just after the restore would).
        SnapshotWriterOptions options;
        options.joinOpenTransaction = true;
        const LibrarySnapshotWriter writer(database, std::move(sources), std::move(options));
        ApplyReport written;
        try {
            // The comparison and the write share one transaction. If a song was edited during the
            // downloads, total_changes() has grown from, say, 120 to 121, the marks differ, and
            // the null pointer leaves the writer to read the tables itself.
            written = session.transaction([&] {
                const bool unchanged = held && held->mark == restorerWriteMarkIn(session);
                return writer.applyIn(session, target, clock, std::nullopt, unchanged ? &held->cur : nullptr);
            });
        } catch (const UnsupportedSyncValueException& error) {
            throw SyncRestoreException(SyncRestoreProblem::unsupported, error.message());
        }
        // This can still happen after fetchMissing: a blob may disappear from the store between
        // that look and the write.
        if (!written.applied()) {
            throw SyncRestoreException(SyncRestoreProblem::missingFiles,
                                       std::to_string(written.missing.size()) + " file mancanti");
        }
    });
    co_await writing;
}

}  // namespace bramet
