/*
 * Finds, checks and stores content by its SHA-256 key, drawing on texts in memory, files on disk
 * and the texts of the "scores" table. Under _mutex, _seenFiles holds the size, time and key last
 * found for a path, and _knownPaths the paths known for a key. What is remembered about files is
 * only a hint, checked again before a path or its bytes are handed out. Files are read and
 * digested outside that lock. Downloads go through a ".part" file and a rename, and a batch of
 * them ends with flushDownloaded().
 */
#include "features/sync/data/file_blob_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "core/data/database/app_database.hpp"
#include "core/text/decode_text_file.hpp"
#include "core/utils/file_descriptor.hpp"
#include "core/utils/main_thread_io.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sha256_stream.hpp"
#include "features/sync/domain/sync_errors.hpp"

namespace bramet {

namespace {

// Bytes asked for per read, and so the size of the buffer held while a file is digested.
constexpr std::size_t kBlobReadChunk = 64 * 1024;

// What hashOfFile() compares to tell whether a file has changed since it was last digested.
struct BlobFileStatus {
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
};

// Joins seconds and nanoseconds into one number: 2 s and 5 ns give 2,000,000,005. The seconds are
// widened to 64 bits before the multiplication.
std::int64_t blobModifiedNanos(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// The key of an open file, streamed through the digest in small pieces (a
// PDF is never held whole); none on a read error.
std::optional<std::string> blobDigestOf(int fd) {
    Sha256Stream digest;
    std::string buffer(kBlobReadChunk, '\0');
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            // A signal can interrupt a read before any byte arrives; that is no error, so the read
            // is repeated.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        // A read may bring fewer bytes than asked for, so only the part just filled is digested.
        digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    return digest.finishHex();
}

// The whole file, or none when it cannot be read.
std::optional<std::string> blobReadWhole(const std::filesystem::path& path) {
    noteBlockingIo("blob read");
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat st {};
    // Opening a folder for reading succeeds too, so the type has to be asked for.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string out;
    // Only a hint for the memory needed: the loop reads to the end of the file, whatever size was
    // reported.
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::string buffer(kBlobReadChunk, '\0');
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            // An error midway gives none, not the part read so far.
            return std::nullopt;
        }
        if (got == 0) break;
        out.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return out;
}

// stat() follows symbolic links, so a link to a regular file counts as one.
bool blobIsRegularFile(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

[[noreturn]] void blobWriteFailed(const std::string& what, int error) {
    throw std::system_error(error, std::generic_category(), what);
}

// write() may take fewer bytes than offered, so each round goes on from the count reached: 100
// bytes taken as 60 and then 40 need two rounds. Empty content writes nothing and leaves an empty
// file.
void blobWriteAll(int fd, std::string_view bytes, const std::string& name) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            blobWriteFailed("cannot write " + name, errno);
        }
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::filesystem::path syncBlobFolder(const std::filesystem::path& appDataFolder) {
    return appDataFolder / FileBlobStore::kFolderName;
}

FileBlobStore::FileBlobStore(std::filesystem::path blobDirectory, TextLookup textLookup)
    : _blobDirectory(std::move(blobDirectory)), _textLookup(std::move(textLookup)) {}

// Accepts exactly 64 lowercase hex digits. The look-ups use a key as a file name in the blob
// folder, and this test keeps separators and dots out of that path.
bool FileBlobStore::isBlobKey(std::string_view key) {
    return key.size() == 64 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The caller holds _mutex. The key stored for the path leads to the list it stands in, so the
// entry in _seenFiles has to be erased last. A list left empty goes too.
void FileBlobStore::forgetPath(const std::string& path) {
    auto seen = _seenFiles.find(path);
    if (seen == _seenFiles.end()) return;
    auto paths = _knownPaths.find(seen->second.key);
    if (paths != _knownPaths.end()) {
        std::erase(paths->second, path);
        if (paths->second.empty()) _knownPaths.erase(paths);
    }
    _seenFiles.erase(seen);
}

// The caller holds _mutex. Files with equal bytes share a key, so a key may have several paths;
// the search keeps one path from being listed twice.
void FileBlobStore::learnPath(const std::string& key, const std::string& path) {
    auto& paths = _knownPaths[key];
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
}

// Gives the remembered key when size and modification time are the ones last seen, and otherwise
// digests the whole file and records the result in both maps.
std::optional<std::string> FileBlobStore::hashOfFile(const std::filesystem::path& filePath) {
    noteBlockingIo("blob hash");
    const std::string path = filePath.string();
    FileDescriptor fd(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // Asks the open descriptor and not the path, so the status and the bytes read later belong to
    // the same file even if another one takes over the name.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::lock_guard lock(_mutex);
        forgetPath(path);
        return std::nullopt;
    }
    const BlobFileStatus status{static_cast<std::uintmax_t>(st.st_size), blobModifiedNanos(st)};
    {
        std::lock_guard lock(_mutex);
        auto seen = _seenFiles.find(path);
        if (seen != _seenFiles.end() && seen->second.size == status.size && seen->second.modified == status.modified) {
            return seen->second.key;
        }
    }
    // Digested without the lock, so a large file does not hold up other threads. Two threads may
    // digest the same file at once; the later one replaces the entry.
    auto key = blobDigestOf(fd.get());
    std::lock_guard lock(_mutex);
    // Whatever key the path stood under before no longer holds.
    forgetPath(path);
    if (!key) return std::nullopt;
    // The status dates from before the digest, so a change made during the read shows as another
    // size or time at the next call.
    _seenFiles[path] = Seen{status.size, status.modified, *key};
    learnPath(*key, path);
    return key;
}

std::string FileBlobStore::rememberText(std::string text) {
    // Has to come before the move below, which takes the text away.
    std::string key = hashOfText(text);
    std::lock_guard lock(_mutex);
    _knownTexts.insert_or_assign(key, std::move(text));
    return key;
}

// Tries the known paths first, each checked through hashOfFile() because its file may have changed
// or gone, and then the blob folder, where the key is the file name.
std::optional<std::filesystem::path> FileBlobStore::pathOfHash(std::string_view key) {
    std::vector<std::string> candidates;
    {
        std::lock_guard lock(_mutex);
        auto paths = _knownPaths.find(std::string(key));
        // Copied, because hashOfFile() takes the same mutex and may edit this very list.
        if (paths != _knownPaths.end()) candidates = paths->second;
    }
    for (const std::string& path : candidates) {
        const auto found = hashOfFile(path);
        if (found && *found == key) return std::filesystem::path(path);
    }
    if (!isBlobKey(key)) return std::nullopt;
    // Only bytes that matched their key were ever stored under it.
    std::filesystem::path blob = _blobDirectory / std::string(key);
    noteBlockingIo("blob lookup");
    if (!blobIsRegularFile(blob)) return std::nullopt;
    std::lock_guard lock(_mutex);
    // From now on the blob is found as a known path and checked by hashOfFile().
    learnPath(std::string(key), blob.string());
    return blob;
}

// The last resort of textOfHash() and bytesOfHash(). Both call it without holding _mutex, since
// the callback may have to wait for the database.
std::optional<std::string> FileBlobStore::lookupFallback(std::string_view key, DatabaseSession* session) {
    if (!_textLookup) return std::nullopt;
    const std::string wanted(key);
    auto text = _textLookup(wanted, session);
    // The answer is digested again, so a text that does not belong to the key is neither
    // remembered nor handed out.
    if (!text || hashOfText(*text) != wanted) return std::nullopt;
    std::lock_guard lock(_mutex);
    _knownTexts.insert_or_assign(wanted, *text);
    return text;
}

// Looks in memory, then in the blob folder, then among the stored texts, and remembers what it
// finds. Known paths outside the blob folder are not tried here.
std::optional<std::string> FileBlobStore::textOfHash(std::string_view key, DatabaseSession* session) {
    {
        std::lock_guard lock(_mutex);
        auto known = _knownTexts.find(std::string(key));
        if (known != _knownTexts.end()) return known->second;
    }
    if (!isBlobKey(key)) return std::nullopt;
    const std::filesystem::path blob = _blobDirectory / std::string(key);
    auto bytes = blobReadWhole(blob);
    // A blob that is no UTF-8 text of this key was never one: the stored
    // texts may still hold it.
    if (!bytes || !text::isValidUtf8(*bytes) || contentHash(*bytes) != key) return lookupFallback(key, session);
    std::lock_guard lock(_mutex);
    _knownTexts.insert_or_assign(std::string(key), *bytes);
    return bytes;
}

// A remembered text answers at once, since its key is that of its bytes. Otherwise any file that
// pathOfHash() accepts will do, and the stored texts are asked only when there is none.
std::optional<std::string> FileBlobStore::bytesOfHash(std::string_view key, DatabaseSession* session) {
    {
        std::lock_guard lock(_mutex);
        auto known = _knownTexts.find(std::string(key));
        if (known != _knownTexts.end()) return known->second;
    }
    const auto path = pathOfHash(key);
    if (!path) return lookupFallback(key, session);
    auto bytes = blobReadWhole(*path);
    // The file may have changed since pathOfHash() checked it, so the bytes actually read are
    // digested once more.
    if (!bytes || contentHash(*bytes) != key) return std::nullopt;
    return bytes;
}

// Claims the key, writes and syncs a ".part" file, renames it to the key, and records the path so
// that later look-ups know it. A failure up to the rename removes the ".part" file and passes the
// exception on.
std::filesystem::path FileBlobStore::saveDownloaded(std::string_view key, std::string_view bytes) {
    // Comes first, so wrong bytes do not even create the folder.
    if (contentHash(bytes) != key) throw SyncArgumentError("hash", "i byte non hanno questo hash", std::string(key));
    noteBlockingIo("blob write");
    std::filesystem::create_directories(_blobDirectory);
    const std::string name(key);
    const std::filesystem::path final = _blobDirectory / name;
    const std::filesystem::path part = _blobDirectory / (name + std::string(kPartSuffix));
    struct stat st {};
    {
        // Two saves of one key would share the ".part" file.
        std::unique_lock claim(_savingMutex);
        // Only saves of the same key wait for each other; different keys are written side by side.
        // The one that waited then writes the same bytes again.
        _savingDone.wait(claim, [&] { return !_saving.contains(name); });
        _saving.insert(name);
    }
    // Gives the claim back on return and on exception alike; a claim left behind would make the
    // next save of this key wait forever.
    struct BlobSaveRelease {
        FileBlobStore& store;
        const std::string& name;
        ~BlobSaveRelease() {
            {
                std::lock_guard claim(store._savingMutex);
                store._saving.erase(name);
            }
            // Threads waiting for different keys share this condition, so waking a single one
            // might reach one that still has to wait.
            store._savingDone.notify_all();
        }
    } release{*this, name};
    try {
        // O_TRUNC empties a ".part" file left over from an interrupted save.
        FileDescriptor fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.get() < 0) blobWriteFailed("cannot write " + part.filename().string(), errno);
        blobWriteAll(fd.get(), bytes, part.filename().string());
        // On disk before it takes the key's name: a crash leaves the
        // whole blob or only the ".part" file, never a torn blob.
        if (::fsync(fd.get()) != 0) blobWriteFailed("cannot write " + part.filename().string(), errno);
        // release() gives up the descriptor first, so it is not closed a second time when fd goes.
        // A write error may show up only at the close, so its result counts.
        if (::close(fd.release()) != 0) blobWriteFailed("cannot write " + part.filename().string(), errno);
        std::filesystem::rename(part, final);
    } catch (...) {
        std::error_code ignored;
        // The form with an error code does not throw, so the first failure is the one reported.
        std::filesystem::remove(part, ignored);
        throw;
    }
    // The new name reaches the disk with the batch's folder sync.
    _unflushedRenames.fetch_add(1);
    // Read from the file under its final name: this is the status hashOfFile() will compare with.
    if (::stat(final.c_str(), &st) != 0) blobWriteFailed("cannot read " + name, errno);
    std::lock_guard lock(_mutex);
    forgetPath(final.string());
    // The bytes were checked against the key: no need to read them again.
    _seenFiles[final.string()] = Seen{static_cast<std::uintmax_t>(st.st_size), blobModifiedNanos(st), name};
    learnPath(name, final.string());
    return final;
}

void FileBlobStore::flushDownloaded() {
    // A rename counted after the exchange waits for the next flush; one
    // counted before it is covered by this folder sync.
    if (_unflushedRenames.exchange(0) == 0) return;
    noteBlockingIo("blob folder sync");
    // The bytes of each blob were synced before its rename; what is left to sync is the folder,
    // which holds the names.
    FileDescriptor dir(::open(_blobDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

// Returns a function that finds a stored text by its key. The table is searched through an index
// from key to score id that lives as long as that function. The database is captured by reference
// and has to outlive it.
FileBlobStore::TextLookup FileBlobStore::scoreTextLookup(AppDatabase& database) {
    // The key of every stored text, found by one scan and kept until
    // "scores" changes; a hit is read again and checked, so a stale index
    // can only cost a new scan, never hand out a wrong text.
    struct Index {
        // Held for a whole look-up, a rebuild included, so two look-ups never change the index at
        // once.
        std::mutex mutex;
        bool built = false;
        std::int64_t rows = -1;
        std::int64_t maxId = -1;
        // The count of writes at the last scan; a different count now means "scores" has changed
        // since.
        std::uint64_t builtAt = 0;
        std::unordered_map<std::string, std::int64_t> idOfKey;
        std::atomic<std::uint64_t> writes{0};
        WatchHandle listening;
    };
    auto index = std::make_shared<Index>();
    // The index owns the listening handle, so a listener holding a shared pointer back to the
    // index would keep it alive for good.
    std::weak_ptr<Index> weak = index;
    index->listening = database.updates()->listen([weak](const TableSet& tables) {
        if (!tables.contains("scores")) return;
        if (auto live = weak.lock()) live->writes.fetch_add(1);
    });
    auto query = [index](const std::string& key, DatabaseSession& session) -> std::optional<std::string> {
        std::lock_guard lock(index->mutex);
        // Compared along with the count of writes. With three texts up to id 7, swapping one for a
        // new row 8 keeps the number at 3 but moves the highest id to 8.
        const auto shape = session.select(
            "SELECT COUNT(*) AS n, COALESCE(MAX(id), 0) AS top FROM scores WHERE text_raw_chord_pro IS NOT NULL");
        const std::int64_t rows = shape.front().readInt("n");
        const std::int64_t maxId = shape.front().readInt("top");
        auto rebuild = [&] {
            index->idOfKey.clear();
            // Read before the scan, so a write reported during it leaves this value behind and the
            // next look-up scans again.
            index->builtAt = index->writes.load();
            session.forEachRow("SELECT id, text_raw_chord_pro FROM scores WHERE text_raw_chord_pro IS NOT NULL", {},
                               [&](const RowView& view) {
                                   // Scores with equal texts share a key; the first one met is
                                   // kept, and any of them would serve.
                                   index->idOfKey.try_emplace(hashOfText(*view.textView(1)),
                                                              view.required<std::int64_t>(0, "scores", "id"));
                               });
            index->rows = rows;
            index->maxId = maxId;
            index->built = true;
        };
        auto hit = [&]() -> std::optional<std::string> {
            auto found = index->idOfKey.find(key);
            if (found == index->idOfKey.end()) return std::nullopt;
            const auto text = session.select("SELECT text_raw_chord_pro AS t FROM scores WHERE id = ?",
                                             {SqlValue(found->second)});
            if (text.empty() || isNull(text.front().at("t"))) return std::nullopt;
            std::string value = text.front().readText("t");
            if (hashOfText(value) != key) return std::nullopt;
            return value;
        };
        bool fresh = false;
        if (!index->built || index->rows != rows || index->maxId != maxId || index->builtAt != index->writes.load()) {
            rebuild();
            fresh = true;
        }
        if (auto text = hit()) return text;
        // After a fresh scan a miss is final, and a key unknown to an index that is up to date is
        // not worth a scan. Only a known key whose text no longer matches goes on to one more try.
        if (fresh || !index->idOfKey.contains(key)) return std::nullopt;
        // The indexed version no longer holds the text: the index is stale.
        rebuild();
        return hit();
    };
    return [query, &database](const std::string& key, DatabaseSession* session) -> std::optional<std::string> {
        if (session) return query(key, *session);
        // The index mutex is taken inside the task, so this thread waits for the answer without
        // holding it.
        return database.run([query, key](DatabaseSession& s) { return query(key, s); }).get();
    };
}

}  // namespace bramet
