#include "core/data/database/database_connection.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "core/logging/app_logger.hpp"

namespace bramet {

std::filesystem::path databaseFile(const std::filesystem::path& appDataFolder) {
    return appDataFolder / kDatabaseFileName;
}

namespace {

// SQLite keeps memory counts, which the app never reads, under one lock that
// every allocation of every connection takes; they can only be turned off
// before SQLite starts, so before the first connection opens.
void stopSqliteMemoryCounts() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

DatabaseConnection::DatabaseConnection(Options options) : _options(std::move(options)) {
    stopSqliteMemoryCounts();
    _thread = std::thread([this] { workerLoop(); });
}

DatabaseConnection::~DatabaseConnection() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
    _session.reset();
    _db.reset();
}

void DatabaseConnection::setOpeningSequence(std::function<void(DatabaseSession&)> sequence) {
    std::lock_guard lock(_mutex);
    _openingSequence = std::move(sequence);
}

void DatabaseConnection::setUpdatePublisher(DatabaseSession::Publisher publisher) {
    std::lock_guard lock(_mutex);
    _publisher = std::move(publisher);
}

void DatabaseConnection::enqueue(Job job) {
    {
        std::lock_guard lock(_mutex);
        if (_stopping) {
            // Only watch re-runs race with shutdown; they have nobody to tell.
            return;
        }
        _queue.push_back(std::move(job));
    }
    _wake.notify_one();
}

void DatabaseConnection::enqueue(std::unique_ptr<Work> work) {
    enqueue([work = std::shared_ptr<Work>(std::move(work))](DatabaseSession* session, std::exception_ptr failure) {
        work->run(session, std::move(failure));
    });
}

void DatabaseConnection::open() {
    _openAttempted = true;
    try {
        std::string path = _options.file ? _options.file().string() : std::string(":memory:");
        // SQLite makes a new file 0644 and gives its -wal and -shm the main
        // file's mode: an empty 0600 file made first keeps all three private.
        if (_options.file) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd >= 0) ::close(fd);
        }
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        _db.reset(raw);
        if (rc != SQLITE_OK) throwSqliteError(raw, rc, "open " + path);
        sqlite3_extended_result_codes(raw, 1);
        // The other connection may hold the write lock for a moment (checkpoints).
        sqlite3_busy_timeout(raw, 5000);
        DatabaseSession::Publisher publisher;
        std::function<void(DatabaseSession&)> sequence;
        bool mapHeld = false;
        {
            std::lock_guard lock(_mutex);
            publisher = _publisher;
            sequence = _openingSequence;
            mapHeld = _mapHeld;
        }
        _session = std::make_unique<DatabaseSession>(raw, std::move(publisher));
        for (const auto& statement : _options.setupStatements) _session->select(statement);
        if (mapHeld) {
            // The limit the setup chose is kept for allowMappedReads.
            sqlite3_int64 none = 0;
            if (sqlite3_file_control(raw, "main", SQLITE_FCNTL_MMAP_SIZE, &none) == SQLITE_OK) {
                _heldMapLimit = static_cast<std::int64_t>(none);
            }
        }
        if (sequence) sequence(*_session);
    } catch (...) {
        _failure = std::current_exception();
        _session.reset();
        _db.reset();
    }
}

void DatabaseConnection::workerLoop() {
    // Whether a job ran since the map was last let go.
    bool mapped = false;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            auto ready = [&] { return _stopping || !_queue.empty(); };
            if (mapped && !_wake.wait_for(lock, kMapIdleRelease, ready)) {
                // Idle for a while: the pages the last reads mapped in go.
                lock.unlock();
                releaseMappedPages();
                mapped = false;
                continue;
            }
            _wake.wait(lock, ready);
            if (_queue.empty()) return;  // stopping, nothing left
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        if (!_openAttempted) open();
        try {
            job(_failure ? nullptr : _session.get(), _failure);
        } catch (const std::exception& e) {
            AppLogger::error(std::string("Unhandled error in a database job: ") + e.what(), "Database");
        }
        mapped = true;
    }
}

void DatabaseConnection::holdMappedReads() {
    std::lock_guard lock(_mutex);
    _mapHeld = true;
}

void DatabaseConnection::allowMappedReads() {
    enqueue([this](DatabaseSession*, std::exception_ptr) {
        if (!_db || _heldMapLimit <= 0) return;
        auto limit = static_cast<sqlite3_int64>(_heldMapLimit);
        _heldMapLimit = 0;
        sqlite3_file_control(_db.get(), "main", SQLITE_FCNTL_MMAP_SIZE, &limit);
    });
}

void DatabaseConnection::releaseMappedPages() {
    if (!_db) return;
    // Through the memory map every page a read touched (and, by the kernel's
    // fault-around, its neighbours) stays resident in the process until the
    // map goes: after a library read or a search of 10,000 songs, nearly the
    // whole file, more with every song added. Once the connection has had
    // nothing to do for kMapIdleRelease, the map is dropped and made again,
    // untouched, for the next read, which faults in only what it reads.
    // Letting it go after every job instead cost a quarter of each search and
    // library read (faulting the file in again); a burst of searches, typed
    // letter by letter, keeps the map. The file's pages stay in the system's
    // cache either way. SQLite leaves the map alone while a page of it is in
    // use.
    sqlite3_int64 limit = -1;  // asks for the limit without changing it
    if (sqlite3_file_control(_db.get(), "main", SQLITE_FCNTL_MMAP_SIZE, &limit) != SQLITE_OK || limit <= 0) return;
    sqlite3_int64 none = 0;
    sqlite3_file_control(_db.get(), "main", SQLITE_FCNTL_MMAP_SIZE, &none);
    sqlite3_file_control(_db.get(), "main", SQLITE_FCNTL_MMAP_SIZE, &limit);
}

namespace {

// Library reads and searches scan every version row, and a version's row
// holds its text, so a scan touches nearly every page of the file. Pages are
// read through a memory map, a third faster for a library read and half again
// for a search than copying each page into a cache; the map is let go when
// the connection falls idle (see releaseMappedPages), so the touched pages do
// not stay resident in the process. The page cache holds what the map cannot serve
// (pages still in the write-ahead log) and stays small: a scan passes through
// any cache smaller than the file. Sorts stay in memory instead of spilling
// to temporary files.
std::vector<std::string> readTuning(std::string first) {
    return {std::move(first), "PRAGMA mmap_size = 268435456", "PRAGMA cache_size = -1024",
            "PRAGMA temp_store = MEMORY"};
}

}  // namespace

std::shared_ptr<DatabaseConnection> openDatabaseConnection(const std::filesystem::path& appDataFolder) {
    auto setup = readTuning("PRAGMA journal_mode = WAL");
    // Under the write-ahead log, NORMAL waits for the disk only at checkpoints,
    // not at every commit: a committed save survives the app crashing or being
    // killed, and the file stays whole after a power cut, which may only take
    // the last saves with it. Waiting for the disk at each commit (FULL) made
    // every save wait tens of milliseconds on a busy disk before the song came back.
    setup.push_back("PRAGMA synchronous = NORMAL");
    return std::make_shared<DatabaseConnection>(DatabaseConnection::Options{
        .file = [appDataFolder] { return databaseFile(appDataFolder); },
        .setupStatements = std::move(setup),
    });
}

std::shared_ptr<DatabaseConnection> openViewerReadConnection(const std::filesystem::path& appDataFolder) {
    return std::make_shared<DatabaseConnection>(DatabaseConnection::Options{
        .file = [appDataFolder] { return databaseFile(appDataFolder); },
        .setupStatements = readTuning("PRAGMA query_only = ON"),
    });
}

std::shared_ptr<DatabaseConnection> openInMemoryConnection() {
    return std::make_shared<DatabaseConnection>(DatabaseConnection::Options{});
}

}  // namespace bramet
