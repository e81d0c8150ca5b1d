// Exports: a full backup of the library and a transfer file of one setlist.
// A full backup reads a copy of the library taken through SQLite's online
// backup on a connection of its own, off the database worker every screen
// queues on: the archive holds one consistent library and no screen waits
// behind it. A transfer file (a few songs) is read in one read transaction
// on the worker. Files are added from disk when the archive is written,
// never all held in memory. A full backup writes library.json into a
// temporary file as it reads the library, a slice of versions at a time, so
// its memory stays the same from a hundred songs to fifty thousand; the
// manifest that comes first in the archive carries the document's checksum,
// known only once the document is complete.

#include <fmt/format.h>
#include <sqlite3.h>


#include <set>
#include <unordered_set>
#include <thread>

#include "core/data/database/app_database.hpp"
#include "core/data/database/app_tables.hpp"
#include "core/data/database/row_view.hpp"
#include "core/data/database/table_instance.hpp"
#include "core/data/services/private_files.hpp"
#include "core/utils/uuid.hpp"
#include "features/backup/data/models/app_settings_json.hpp"
#include "features/backup/data/models/backup_manifest_json.hpp"
#include "features/backup/data/models/library_manifest_json.hpp"
#include "features/backup/data/services/backup_archive.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/data/models/archive_paths.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/collections/data/sqlite_collection_repository.hpp"
#include "features/songs/data/listen_cue_repository.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/sqlite_chord_shape_repositories.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"
#include "features/songs/domain/serializers/chordpro_serializer.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/sync/domain/sha256_stream.hpp"
#include "features/settings/data/sqlite_app_settings_repository.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"

namespace bramet {

namespace fs = std::filesystem;

namespace {

// What one archive holds, read from the library.
struct ArchiveParts {
    // The order matters: the first version of a song gives its uuid to the names of that song's
    // audio files.
    std::vector<Score> versions;
    std::vector<Song> songs;
    std::vector<Setlist> setlists;
    std::vector<SetlistItemEntry> items;
    std::vector<ScoreSettings> settings;
    std::vector<SetlistTag> folders;
    std::vector<Tag> tags;
    std::vector<TombstoneEntry> tombstones;
    std::vector<Collection> collections;
    std::vector<PlaySessionEntry> sessions;
    std::vector<PlayDeviceEntry> devices;
    std::vector<CustomChordShapeEntry> shapes;
    // Keyed by version uuid; a version without an entry is written with empty cues.
    std::map<std::string, ListenCueEntries> cues;
    std::optional<AppSettings> appSettings;
    std::string kind = "full";
    bool includeAudio = true;
};

// The extension of a file name with its dot, from the last dot of the last
// path component; `fallback` when it has none.
std::string extensionOf(const std::string& path, std::string_view fallback) {
    // Only the last path component is searched, so a dot in a folder name is not taken for an
    // extension: "/a.b/take" gets the fallback, "/a.b/take.1.m4a" gives ".m4a".
    auto name = fs::path(path).filename().string();
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return std::string(fallback);
    return name.substr(dot);
}

// An unset path, an empty one and a file system error all count as no file, so the exports skip
// that file and carry on.
bool isFile(const std::optional<std::string>& path) {
    if (!path || path->empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(*path, ec);
}

// The songs of the versions: the live songs among them, in the store's order.
std::vector<Song> songsOf(DatabaseSession& session, const std::vector<Score>& versions) {
    // Reads the songs of the store once and filters them here, which keeps the store's order;
    // without versions the store is not read at all.
    std::set<std::string> wanted;
    for (const auto& v : versions) wanted.insert(v.songUuid());
    std::vector<Song> out;
    if (wanted.empty()) return out;
    for (auto& song : score_reads::songsOf(session)) {
        if (wanted.contains(song.uuid)) out.push_back(std::move(song));
    }
    return out;
}

// `kind` is the word that tells the deletions apart once they share one list: "score", "song",
// "setlist" or "collection". The entries come out in uuid order, as the map holds them.
std::vector<TombstoneEntry> tombstonesOf(const char* kind, const std::map<std::string, DateTime>& stamps) {
    std::vector<TombstoneEntry> out;
    for (const auto& [uuid, at] : stamps) out.push_back({kind, uuid, at});
    return out;
}

std::map<std::string, DateTime> collectionTombstonesIn(DatabaseSession& session) {
    std::map<std::string, DateTime> out;
    for (const auto& row : session.selectAll(tableOf<CollectionsTableTable>(), "deleted_at IS NOT NULL")) {
        if (row.deletedAt) out.emplace(row.uuid, *row.deletedAt);
    }
    return out;
}

std::vector<Collection> liveCollectionsIn(DatabaseSession& session) {
    std::vector<Collection> out;
    for (const auto& row :
         session.selectAll(tableOf<CollectionsTableTable>(), "deleted_at IS NULL", {}, "ORDER BY position, id")) {
        out.push_back(SqliteCollectionRepository::toDomain(row));
    }
    return out;
}

// The version uuids a query gives: the few versions with settings or cues
// are read one by one, instead of asking for every version of the library.
std::unordered_set<std::string> exportUuidsOf(DatabaseSession& session, std::string_view sql) {
    // Each text is copied into the set, so nothing refers to a row after its callback. Null values
    // are skipped and duplicates fall together, such as a version with several cues.
    std::unordered_set<std::string> out;
    session.forEachRow(sql, {}, [&](const RowView& row) {
        if (auto uuid = row.textView(0)) out.emplace(*uuid);
    });
    return out;
}

// A copy of the library file for one export, read through a connection of
// its own and removed with it.
class LibrarySnapshot {
public:
    // Copies the library behind `database` into the folder "backup_snapshot"
    // of the temp folder `temporaryRoot`; none when the library has no file
    // (an in-memory library).
    static std::unique_ptr<LibrarySnapshot> take(AppDatabase& database, const fs::path& temporaryRoot) {
        // The worker is needed only for the name of the file; the copying itself runs on the
        // calling thread. SQLite gives no name or an empty one for a database without a file.
        const std::string source = database.run([](DatabaseSession& session) {
            const char* name = sqlite3_db_filename(session.raw(), "main");
            return std::string(name ? name : "");
        }).get();
        if (source.empty()) return nullptr;
        const fs::path folder = ensurePrivateTempFolder(temporaryRoot, "backup_snapshot");
        // The object exists before the copying starts, so a copy that fails halfway is removed by
        // the destructor. The uuid in the name keeps exports running at the same time apart.
        auto snapshot = std::unique_ptr<LibrarySnapshot>(new LibrarySnapshot(folder / ("library-" + newUuid() + ".sqlite")));
        snapshot->copyFrom(source);
        // Opened only on a finished copy. query_only makes SQLite refuse changes through this
        // connection, and temp_store keeps its temporary tables and indexes in memory.
        snapshot->_database = std::make_unique<ViewerReadDatabase>(std::make_shared<DatabaseConnection>(
            DatabaseConnection::Options{.file = [path = snapshot->_path] { return path; },
                                        .setupStatements = {"PRAGMA query_only = ON", "PRAGMA temp_store = MEMORY"}}));
        return snapshot;
    }
    // Also runs when copyFrom has thrown; `_database` is still empty then and the reset does
    // nothing. Errors go into `ec`, since a side file that was never made is normal and a
    // destructor must not throw.
    ~LibrarySnapshot() {
        _database.reset();  // closes the copy before it goes
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            std::error_code ec;
            fs::remove(fs::path(_path.string() + suffix), ec);
        }
    }
    AppDatabase& database() { return *_database; }

private:
    // Private because an object made this way has neither a copy nor a connection yet; take()
    // supplies both.
    explicit LibrarySnapshot(fs::path path) : _path(std::move(path)) {}

    // The online backup in one step: one read transaction on the source,
    // which under the write-ahead log never holds back the app's writes.
    void copyFrom(const std::string& source) {
        sqlite3* from = nullptr;
        sqlite3* to = nullptr;
        // Reads the message before closing, as the text belongs to the connection. SQLite can hand
        // out a connection even when opening fails, so whatever was opened is closed here. Never
        // returns: the code after a call relies on the throw.
        auto fail = [&](const std::string& what) {
            std::string why = what + ": " + (to ? sqlite3_errmsg(to) : from ? sqlite3_errmsg(from) : "out of memory");
            if (from) sqlite3_close(from);
            if (to) sqlite3_close(to);
            throw std::runtime_error(why);
        };
        if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            fail("cannot open the library for the backup");
        }
        // Lets SQLite wait up to 5 seconds for a lock on the source before it reports busy.
        sqlite3_busy_timeout(from, 5000);
        if (sqlite3_open_v2(_path.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            fail("cannot create the library copy");
        }
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup) fail("cannot start the library copy");
        int rc = SQLITE_OK;
        // A step of -1 copies all remaining pages at once. Busy or locked is tried again up to 200
        // times with 25 ms between, so the pauses add up to 5 seconds at most; any other error
        // ends the loop at once.
        for (int tries = 0;; ++tries) {
            rc = sqlite3_backup_step(backup, -1);
            if (rc == SQLITE_DONE) break;
            if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && tries < 200) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                continue;
            }
            break;
        }
        // Comes before fail(), because a connection cannot be closed while a backup on it is
        // unfinished. The reason of a failed copy stays readable on the destination connection,
        // which is the one fail() asks first.
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) fail("cannot copy the library");
        // The copy is read only here: no write-ahead log of its own is needed.
        sqlite3_exec(to, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(from);
        sqlite3_close(to);
        std::error_code ec;
        // The copy holds the whole library, so only its owner may read or write it. A failure to
        // set this is ignored and the export goes on.
        fs::permissions(_path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    }

    fs::path _path;
    std::unique_ptr<AppDatabase> _database;
};

// Writes the archive at `target`: the JSON documents, then the files.
void writeArchive(const ArchiveParts& parts, const DateTime& now, const std::string& appVersion,
                  const fs::path& appDataFolder, const fs::path& target) {
    // Everything is gathered and encoded in memory before the writer is created: the manifest goes
    // in first but needs the counts and the checksum of the documents behind it. That suits a
    // setlist, whereas a full backup takes the streamed path below.
    LibraryManifest library;
    for (const auto& v : parts.versions) {
        auto cues = parts.cues.find(v.uuid());
        library.scores.push_back(
            LibraryManifestJson::scoreToEntry(v, cues == parts.cues.end() ? ListenCueEntries{} : cues->second));
    }
    for (const auto& s : parts.songs) library.songs.push_back(LibraryManifestJson::songToEntry(s));
    for (const auto& s : parts.setlists) library.setlists.push_back(LibraryManifestJson::setlistToEntry(s));
    library.setlistItems = parts.items;
    for (const auto& s : parts.settings) library.scoreSettings.push_back(LibraryManifestJson::settingsToEntry(s));
    for (const auto& f : parts.folders) library.folders.push_back(LibraryManifestJson::tagToFolderEntry(f));
    for (const auto& t : parts.tags) library.tags.push_back(LibraryManifestJson::scoreTagToEntry(t));
    library.tombstones = parts.tombstones;
    for (const auto& c : parts.collections) library.collections.push_back(LibraryManifestJson::collectionToEntry(c));
    library.playSessions = parts.sessions;
    library.playDevices = parts.devices;
    library.customChordShapes = parts.shapes;
    // No machine's home folder or user name travels with the archive.
    archivePdfPaths(library, appDataFolder);

    // From here on the text is fixed. The checksum is taken over exactly these bytes, and the same
    // string is handed to the writer.
    std::string libraryText = encodeBackupJson(LibraryManifestJson::toJson(library));
    std::optional<std::string> settingsText;
    if (parts.appSettings) {
        try {
            settingsText = encodeBackupJson(AppSettingsJson::toJson(LibraryManifestJson::appSettingsToEntry(*parts.appSettings)));
        } catch (const std::exception&) {
            settingsText.reset();  // the export goes on without settings
        }
    }

    BackupManifest manifest;
    manifest.exportedAt = now.toUtc();
    manifest.appVersion = appVersion;
    // Has to be computed before both texts are moved into the writer further down.
    manifest.sha256 = ScoreContentHash::ofBytes(libraryText + settingsText.value_or(""));
    manifest.totalScores = static_cast<int>(library.scores.size());
    manifest.totalSetlists = static_cast<int>(library.setlists.size());
    manifest.totalScoreSettings = static_cast<int>(library.scoreSettings.size());
    manifest.hasAppSettings = settingsText.has_value();
    manifest.kind = parts.kind;
    // Counted from the versions and not from the song entries: versions of the songs A, A and B
    // give 2.
    std::set<std::string> songs;
    for (const auto& v : parts.versions) songs.insert(v.songUuid());
    manifest.totalSongs = static_cast<int>(songs.size());

    BackupArchiveWriter writer(target);
    writer.addBytes("manifest.json", encodeBackupJson(BackupManifestJson::toJson(manifest)));
    writer.addBytes("library.json", std::move(libraryText));
    if (settingsText) writer.addBytes("app_settings.json", std::move(*settingsText));

    for (const auto& v : parts.versions) {
        // A version whose PDF is gone keeps its entry in library.json and merely brings no file.
        // The name "pdfs/" + uuid + extension is the one pdfEntryOf searches for on reading.
        if (const auto* pdf = std::get_if<PdfContent>(&v.content()); pdf && isFile(pdf->localFilePath)) {
            writer.addFile("pdfs/" + v.uuid() + extensionOf(*pdf->localFilePath, ".pdf"), *pdf->localFilePath);
        }
        // Covers are named by version, so two versions that share one picture each get a copy
        // under their own uuid.
        if (isFile(v.coverArtPath())) {
            writer.addFile("covers/" + v.uuid() + extensionOf(*v.coverArtPath(), ".jpg"), *v.coverArtPath());
        }
    }
    if (parts.includeAudio) {
        // Once per song, under the uuid of its first version in the archive.
        std::set<std::string> seen;
        for (const auto& v : parts.versions) {
            if (!seen.insert(v.songUuid()).second) continue;
            for (const auto& link : v.mediaLinks()) {
                if (link.kind != ScoreMediaKind::localAudio || !isFile(link.url)) continue;
                // Position 2 of version u1 becomes "audio/u1_2.m4a". ArchiveFileKeys::of takes the
                // uuid back out by cutting at the last underscore, so the position has to stay the
                // final part of the stem.
                writer.addFile(fmt::format("audio/{}_{}{}", v.uuid(), link.position, extensionOf(link.url, ".m4a")),
                               link.url);
            }
        }
    }
    for (const auto& s : parts.setlists) {
        if (isFile(s.coverPath)) {
            writer.addFile("setlist_covers/" + s.uuid + extensionOf(*s.coverPath, ".jpg"), *s.coverPath);
        }
    }
    // Reached only when every document and file was added; an exception on the way leaves the
    // function without a commit.
    writer.commit();
}


// A document written into a private temporary file as it is made, with the
// SHA-256 of everything written so far; the file goes with the object.
class StreamedDocument {
public:
    // The file is created at once, in the private folder the library copies use as well, under a
    // name of its own for each export.
    explicit StreamedDocument(const fs::path& temporaryRoot)
        : _path(ensurePrivateTempFolder(temporaryRoot, "backup_snapshot") / ("library-" + newUuid() + ".json")) {
        _file.emplace(createPrivateFile(_path).release());
        _pending.reserve(kFlushBytes);
    }
    // Closes the file before removing it. This covers the normal end as well as an export that
    // threw halfway, so no copy of the library text stays behind.
    ~StreamedDocument() {
        _file.reset();
        std::error_code ec;
        fs::remove(_path, ec);
    }
    StreamedDocument(const StreamedDocument&) = delete;
    StreamedDocument& operator=(const StreamedDocument&) = delete;

    // Collects small pieces and passes them on about a megabyte at a time. Bytes enter the
    // checksum when they are flushed and not when they are written here.
    void write(std::string_view bytes) {
        _pending.append(bytes);
        if (_pending.size() >= kFlushBytes) flush();
    }
    // Bytes that are checksummed with the document but not written into it.
    void checksumAlso(std::string_view bytes) { _checksum.update(bytes); }
    // Has to come before checksumAlso() is called from outside: bytes still pending would
    // otherwise be hashed after the settings, and the checksum would no longer follow the order
    // library, settings. It also completes the file that the archive later reads by its path.
    void close() {
        flush();
        _file.reset();
    }
    // Once, when everything is written and checksummed.
    std::string sha256() { return _checksum.finishHex(); }
    const fs::path& path() const { return _path; }

private:
    // A threshold and not a limit: the buffer grows past it by the rest of the last piece before
    // it is flushed.
    static constexpr std::size_t kFlushBytes = 1 << 20;
    // The one place that both hashes and writes, so the checksum and the file see the same bytes
    // in the same order. Writing after close() throws here once the buffer is flushed, while
    // closing twice does no harm because the buffer is empty.
    void flush() {
        if (_pending.empty()) return;
        checksumAlso(_pending);
        if (!_file) throw std::logic_error("the document is closed");
        writeAll(*_file, _pending, _path);
        _pending.clear();
    }

    fs::path _path;
    Sha256Stream _checksum;
    // Empty once the document is closed, which is how flush() notices a late write.
    std::optional<FileDescriptor> _file;
    std::string _pending;
};

// What a full backup learnt while it streamed library.json: the counts of
// the manifest and the files the archive carries after the documents.
struct StreamedLibrary {
    // The counts grow with the entries actually written, so the manifest agrees with library.json
    // without reading it again.
    int totalScores = 0;
    int totalSongs = 0;
    int totalSetlists = 0;
    int totalScoreSettings = 0;
    // Only names and paths are held here; the contents are read when the archive is written.
    std::vector<std::pair<std::string, std::string>> versionFiles;  // archive name, file
    std::vector<std::pair<std::string, std::string>> audioFiles;
    std::vector<std::pair<std::string, std::string>> setlistCoverFiles;
    std::optional<AppSettings> appSettings;
};

// Ids of a statement's single integer column, in its order.
std::vector<std::int64_t> exportIdsOf(DatabaseSession& session, std::string_view sql) {
    std::vector<std::int64_t> out;
    session.forEachRow(sql, {}, [&](const RowView& row) {
        if (auto id = row.optional<std::int64_t>(0, "export", "id")) out.push_back(*id);
    });
    return out;
}

// Runs fn(first, last) over consecutive slices of `ids`, inclusive bounds.
template <typename Fn>
void forEachIdRange(const std::vector<std::int64_t>& ids, std::size_t width, Fn&& fn) {
    // With a width of 500, 1,200 ids give slices of 500, 500 and 200. The bounds are ids and not
    // positions: 3, 7 and 20 in one slice call fn(3, 20). The ids must therefore ascend and the
    // width be above zero. A query over such bounds can also meet ids the list does not contain,
    // so it needs conditions of its own.
    for (std::size_t start = 0; start < ids.size(); start += width) {
        const std::size_t end = std::min(ids.size(), start + width);
        fn(ids[start], ids[end - 1]);
    }
}

// Bounds how many songs or versions are loaded at once; a larger value means fewer queries and
// more memory.
constexpr std::size_t kExportSlice = 500;

// Reads the library in slices and writes library.json into `document`.
StreamedLibrary streamLibrary(DatabaseSession& session, const BackupExportOptions& options, const DateTime& now,
                              const fs::path& appDataFolder, StreamedDocument& document) {
    // Entries of one kind leave in one unbroken run: songs, versions, setlists, items, settings,
    // folders, tags, tombstones, sessions, devices, shapes, collections. That is why the same
    // option is tested in several separate blocks; a new kind should get its own place in the
    // sequence and not be mixed into another.
    StreamedLibrary out;
    // Passes each piece of text straight on to the document, so the library never stands in memory
    // as one string.
    LibraryJsonStream json([&](std::string_view bytes) { document.write(bytes); });
    if (options.includeScores) {
        // The songs of the live versions, in the store's order.
        const auto songIds = exportIdsOf(session,
                                         "SELECT id FROM songs WHERE deleted_at IS NULL AND id IN"
                                         " (SELECT song_id FROM scores WHERE deleted_at IS NULL) ORDER BY id");
        forEachIdRange(songIds, kExportSlice, [&](std::int64_t first, std::int64_t last) {
            for (const auto& song : score_reads::songsOf(session, "id >= ? AND id <= ?", {first, last})) {
                json.song(LibraryManifestJson::songToEntry(song));
            }
        });
        // Asked once for the whole library, so that only versions in this set cost a query for
        // their cues. Deleted versions may be in it as well; that changes nothing, since the set
        // is only consulted for live ones.
        const auto withCues = exportUuidsOf(
            session, "SELECT scores.uuid FROM listen_cues JOIN scores ON scores.id = listen_cues.score_id");
        // Both the version and its song must be live. Only the ids are held for the whole library;
        // the versions themselves come slice by slice.
        const auto versionIds = exportIdsOf(session,
                                            "SELECT scores.id FROM scores JOIN songs ON songs.id = scores.song_id"
                                            " WHERE scores.deleted_at IS NULL AND songs.deleted_at IS NULL"
                                            " ORDER BY scores.id");
        // Lives outside the slices, because versions of one song can fall into different ones. It
        // serves the song count and the audio alike: the uuid is inserted before includeAudio is
        // tested, so the count is right in an export without audio.
        std::unordered_set<std::string> songsSeen;
        forEachIdRange(versionIds, kExportSlice, [&](std::int64_t first, std::int64_t last) {
            for (const auto& v : score_reads::readLiveVersions(session, "scores.id >= ? AND scores.id <= ?",
                                                               {first, last}, "ORDER BY scores.id")) {
                ListenCueEntries cues;
                if (withCues.contains(v.uuid())) cues = ListenCueRepository::allForUuid(session, v.uuid());
                auto entry = LibraryManifestJson::scoreToEntry(v, cues);
                // No machine's home folder or user name travels with the archive.
                entry.pdfLocalPath = archivedPdfPath(entry.pdfLocalPath, appDataFolder);
                json.score(entry);
                ++out.totalScores;
                // The same archive names as in writeArchive, noted here while the version is
                // loaded, since the slice is gone when the archive is written.
                if (const auto* pdf = std::get_if<PdfContent>(&v.content()); pdf && isFile(pdf->localFilePath)) {
                    out.versionFiles.emplace_back("pdfs/" + v.uuid() + extensionOf(*pdf->localFilePath, ".pdf"),
                                                  *pdf->localFilePath);
                }
                if (isFile(v.coverArtPath())) {
                    out.versionFiles.emplace_back("covers/" + v.uuid() + extensionOf(*v.coverArtPath(), ".jpg"),
                                                  *v.coverArtPath());
                }
                // Audio once per song, under the uuid of its first version in the archive.
                if (!songsSeen.insert(v.songUuid()).second || !options.includeAudio) continue;
                // Runs for the first version of a song only, so the recordings are those linked to
                // that version, in the order of its links. Other kinds of link travel in
                // library.json alone.
                for (const auto& link : v.mediaLinks()) {
                    if (link.kind != ScoreMediaKind::localAudio || !isFile(link.url)) continue;
                    out.audioFiles.emplace_back(
                        fmt::format("audio/{}_{}{}", v.uuid(), link.position, extensionOf(link.url, ".m4a")), link.url);
                }
            }
        });
        out.totalSongs = static_cast<int>(songsSeen.size());
    }
    if (options.includeSetlists) {
        const auto setlists = SqliteSetlistRepository::readSetlists(session);
        for (const auto& s : setlists) {
            json.setlist(LibraryManifestJson::setlistToEntry(s));
            if (isFile(s.coverPath)) {
                out.setlistCoverFiles.emplace_back("setlist_covers/" + s.uuid + extensionOf(*s.coverPath, ".jpg"),
                                                   *s.coverPath);
            }
        }
        out.totalSetlists = static_cast<int>(setlists.size());
        // A second pass over the setlists, so that all of them precede the first item. Each item
        // is written with the uuid of its setlist, which ties the two lists together.
        for (const auto& s : setlists) {
            for (const auto& item : SqliteSetlistRepository::readItems(session, s.uuid)) {
                json.setlistItem(LibraryManifestJson::itemToEntry(item, s.uuid));
            }
        }
    }
    if (options.includeScores) {
        // The uuids are collected first and the settings read afterwards, so no further query
        // starts inside the row callback. The joins leave out the settings of deleted versions and
        // songs.
        std::vector<std::string> withSettings;
        session.forEachRow(
            "SELECT scores.uuid FROM score_settings JOIN scores ON scores.id = score_settings.score_id"
            " JOIN songs ON songs.id = scores.song_id"
            " WHERE scores.deleted_at IS NULL AND songs.deleted_at IS NULL ORDER BY scores.id",
            {}, [&](const RowView& row) {
                if (auto uuid = row.textView(0)) withSettings.emplace_back(*uuid);
            });
        for (const auto& uuid : withSettings) {
            // Settings that cannot be found are neither written nor counted, which keeps
            // totalScoreSettings equal to the entries in the document.
            if (auto s = SqliteScoreSettingsRepository::getIn(session, uuid, now)) {
                json.scoreSettings(LibraryManifestJson::settingsToEntry(*s));
                ++out.totalScoreSettings;
            }
        }
    }
    if (options.includeSetlists) {
        for (const auto& f : SqliteSetlistRepository::readTags(session)) json.folder(LibraryManifestJson::tagToFolderEntry(f));
    }
    if (options.includeScores) {
        for (const auto& t : SqliteTagRepository::readLiveTags(session)) json.tag(LibraryManifestJson::scoreTagToEntry(t));
        // Deletions travel with the kind they belong to: those of versions, songs and collections
        // with includeScores, those of setlists with includeSetlists.
        for (const auto& t : tombstonesOf("score", SqliteScoreRepository::scoreTombstonesIn(session))) json.tombstone(t);
        for (const auto& t : tombstonesOf("song", SqliteScoreRepository::songTombstonesIn(session))) json.tombstone(t);
    }
    if (options.includeSetlists) {
        for (const auto& t : tombstonesOf("setlist", SqliteSetlistRepository::tombstonesIn(session))) json.tombstone(t);
    }
    if (options.includeScores) {
        for (const auto& t : tombstonesOf("collection", collectionTombstonesIn(session))) json.tombstone(t);
    }
    if (options.includePlayHistory) {
        // Play history hangs on an option of its own and is written even when the versions it
        // refers to are left out.
        for (const auto& s : SqlitePlaySessionRepository::allSessionsIn(session))
            json.playSession(LibraryManifestJson::playSessionToEntry(s));
        for (const auto& d : SqlitePlaySessionRepository::allDevicesIn(session))
            json.playDevice(LibraryManifestJson::playDeviceToEntry(d));
    }
    if (options.includeScores) {
        // Shapes are read per instrument, so an instrument missing from this list would be missing
        // from the backup as well.
        for (const char* instrument : {"guitar", "ukulele"}) {
            for (const auto& s : SqliteCustomChordShapeRepository::allIn(session, instrument))
                json.customChordShape(LibraryManifestJson::customChordShapeToEntry(s));
        }
        for (const auto& c : liveCollectionsIn(session)) json.collection(LibraryManifestJson::collectionToEntry(c));
    }
    // Comes after the last entry of any kind. The end of the text may still sit in the document's
    // buffer until the caller closes it.
    json.finish();
    if (options.includeAppSettings) {
        try {
            // Read in the same session as the library, so both show the same state. The settings
            // go into a document of their own and not into the JSON stream, hence after its end.
            out.appSettings = SqliteAppSettingsRepository::getIn(session);
        } catch (const std::exception&) {
            out.appSettings.reset();  // no settings document
        }
    }
    return out;
}

// The settings document of an export; none when it cannot be written (the
// export goes on without settings).
std::optional<std::string> settingsDocumentOf(const std::optional<AppSettings>& settings) {
    // Unset settings and settings that fail to encode give the same answer, and the callers then
    // write neither the document nor the flag for it.
    if (!settings) return std::nullopt;
    try {
        return encodeBackupJson(AppSettingsJson::toJson(LibraryManifestJson::appSettingsToEntry(*settings)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Writes a full backup at `target` from the streamed document.
void writeStreamedArchive(StreamedLibrary& library, StreamedDocument& document, const DateTime& now,
                          const std::string& appVersion, const fs::path& target) {
    // Expects a closed document. The settings are encoded first because three things depend on the
    // result: the checksum, hasAppSettings and the entry in the archive.
    std::optional<std::string> settingsText = settingsDocumentOf(library.appSettings);
    if (settingsText) document.checksumAlso(*settingsText);

    BackupManifest manifest;
    manifest.exportedAt = now.toUtc();
    manifest.appVersion = appVersion;
    // Finishes the checksum, so the settings bytes have to be in it by now. The result covers
    // library.json followed by app_settings.json, the order readBackupZip uses.
    manifest.sha256 = document.sha256();
    manifest.totalScores = library.totalScores;
    manifest.totalSetlists = library.totalSetlists;
    manifest.totalScoreSettings = library.totalScoreSettings;
    // Follows the encoded text and not the export option: settings that were asked for but could
    // not be written are reported as absent.
    manifest.hasAppSettings = settingsText.has_value();
    manifest.kind = "full";
    manifest.totalSongs = library.totalSongs;

    BackupArchiveWriter writer(target);
    writer.addBytes("manifest.json", encodeBackupJson(BackupManifestJson::toJson(manifest)));
    // Taken from the temporary file by its path, so the document object has to stay alive until
    // commit() has returned.
    writer.addDocumentFile("library.json", document.path());
    if (settingsText) writer.addBytes("app_settings.json", std::move(*settingsText));
    for (const auto* files : {&library.versionFiles, &library.audioFiles, &library.setlistCoverFiles}) {
        for (const auto& [name, path] : *files) writer.addFile(name, path);
    }
    writer.commit();
}

}  // namespace

BackupResult ZipBackupService::exportBackup(const BackupExportOptions& options) {
    try {
        // One reading of the clock serves the settings, the export time in the manifest and the
        // file name, so they cannot disagree.
        auto now = _options.clock();
        auto snapshot = LibrarySnapshot::take(_database, _options.temporaryFolder);
        // Without a copy, as for an in-memory library, the export reads the library itself, and
        // other work on its worker then waits.
        AppDatabase& source = snapshot ? snapshot->database() : _database;
        StreamedDocument document(_options.temporaryFolder);
        StreamedLibrary library = source
                                      .run([&options, &now, &document, folder = _options.appDataFolder](DatabaseSession& session) {
                                          // One transaction around all slices: when the library
                                          // itself is read, a change between two slices would
                                          // otherwise give an archive of mixed states. The
                                          // references captured here stay valid because get()
                                          // waits for the end.
                                          return session.transaction(
                                              [&] { return streamLibrary(session, options, now, folder, document); });
                                      })
                                      .get();
        // The copy is not needed for the archive, so its disk space is freed before the archive is
        // written. The paths collected from it point to the app's own files and stay valid.
        snapshot.reset();
        // Flushes the rest of library.json before the settings join the checksum and before the
        // archive reads the file.
        document.close();
        auto folder = _options.appDataFolder / "backups";
        createPrivateFolder(folder);
        // Names carry the second only: a second backup within it gets a
        // number rather than replacing the first.
        const std::string stem = "Bramet_backup_" + timestampOf(now);
        auto target = folder / (stem + ".bramet");
        // Two backups in one second get the stem alone and the stem with "-2", a third one "-3".
        for (int n = 2; fs::exists(target); ++n) target = folder / (stem + "-" + std::to_string(n) + ".bramet");
        writeStreamedArchive(library, document, now, _options.appVersion, target);
        return {target.string()};
    } catch (const BackupError&) {
        // Keeps the type of an error that is already a BackupError; other exceptions become
        // writeError with their text attached.
        throw;
    } catch (const std::exception& e) {
        throw BackupError(BackupErrorType::writeError, std::string("Export failed: ") + e.what());
    }
}

BackupResult ZipBackupService::exportSetlist(const std::string& setlistUuid) {
    try {
        auto now = _options.clock();
        auto parts = _database
                         .run([setlistUuid, now](DatabaseSession& session) -> std::optional<ArchiveParts> {
                             // One transaction, so that the setlist, its items, versions, tags and
                             // folders all come from the same state of the library.
                             return session.transaction([&]() -> std::optional<ArchiveParts> {
                                 auto setlist = SqliteSetlistRepository::readSetlist(session, setlistUuid);
                                 // Nothing is thrown on the worker for an unknown uuid; the empty
                                 // result becomes the error after get().
                                 if (!setlist) return std::nullopt;
                                 ArchiveParts p;
                                 p.kind = "setlist";
                                 std::set<std::string> seen;
                                 for (const auto& item : SqliteSetlistRepository::readItems(session, setlistUuid)) {
                                     if (item.kind == SetlistItemKind::song) {
                                         if (!item.score) continue;  // its version is gone
                                         const std::string& uuid = item.score->uuid();
                                         // A version that appears twice in the setlist is exported
                                         // once with its settings, while both items stay, so the
                                         // running order is complete.
                                         if (seen.insert(uuid).second) {
                                             if (auto version = score_reads::loadScoreById(session, uuid)) {
                                                 p.versions.push_back(*version);
                                                 if (auto s = SqliteScoreSettingsRepository::getIn(session, uuid, now)) {
                                                     p.settings.push_back(std::move(*s));
                                                 }
                                             }
                                         }
                                     }
                                     // Items of other kinds come straight here and need no
                                     // version.
                                     p.items.push_back(LibraryManifestJson::itemToEntry(item, setlist->uuid));
                                 }
                                 std::set<std::string> tagIds;
                                 // Only the tags the exported versions carry are included, so the
                                 // rest of the library's tags do not travel with a transfer file.
                                 // The versions have to be complete by this point.
                                 for (const auto& v : p.versions) tagIds.insert(v.tagIds().begin(), v.tagIds().end());
                                 for (auto& t : SqliteTagRepository::readLiveTags(session)) {
                                     if (tagIds.contains(t.uuid)) p.tags.push_back(std::move(t));
                                 }
                                 std::set<std::string> folderNames(setlist->tags.begin(), setlist->tags.end());
                                 for (auto& f : SqliteSetlistRepository::readTags(session)) {
                                     // Folders are matched by name, because the setlist lists its
                                     // tags by name and not by uuid.
                                     if (folderNames.contains(f.name)) p.folders.push_back(std::move(f));
                                 }
                                 p.songs = songsOf(session, p.versions);
                                 // Moved last: the uuid and the tags of the setlist are still read
                                 // above.
                                 p.setlists.push_back(std::move(*setlist));
                                 return p;
                             });
                         })
                         .get();
        if (!parts) throw BackupError(BackupErrorType::fileNotFound, "Setlist not found");
        // A transfer file goes into the private temporary folder and not among the backups, so it
        // does not show up as a backup of the library.
        const auto folder = ensurePrivateTempFolder(_options.temporaryFolder, "setlist_transfer");
        // The setlist's name is free text, so it is turned into a usable file name first;
        // "scaletta" is passed as the fallback stem. front() is valid because a result that is
        // present holds exactly one setlist.
        auto stem = ChordProSerializer::safeFileStem(parts->setlists.front().name, "scaletta");
        auto target = folder / ("Bramet_setlist_" + stem + "_" + timestampOf(now) + ".bramet");
        writeArchive(*parts, now, _options.appVersion, _options.appDataFolder, target);
        return {target.string()};
    } catch (const BackupError&) {
        throw;
    } catch (const std::exception& e) {
        throw BackupError(BackupErrorType::writeError, std::string("Setlist export failed: ") + e.what());
    }
}

}  // namespace bramet
