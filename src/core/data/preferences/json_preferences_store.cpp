/*
 * Keeps preferences as one JSON object in a file, answering reads from memory and storing changes
 * on a writer thread. `_fileObject` mirrors the file as last read or written; `_cache` is that
 * plus the changes not yet stored, and is what the getters see. A setter changes the cache and
 * queues the same change, which storeNext() later applies to a fresh copy of the file under a lock
 * shared between processes. `_mutex` guards the shared state but is not held while storing. Failed
 * changes wait in `_unstored` for the next write.
 */
#include "core/data/preferences/json_preferences_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/logging/app_logger.hpp"
#include "core/utils/file_descriptor.hpp"
#include "core/utils/main_thread_io.hpp"

namespace bramet {
namespace {

constexpr std::string_view kJsonPreferencesStoreTag = "Preferences";

using Json = nlohmann::json;

// Reads errno, so it has to be called before anything else can overwrite it.
std::runtime_error systemError(const std::string& what, const std::filesystem::path& path) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// write() may take only part of the data: if 6 of 10 bytes go out, the next round sends the other
// 4. An interrupted call is repeated.
void writeAllTo(int fd, const std::string& data, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw systemError("cannot write", path);
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

JsonPreferencesStore::JsonPreferencesStore(std::filesystem::path folder, std::string fileName)
    : _folder(std::move(folder)),
      _file(_folder / fileName),
      _fileObject(std::make_unique<Json>(Json::object())),
      _cache(std::make_unique<Json>(Json::object())),
      _writer(std::make_unique<ThreadSerialWorker>()) {
    // Read ahead, off the caller's thread: the first read then finds it in memory.
    _writer->post([this] {
        // A getter may come first and load the file itself; ensureLoadedLocked() then does nothing
        // here.
        std::lock_guard lock(_mutex);
        ensureLoadedLocked();
    });
}

// The writer goes first: what is still queued is stored before the rest goes.
JsonPreferencesStore::~JsonPreferencesStore() { _writer.reset(); }

// The worker runs its jobs in order, so once this marker has run, each change queued before it has
// been tried, though it may have failed. Calling this on the writer thread would wait for itself.
void JsonPreferencesStore::flush() {
    auto done = std::make_shared<std::promise<void>>();
    auto landed = done->get_future();
    _writer->post([done] { done->set_value(); });
    landed.wait();
}

// Replaces the previous listener. It is called on the writer thread without `_mutex` held.
void JsonPreferencesStore::onWriteFailed(WriteFailed listener) {
    std::lock_guard lock(_mutex);
    _writeFailed = std::move(listener);
}

void JsonPreferencesStore::retryFailedWrites() {
    {
        // The lock ends with this block because write() takes it again.
        std::lock_guard lock(_mutex);
        if (_unstored.empty()) return;
    }
    // A change that changes nothing: the write puts the failed ones in first.
    write("", [](Json&) { return false; });
}

Json JsonPreferencesStore::loadFile(FileIdentity& identity) const {
    // Taken before reading: if the file is replaced in between, the older identity makes the next
    // refresh read again instead of missing the change.
    identity = currentIdentity();
    if (!identity.exists) return Json::object();  // missing: empty store
    std::ifstream in(_file, std::ios::binary);
    if (!in) {
        AppLogger::warning("cannot read " + _file.string(), kJsonPreferencesStoreTag);
        return Json::object();
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // Without exceptions, broken JSON comes back as a discarded value, which the check below
    // catches along with arrays and plain values.
    auto parsed = Json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        AppLogger::warning("preferences file unreadable, starting empty: " + _file.string(), kJsonPreferencesStoreTag);
        return Json::object();
    }
    return parsed;
}

// A store replaces the file, which changes the inode; size and time also reveal edits in place.
// The time is in nanoseconds: 2 s and 5 ns give 2000000005. Any stat failure counts as a missing
// file.
JsonPreferencesStore::FileIdentity JsonPreferencesStore::currentIdentity() const {
    struct stat st {};
    if (::stat(_file.c_str(), &st) != 0) return {};
    return {static_cast<std::uintmax_t>(st.st_ino), static_cast<std::uintmax_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, true};
}

void JsonPreferencesStore::rebuildCacheLocked() {
    *_cache = *_fileObject;
    // Failed changes are older than the queued ones, so they go first: if one set a key to 3 and a
    // queued one sets it to 5, the cache holds 5. Changes are run again at each rebuild and must
    // therefore be repeatable.
    for (auto& unstored : _unstored) unstored.change(*_cache);
    for (auto& pending : _pending) pending.change(*_cache);
}

void JsonPreferencesStore::ensureLoadedLocked() {
    if (_loaded) return;
    *_fileObject = loadFile(_cachedIdentity);
    _loaded = true;
    rebuildCacheLocked();
}

void JsonPreferencesStore::refreshLocked() {
    if (!_loaded) return ensureLoadedLocked();
    // Only the other instance changes the file under us: a stat, and a read
    // only then.
    if (currentIdentity() == _cachedIdentity) return;
    *_fileObject = loadFile(_cachedIdentity);
    rebuildCacheLocked();
}

// An absent key gives a default T, an empty optional for the getters here. `convert` runs with the
// mutex held and must not call back into the store.
template <typename T>
T JsonPreferencesStore::read(std::string_view key, const std::function<T(const Json&)>& convert) {
    std::lock_guard lock(_mutex);
    refreshLocked();
    auto it = _cache->find(std::string(key));
    if (it == _cache->end()) return T{};
    return convert(*it);
}

// The new value is visible to readers on return, before it is on disk. Cache and queue change
// under one lock, so both see the changes in the same order. What `change` returns is ignored
// here: the file may differ from the cache, so storeNext() decides.
void JsonPreferencesStore::write(std::string_view key, Change change) {
    {
        std::lock_guard lock(_mutex);
        ensureLoadedLocked();
        change(*_cache);
        _pending.push_back({std::string(key), std::move(change)});
    }
    _writer->post([this] { storeNext(); });
}

// Stores the oldest queued change; write() posts one call for each entry.
void JsonPreferencesStore::storeNext() {
    Pending next;
    std::vector<Pending> retried;
    {
        std::lock_guard lock(_mutex);
        if (_pending.empty()) return;
        // Copied, not removed: the entry stays queued while it is being written, so a cache
        // rebuilt meanwhile still contains it.
        next = _pending.front();
        retried = _unstored;
    }
    noteBlockingIo("preferences file write");
    std::optional<std::string> failure;
    Json current;
    FileIdentity identity;
    try {
        std::error_code ec;
        if (!std::filesystem::exists(_folder, ec)) {
            std::filesystem::create_directories(_folder);
            std::filesystem::permissions(_folder, std::filesystem::perms::owner_all, ec);
        }

        // Serialises writers of every process on this file.
        auto lockPath = _file;
        // A separate file, because the rename below replaces the preferences file and a lock on it
        // would stay with the old inode.
        lockPath += ".lock";
        FileDescriptor lockFd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (lockFd.get() < 0) throw systemError("cannot open", lockPath);
        while (::flock(lockFd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) throw systemError("cannot lock", lockPath);
        }

        // The other instance may have written since our last read.
        current = loadFile(identity);
        // Changes that failed before go in again first, so a later one of the same key wins.
        bool changed = false;
        // `change` stands left of || so that it runs even when `changed` is already true.
        for (auto& earlier : retried) changed = earlier.change(current) || changed;
        changed = next.change(current) || changed;
        if (changed) {
            // Replacement characters for invalid UTF-8 rather than a failed write.
            std::string text = current.dump(-1, ' ', false, Json::error_handler_t::replace);
            // In the same folder, so that the rename stays within one file system and swaps the
            // file in one step. mkostemp() fills in the X characters in place, hence the writable
            // buffer.
            auto tempTemplate = (_folder / ("." + _file.filename().string() + ".XXXXXX")).string();
            std::vector<char> tempName(tempTemplate.begin(), tempTemplate.end());
            tempName.push_back('\0');
            FileDescriptor tempFd(::mkostemp(tempName.data(), O_CLOEXEC));
            if (tempFd.get() < 0) throw systemError("cannot create", tempTemplate);
            std::filesystem::path tempPath(tempName.data());
            try {
                ::fchmod(tempFd.get(), 0600);
                writeAllTo(tempFd.get(), text, tempPath);
                noteBlockingIo("preferences fsync");
                // Synced before the rename, so that the name does not come to point at content
                // that has not reached the disk.
                if (::fsync(tempFd.get()) != 0) throw systemError("cannot sync", tempPath);
                // release() gives up ownership, so the descriptor is not closed twice and an error
                // from close() is noticed.
                if (::close(tempFd.release()) != 0) throw systemError("cannot close", tempPath);
                if (::rename(tempPath.c_str(), _file.c_str()) != 0) throw systemError("cannot replace", _file);
            } catch (...) {
                ::unlink(tempPath.c_str());
                throw;
            }
            // Without the new identity our own write would look like one by the other instance and
            // cause another read.
            identity = currentIdentity();
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }

    WriteFailed listener;
    {
        std::lock_guard lock(_mutex);
        // Still the entry copied above: elsewhere entries are only added at the back.
        _pending.pop_front();
        if (failure) {
            // Kept for the next write, and still part of the cache.
            _unstored.push_back(next);
        } else {
            // These went into the file together with `next`. Only this function changes
            // `_unstored`, so the first entries are exactly the retried ones.
            _unstored.erase(_unstored.begin(), _unstored.begin() + static_cast<std::ptrdiff_t>(retried.size()));
            // What the other instance wrote meanwhile comes in with our change.
            *_fileObject = std::move(current);
            _cachedIdentity = identity;
            _loaded = true;
        }
        rebuildCacheLocked();
        // Copied under the lock and called after it, so the listener may use the store.
        listener = _writeFailed;
    }
    if (failure) {
        AppLogger::error("could not store \"" + next.key + "\": " + *failure, kJsonPreferencesStoreTag);
        if (listener) listener(next.key, *failure);
    }
}

// A value of another type counts as absent; the other typed getters do the same.
std::optional<std::string> JsonPreferencesStore::getString(std::string_view key) {
    return read<std::optional<std::string>>(key, [](const Json& v) -> std::optional<std::string> {
        if (!v.is_string()) return std::nullopt;
        return v.get<std::string>();
    });
}

std::optional<bool> JsonPreferencesStore::getBool(std::string_view key) {
    return read<std::optional<bool>>(key, [](const Json& v) -> std::optional<bool> {
        if (!v.is_boolean()) return std::nullopt;
        return v.get<bool>();
    });
}

std::optional<std::int64_t> JsonPreferencesStore::getInt(std::string_view key) {
    return read<std::optional<std::int64_t>>(key, [](const Json& v) -> std::optional<std::int64_t> {
        if (!v.is_number_integer()) return std::nullopt;
        // JSON can hold unsigned values beyond the signed range: 9223372036854775808 gives no
        // value instead of a negative one.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return v.get<std::int64_t>();
    });
}

std::optional<double> JsonPreferencesStore::getDouble(std::string_view key) {
    return read<std::optional<double>>(key, [](const Json& v) -> std::optional<double> {
        // Integers are accepted too: a stored 3 reads as 3.0.
        if (!v.is_number()) return std::nullopt;
        return v.get<double>();
    });
}

std::optional<std::vector<std::string>> JsonPreferencesStore::getStringList(std::string_view key) {
    return read<std::optional<std::vector<std::string>>>(
        key, [](const Json& v) -> std::optional<std::vector<std::string>> {
            if (!v.is_array()) return std::nullopt;
            std::vector<std::string> out;
            for (const auto& e : v) {
                // One element that is not a string voids the whole list, while an empty array
                // gives an empty list.
                if (!e.is_string()) return std::nullopt;
                out.push_back(e.get<std::string>());
            }
            return out;
        });
}

// Asks only for the key, so it can be true where a typed getter finds nothing.
bool JsonPreferencesStore::containsKey(std::string_view key) {
    std::lock_guard lock(_mutex);
    refreshLocked();
    return _cache->contains(std::string(key));
}

namespace {
// Returns false if the value is already there, which spares rewriting the file. Key and value are
// copied because the change runs later on another thread.
std::function<bool(Json&)> setter(std::string_view key, Json value) {
    return [k = std::string(key), v = std::move(value)](Json& object) {
        auto it = object.find(k);
        if (it != object.end() && *it == v) return false;
        object[k] = v;
        return true;
    };
}
}  // namespace

void JsonPreferencesStore::setString(std::string_view key, std::string_view value) {
    write(key, setter(key, std::string(value)));
}
void JsonPreferencesStore::setBool(std::string_view key, bool value) { write(key, setter(key, value)); }
void JsonPreferencesStore::setInt(std::string_view key, std::int64_t value) { write(key, setter(key, value)); }
void JsonPreferencesStore::setDouble(std::string_view key, double value) { write(key, setter(key, value)); }
void JsonPreferencesStore::setStringList(std::string_view key, const std::vector<std::string>& value) {
    write(key, setter(key, value));
}
void JsonPreferencesStore::remove(std::string_view key) {
    // Removing an absent key counts as no change.
    write(key, [k = std::string(key)](Json& object) { return object.erase(k) > 0; });
}

// Empties whatever the file holds when the change is stored, including entries of the other
// instance; changes queued later survive. The result does not tell whether storing succeeded.
bool JsonPreferencesStore::clear() {
    write("", [](Json& object) {
        if (object.empty()) return false;
        object = Json::object();
        return true;
    });
    return true;
}

}  // namespace bramet
