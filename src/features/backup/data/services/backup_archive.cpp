/*
 * Reads and writes backup archives through libzip. On the reading side an archive is opened from a
 * file or from memory, its names are listed once, and entries are then addressed by index; read,
 * extractTo and sha256Of all pass through inflate, which holds the lock and enforces the size cap.
 * On the writing side entries are only registered until commit, where libzip reads the buffers and
 * source files and writes a ".part" file that is synced and renamed to the target. Sources must
 * therefore stay in place until commit, and a writer dropped before it leaves the target as it
 * was.
 */
#include "features/backup/data/services/backup_archive.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "features/backup/domain/models/backup_error.hpp"

namespace bramet {

namespace fs = std::filesystem;

namespace {

struct EntryCloser {
    void operator()(zip_file_t* file) const {
        if (file) zip_fclose(file);
    }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// A damaged archive and an exceeded limit both end here as BackupError, while a failed local write
// throws std::runtime_error, so a caller can tell a bad archive from a disk problem.
[[noreturn]] void unreadable(const std::string& why) {
    throw BackupError(BackupErrorType::invalidZip, "Failed to read backup: " + why);
}

// Opened again by path because libzip has closed its own handle by then; fsync flushes the file's
// data whichever descriptor is used. A failure throws, so that commit does not rename a file that
// may not be on disk.
void syncFile(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string() + " to sync it");
    int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) throw std::runtime_error("cannot sync " + path.string());
}

// Makes the rename itself durable. Errors are ignored: the new archive is already in place, and
// reporting a failure now would be misleading.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// ---- reading ----------------------------------------------------------------

BackupArchive::BackupArchive(zip_t* archive, std::shared_ptr<const std::string> bytes)
    : _archive(archive), _bytes(std::move(bytes)) {
    zip_int64_t count = zip_get_num_entries(archive, 0);
    _names.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // A missing name still takes a place in the list, because the position in `_names` is the
        // index libzip uses for the entry.
        _names.emplace_back(name ? name : "");
    }
}

// The body runs before the members are destroyed, so a memory buffer held by `_bytes` outlives the
// archive that reads from it.
BackupArchive::~BackupArchive() {
    if (_archive) zip_discard(_archive);
}

std::shared_ptr<BackupArchive> BackupArchive::open(const fs::path& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        unreadable(why);
    }
    auto opened = std::shared_ptr<BackupArchive>(new BackupArchive(archive));
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // An unknown size counts as 0, which leaves restoreBudget with the fixed slack alone.
    opened->_byteSize = ec ? 0 : static_cast<std::uint64_t>(size);
    return opened;
}

// The allowance grows with the size of the archive up to a total cap. It has an effect only when
// the caller hands it to extractTo as `budget` and passes the same counter for each file.
std::uint64_t BackupArchive::restoreBudget() const {
    return std::min(kRestoreTotalCap, _byteSize * kRestoreRatio + kRestoreSlack);
}

std::shared_ptr<BackupArchive> BackupArchive::openBytes(std::shared_ptr<const std::string> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // libzip neither copies nor frees this memory (the 0), which is why the shared pointer moves
    // into the BackupArchive below.
    zip_source_t* source = zip_source_buffer_create(bytes->data(), bytes->size(), 0, &error);
    if (!source) {
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        unreadable(why);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // The source passes to the archive only when opening succeeds; until then it has to be
        // freed here.
        zip_source_free(source);
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        unreadable(why);
    }
    zip_error_fini(&error);
    // Taken before `bytes` is moved away in the next statement.
    const auto size = static_cast<std::uint64_t>(bytes->size());
    auto opened = std::shared_ptr<BackupArchive>(new BackupArchive(archive, std::move(bytes)));
    opened->_byteSize = size;
    return opened;
}

std::shared_ptr<BackupArchive> BackupArchive::inMemory(
    const std::vector<std::pair<std::string, std::shared_ptr<const std::string>>>& files) {
    // libzip writes nothing for an archive without entries: the empty one is its end record alone.
    if (files.empty()) return openBytes(std::make_shared<const std::string>(std::string("PK\x05\x06", 4) + std::string(18, '\0')));
    zip_error_t error;
    zip_error_init(&error);
    auto fail = [&](const std::string& why) {
        zip_error_fini(&error);
        throw std::runtime_error("cannot build an archive in memory: " + why);
    };
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) fail(zip_error_strerror(&error));
    // Kept past zip_close, which writes the archive into it.
    zip_source_keep(buffer);
    // Gives back the reference taken by zip_source_keep, on a return as on a throw.
    struct SourceOwner {
        zip_source_t* source;
        ~SourceOwner() { zip_source_free(source); }
    } owner{buffer};
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) fail(zip_error_strerror(&error));
    for (const auto& [name, bytes] : files) {
        zip_source_t* entry = zip_source_buffer(archive, bytes->data(), bytes->size(), 0);
        zip_int64_t index = entry ? zip_file_add(archive, name.c_str(), entry, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_file_add takes over the source only on success. The message below is copied
            // before zip_discard, which frees the text it points to.
            if (entry) zip_source_free(entry);
            std::string why = zip_strerror(archive);
            zip_discard(archive);
            fail(name + ": " + why);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        // The upper 16 bits hold the Unix mode: 0100644, a regular file with rw-r--r--, is 0x81A4
        // and becomes 0x81A40000. That exceeds a signed 32-bit int, hence the unsigned cast before
        // the shift.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(0100644) << 16);
    }
    // A failed zip_close leaves the archive open, so it must still be discarded; a successful one
    // has already freed it.
    if (zip_close(archive) != 0) {
        std::string why = zip_strerror(archive);
        zip_discard(archive);
        fail(why);
    }
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(buffer) != 0) {
        fail(zip_error_strerror(zip_source_error(buffer)));
    }
    auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(stat.size), '\0');
    zip_int64_t read = zip_source_read(buffer, bytes->data(), stat.size);
    zip_source_close(buffer);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) fail("the built archive cannot be read back");
    zip_error_fini(&error);
    return openBytes(std::move(bytes));
}

// What the archive claims, not what was measured: the real length shows only while inflating. 0
// means an empty entry or an unknown size.
std::uint64_t BackupArchive::declaredSize(std::size_t index) const {
    std::lock_guard lock(_mutex);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(_archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return 0;
    return stat.size;
}

// Exact, case-sensitive match; of several entries with the same name the first wins.
std::optional<std::size_t> BackupArchive::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < _names.size(); ++i) {
        if (_names[i] == name) return i;
    }
    return std::nullopt;
}

// The cap is checked before a chunk is passed on, so the sink gets at most `cap` bytes, but it may
// have received some before the throw: with a cap of 100000 and 100001 bytes of data, a first
// chunk of 65536 goes through and the second fails. Callers must discard such partial output. The
// sink runs under the lock and should not come back to this archive.
template <typename Sink>
void BackupArchive::inflate(std::size_t index, std::uint64_t cap, Sink&& sink) const {
    std::lock_guard lock(_mutex);
    // Declared after the lock, so the entry is closed while the mutex is still held, also when the
    // sink throws.
    Entry entry(zip_fopen_index(_archive, index, 0));
    if (!entry) unreadable(_names.at(index) + ": " + zip_strerror(_archive));
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
        zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        // Damage can surface late, as libzip compares the checksum only at the end of the data.
        if (n < 0) unreadable(_names.at(index) + ": " + zip_file_strerror(entry.get()));
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > cap) unreadable(_names.at(index) + " is larger than " + std::to_string(cap) + " bytes");
        sink(buffer.data(), static_cast<std::size_t>(n));
    }
}

std::string BackupArchive::read(std::size_t index, std::uint64_t cap) const {
    std::string out;
    inflate(index, cap, [&](const char* data, std::size_t n) { out.append(data, n); });
    return out;
}

void BackupArchive::extractTo(std::size_t index, const fs::path& target, std::uint64_t cap,
                              std::uint64_t* budget) const {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + target.string());
    std::error_code modeError;
    // Set while the file is still empty, before any content arrives. A failure here does not stop
    // the extraction.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, modeError);
    try {
        inflate(index, cap, [&](const char* data, std::size_t n) {
            if (budget) {
                // Compared before subtracting, as the unsigned counter would otherwise wrap around
                // to a huge allowance. Bytes of a file that fails later are not given back.
                if (n > *budget) unreadable("the archive's files inflate to more than its size allows");
                *budget -= n;
            }
            out.write(data, static_cast<std::streamsize>(n));
            if (!out) throw std::runtime_error("cannot write " + target.string());
        });
        // Closing flushes the stream, so a full disk may show only here.
        out.close();
        if (!out) throw std::runtime_error("cannot write " + target.string());
    } catch (...) {
        // The partial file is closed and removed, and errors of the removal are swallowed so that
        // the original exception is the one that reaches the caller.
        out.close();
        std::error_code ignored;
        fs::remove(target, ignored);
        throw;
    }
}

std::string BackupArchive::sha256Of(std::size_t index, std::uint64_t cap) const {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    try {
        inflate(index, cap, [&](const char* data, std::size_t n) {
            g_checksum_update(checksum, reinterpret_cast<const guchar*>(data), static_cast<gssize>(n));
        });
    } catch (...) {
        g_checksum_free(checksum);
        throw;
    }
    // The string belongs to the checksum and must be copied before the free.
    std::string hex = g_checksum_get_string(checksum);
    g_checksum_free(checksum);
    return hex;
}

// ---- writing ----------------------------------------------------------------

fs::path BackupArchiveWriter::partPathOf(const fs::path& target) {
    // Appended, not replacing the extension: "a.zip" gives "a.zip.part". It lies in the target's
    // folder, so commit can rename without crossing file systems.
    auto part = target;
    part += ".part";
    return part;
}

// Goes by name alone, so it must not run while a writer is at work in the same folder. A missing
// folder sets `ec` and the loop does not start; a later error ends it quietly.
void BackupArchiveWriter::removeLeftoverParts(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        auto name = it->path().filename().string();
        // libzip writes "<name>.part.XXXXXX" before renaming to "<name>.part".
        if (name.ends_with(".part") || name.find(".part.") != std::string::npos) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// `_part` is computed from `_target`, which must therefore be declared before it. ZIP_TRUNCATE
// ignores the content of a leftover part file.
BackupArchiveWriter::BackupArchiveWriter(fs::path target) : _target(std::move(target)), _part(partPathOf(_target)) {
    int code = 0;
    _archive = zip_open(_part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!_archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("cannot create " + _part.string() + ": " + why);
    }
}

// After a successful commit the part file has been renamed and the removal finds nothing; in any
// other case this cleans up.
BackupArchiveWriter::~BackupArchiveWriter() {
    if (_archive) zip_discard(_archive);
    std::error_code ignored;
    fs::remove(_part, ignored);
}

void BackupArchiveWriter::addBytes(const std::string& name, std::string bytes) {
    // libzip keeps the pointer until commit, so `_buffers` must not move its elements when it
    // grows: the characters of a short string can lie inside the string object itself.
    _buffers.push_back(std::move(bytes));
    const auto& kept = _buffers.back();
    zip_source_t* source = zip_source_buffer(_archive, kept.data(), kept.size(), 0);
    if (!source) throw std::runtime_error(std::string("cannot add ") + name + ": " + zip_strerror(_archive));
    zip_int64_t index = zip_file_add(_archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw std::runtime_error(std::string("cannot add ") + name + ": " + zip_strerror(_archive));
    }
    // The documents are deflated at the fastest level: deflating a large
    // library's JSON at the default level took a quarter of a backup, and
    // the fastest level costs only a little size on such repetitive text.
    zip_set_file_compression(_archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
}

namespace {

// A document read from its file the way a buffer is read: the entry gets
// the buffer's default attributes and time, not the file's mode (a file
// source would stamp the temporary file's 0600 into the archive).
struct DocumentFileSource {
    std::string path;
    std::uint64_t size = 0;
    std::time_t mtime = 0;
    std::FILE* file = nullptr;
    zip_error_t error{};

    // Called by libzip, mostly during zip_close, so the file has to exist until commit. Errors are
    // kept in `error` and fetched by ZIP_SOURCE_ERROR.
    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto* self = static_cast<DocumentFileSource*>(state);
        switch (command) {
            case ZIP_SOURCE_OPEN:
                self->file = std::fopen(self->path.c_str(), "rb");
                if (!self->file) {
                    zip_error_set(&self->error, ZIP_ER_OPEN, errno);
                    return -1;
                }
                return 0;
            case ZIP_SOURCE_READ: {
                const std::size_t n = std::fread(data, 1, static_cast<std::size_t>(length), self->file);
                // A short read is an error only if the stream says so; at the end of the file it
                // is normal, and the next read returns 0.
                if (n < length && std::ferror(self->file)) {
                    zip_error_set(&self->error, ZIP_ER_READ, errno);
                    return -1;
                }
                return static_cast<zip_int64_t>(n);
            }
            case ZIP_SOURCE_CLOSE:
                // Reset to null so that ZIP_SOURCE_FREE does not close the file a second time.
                if (self->file) std::fclose(self->file);
                self->file = nullptr;
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
                if (!stat) return -1;
                zip_stat_init(stat);
                // Measured when the document was added, so the file must not change between then
                // and commit.
                stat->size = self->size;
                stat->mtime = self->mtime;
                stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&self->error, data, length);
            case ZIP_SOURCE_FREE:
                if (self->file) std::fclose(self->file);
                zip_error_fini(&self->error);
                delete self;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }
};

}  // namespace

void BackupArchiveWriter::addDocumentFile(const std::string& name, const fs::path& sourcePath) {
    std::error_code ec;
    const auto size = fs::file_size(sourcePath, ec);
    if (ec) throw std::runtime_error("cannot add " + name + ": " + ec.message());
    auto* state = new DocumentFileSource{sourcePath.string(), static_cast<std::uint64_t>(size), std::time(nullptr)};
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(_archive, &DocumentFileSource::callback, state);
    if (!source) {
        // libzip has not taken the state yet, so it is deleted by hand. Once the source exists,
        // zip_source_free does it through ZIP_SOURCE_FREE.
        zip_error_fini(&state->error);
        delete state;
        throw std::runtime_error(std::string("cannot add ") + name + ": " + zip_strerror(_archive));
    }
    zip_int64_t index = zip_file_add(_archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw std::runtime_error(std::string("cannot add ") + name + ": " + zip_strerror(_archive));
    }
    zip_set_file_compression(_archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
}

// Reports a missing or unreadable file as false instead of throwing, so the caller can leave it
// out and go on. The content is read only at commit, and a file that vanishes in between makes
// commit fail.
bool BackupArchiveWriter::addFile(const std::string& name, const fs::path& sourcePath) {
    std::error_code ec;
    if (!fs::is_regular_file(sourcePath, ec)) return false;
    if (::access(sourcePath.c_str(), R_OK) != 0) return false;
    zip_source_t* source = zip_source_file(_archive, sourcePath.c_str(), 0, -1);
    if (!source) return false;
    zip_int64_t index = zip_file_add(_archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    // Level 0 leaves the choice to libzip's default, unlike the documents' fastest level.
    zip_set_file_compression(_archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    return true;
}

void BackupArchiveWriter::commit() {
    // Also reached by a second call after a failed commit, as the failure path clears `_archive`
    // too: a writer has a single try.
    if (!_archive) throw std::logic_error("archive already written");
    if (zip_close(_archive) != 0) {
        std::string why = zip_strerror(_archive);
        zip_discard(_archive);
        _archive = nullptr;
        throw std::runtime_error("cannot write " + _part.string() + ": " + why);
    }
    _archive = nullptr;
    // Only now may the buffers go, since zip_close was still reading them.
    _buffers.clear();
    // The library is the user's alone, as every file of the app is.
    std::error_code modeError;
    fs::permissions(_part, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, modeError);
    // Must come before the rename: otherwise a power loss could leave the target's name on
    // incomplete data.
    syncFile(_part);
    std::error_code ec;
    // Replaces an existing target in one step. If it fails, the old target stays and the
    // destructor removes the part file.
    fs::rename(_part, _target, ec);
    if (ec) throw std::runtime_error("cannot move " + _part.string() + " into place: " + ec.message());
    syncFolder(_target.parent_path());
}

}  // namespace bramet
