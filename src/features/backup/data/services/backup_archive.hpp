#pragma once

// A backup archive opened from its file (never read whole) and the writer
// of new ones. Entries are inflated with caps on the bytes really produced:
// the sizes an archive declares are only claims, and a bomb claims little.
// One archive is used by one thread at a time; the object locks itself.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

struct zip;

namespace bramet {

class BackupArchive {
public:
    static constexpr std::uint64_t kManifestCap = 1ull << 20;  // manifest.json
    static constexpr std::uint64_t kJsonCap = 256ull << 20;    // library.json, app_settings.json
    static constexpr std::uint64_t kFileCap = 2ull << 30;      // PDFs, covers, audio
    // What one restore may inflate into files in total: a few times the
    // archive itself (the files of a library barely compress), so a pile
    // of deflate bombs is refused long before it fills the disk.
    static constexpr std::uint64_t kRestoreRatio = 8;
    static constexpr std::uint64_t kRestoreSlack = 256ull << 20;
    static constexpr std::uint64_t kRestoreTotalCap = 64ull << 30;

    // Throws BackupError invalidZip ("Failed to read backup: ...") when the
    // file is no zip archive.
    static std::shared_ptr<BackupArchive> open(const std::filesystem::path& path);
    // The same over an archive held in memory (kept by the archive).
    static std::shared_ptr<BackupArchive> openBytes(std::shared_ptr<const std::string> bytes);
    // An archive built in memory from (name, bytes) pairs, stored without
    // compression, each entry a plain file of mode 0644. Nothing touches disk.
    static std::shared_ptr<BackupArchive> inMemory(
        const std::vector<std::pair<std::string, std::shared_ptr<const std::string>>>& files);
    ~BackupArchive();
    BackupArchive(const BackupArchive&) = delete;
    BackupArchive& operator=(const BackupArchive&) = delete;

    // The archive's own size in bytes (its file, or the bytes it was opened from).
    std::uint64_t byteSize() const { return _byteSize; }
    // The bytes one restore of this archive may write in files.
    std::uint64_t restoreBudget() const;

    // Entry names as stored, in archive order.
    const std::vector<std::string>& names() const { return _names; }
    // The entry of exactly this name (case-sensitive), or none.
    std::optional<std::size_t> indexOf(std::string_view name) const;
    // The uncompressed size the archive claims for the entry: a first check only.
    std::uint64_t declaredSize(std::size_t index) const;
    // The entry's bytes; more than `cap` of them throws BackupError invalidZip.
    std::string read(std::size_t index, std::uint64_t cap) const;
    // Streams the entry into a new file at `target` (replacing it); past
    // `cap`, or past what is left of `budget` (the bytes really inflated are
    // taken off it), the file is removed and BackupError invalidZip is
    // thrown. Other write failures throw std::runtime_error.
    void extractTo(std::size_t index, const std::filesystem::path& target, std::uint64_t cap = kFileCap,
                   std::uint64_t* budget = nullptr) const;
    // SHA-256 of the entry's bytes as 64 lower-case hex digits, streamed.
    std::string sha256Of(std::size_t index, std::uint64_t cap = kFileCap) const;

private:
    explicit BackupArchive(struct zip* archive, std::shared_ptr<const std::string> bytes = nullptr);
    template <typename Sink>
    void inflate(std::size_t index, std::uint64_t cap, Sink&& sink) const;

    struct zip* _archive;
    std::shared_ptr<const std::string> _bytes;  // the archive itself, when read from memory
    std::vector<std::string> _names;
    std::uint64_t _byteSize = 0;
    mutable std::mutex _mutex;
};

// Writes a new archive as "<target>.part" beside the target and renames it
// into place only when complete and synced, so a failed or killed export
// leaves no archive. Entries are deflated; a path added again replaces its
// earlier entry in place.
class BackupArchiveWriter {
public:
    explicit BackupArchiveWriter(std::filesystem::path target);
    ~BackupArchiveWriter();  // without commit: the partial file goes
    BackupArchiveWriter(const BackupArchiveWriter&) = delete;
    BackupArchiveWriter& operator=(const BackupArchiveWriter&) = delete;

    void addBytes(const std::string& name, std::string bytes);
    // A document written to a file first (one too large to hold): stored as
    // addBytes stores its bytes, read from the file when the archive is
    // written. Throws std::runtime_error when the file cannot be read.
    void addDocumentFile(const std::string& name, const std::filesystem::path& source);
    // The file is read when the archive is written. False (and nothing
    // added) when it is not a readable regular file.
    bool addFile(const std::string& name, const std::filesystem::path& source);
    // Throws std::runtime_error when writing fails; the partial file goes.
    void commit();

    // The name of the partial file of a target.
    static std::filesystem::path partPathOf(const std::filesystem::path& target);
    // Removes partial files an interrupted export left in a folder.
    static void removeLeftoverParts(const std::filesystem::path& folder);

private:
    std::filesystem::path _target;
    std::filesystem::path _part;
    struct zip* _archive = nullptr;
    std::deque<std::string> _buffers;  // kept alive until the archive is written
};

}  // namespace bramet
