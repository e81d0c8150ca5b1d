#pragma once

// BlobStore over this device's files. It finds the bytes of a key among
// texts remembered in memory (every ChordPro text the snapshot reader saw),
// the app's own files whose keys it computed (version PDFs, covers), the
// blobs downloaded from other devices into its folder ("sync_blobs" in the
// library's data folder, so two libraries never share blobs), and last, for
// texts, the ChordPro texts stored in "scores". Content that does not match
// the asked key is never handed out; a downloaded blob is written under
// "<key>.part", fsynced and renamed, so a crash never leaves a partial blob
// under a key. The folder itself is synced once per batch (flushDownloaded),
// not once per blob. File hashes are cached by path, size and modification
// time.
//
// Nothing is persisted but the downloaded blobs, which the store never
// deletes. Thread-safe (one lock around the maps, file work outside it);
// worker threads only. One instance serves the library while it is open.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "features/sync/data/blob_store.hpp"

namespace bramet {

class AppDatabase;

// The folder of downloaded blobs of the library in `appDataFolder`.
std::filesystem::path syncBlobFolder(const std::filesystem::path& appDataFolder);

class FileBlobStore final : public BlobStore {
public:
    // A key's stored text, or none. `session` is the caller's session on the
    // database worker, or null off the worker.
    using TextLookup = std::function<std::optional<std::string>(const std::string& key, DatabaseSession* session)>;

    static constexpr std::string_view kFolderName = "sync_blobs";
    static constexpr std::string_view kPartSuffix = ".part";

    FileBlobStore(std::filesystem::path blobDirectory, TextLookup textLookup);

    std::optional<std::string> hashOfFile(const std::filesystem::path& path) override;
    std::string rememberText(std::string text) override;
    std::optional<std::filesystem::path> pathOfHash(std::string_view key) override;
    std::optional<std::string> textOfHash(std::string_view key, DatabaseSession* session = nullptr) override;
    std::optional<std::string> bytesOfHash(std::string_view key, DatabaseSession* session = nullptr) override;
    std::filesystem::path saveDownloaded(std::string_view key, std::string_view bytes) override;
    void flushDownloaded() override;

    const std::filesystem::path& blobDirectory() const { return _blobDirectory; }

    // 64 characters of 0-9 and a-f.
    static bool isBlobKey(std::string_view key);

    // The look-up among the ChordPro texts of "scores" (deleted versions
    // included). One scan builds a key-to-version index that later look-ups
    // reuse until "scores" is written; a found text is re-read and checked
    // against its key. Off the worker it waits for the database worker.
    static TextLookup scoreTextLookup(AppDatabase& database);

private:
    struct Seen {
        std::uintmax_t size = 0;
        std::int64_t modified = 0;  // file time, nanoseconds
        std::string key;
    };

    std::optional<std::string> lookupFallback(std::string_view key, DatabaseSession* session);
    void forgetPath(const std::string& path);
    void learnPath(const std::string& key, const std::string& path);

    std::filesystem::path _blobDirectory;
    TextLookup _textLookup;

    std::mutex _mutex;  // guards the three maps
    // Keys whose ".part" file is being written: two saves of one key wait
    // for each other, saves of different keys run (and fsync) side by side.
    std::mutex _savingMutex;
    std::condition_variable _savingDone;
    std::unordered_set<std::string> _saving;
    // Renames since the folder was last synced.
    std::atomic<std::uint64_t> _unflushedRenames{0};
    std::unordered_map<std::string, std::string> _knownTexts;
    std::unordered_map<std::string, Seen> _seenFiles;
    std::unordered_map<std::string, std::vector<std::string>> _knownPaths;
};

}  // namespace bramet
