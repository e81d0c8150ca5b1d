#pragma once

// PreferencesStore kept as one JSON object in a file of the app-data folder.
// Any thread.
//
// A setter changes the copy in memory at once and hands the write to one
// writer thread of its own, which stores the changes in call order: no file
// lock, write or fsync ever runs on the caller's thread (the GTK main loop
// calls setters from click handlers). Two app instances may run at once, so
// every write re-reads the file under an advisory lock (flock on a companion
// ".lock" file), changes only its own key and replaces the file atomically
// (temp file in the same folder, fsync, rename): a reader never sees half a
// file and neither instance drops the other's keys. Reads come from memory;
// the file is re-read only when its identity (inode, size, modification time)
// changed, that is when the other instance wrote it. The file is first read
// on the writer thread as the store is made.

#include <filesystem>
#include <functional>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/data/preferences/preferences_store.hpp"
#include "core/utils/serial_worker.hpp"

namespace bramet {

class JsonPreferencesStore final : public PreferencesStore {
public:
    static constexpr std::string_view defaultFileName = "preferences.json";

    // `folder` is created (0700) on the first write when missing.
    explicit JsonPreferencesStore(std::filesystem::path folder, std::string fileName = std::string(defaultFileName));
    ~JsonPreferencesStore() override;

    const std::filesystem::path& filePath() const { return _file; }

    // Waits until every change asked for before the call is on disk (or has failed).
    void flush();
    // Told, on the writer thread, of a change that could not be stored: the
    // key and why. The value stays in memory, and goes in again with the next write.
    using WriteFailed = std::function<void(const std::string& key, const std::string& reason)>;
    void onWriteFailed(WriteFailed listener);
    // Stores the changes that failed before once more (the user's Retry).
    void retryFailedWrites();

    std::optional<std::string> getString(std::string_view key) override;
    std::optional<bool> getBool(std::string_view key) override;
    std::optional<std::int64_t> getInt(std::string_view key) override;
    std::optional<double> getDouble(std::string_view key) override;
    std::optional<std::vector<std::string>> getStringList(std::string_view key) override;
    bool containsKey(std::string_view key) override;

    void setString(std::string_view key, std::string_view value) override;
    void setBool(std::string_view key, bool value) override;
    void setInt(std::string_view key, std::int64_t value) override;
    void setDouble(std::string_view key, double value) override;
    void setStringList(std::string_view key, const std::vector<std::string>& value) override;
    void remove(std::string_view key) override;
    // In order with the other changes; flush() waits for it.
    bool clear() override;

private:
    struct FileIdentity {
        std::uintmax_t inode = 0;
        std::uintmax_t size = 0;
        std::int64_t mtimeNs = 0;
        bool exists = false;
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };

    using Change = std::function<bool(nlohmann::json&)>;
    struct Pending {
        std::string key;
        Change change;
    };

    // Calls `read` with the current object (re-read when the file changed).
    template <typename T>
    T read(std::string_view key, const std::function<T(const nlohmann::json&)>& convert);
    // Applies `change` in memory and queues it for the writer.
    void write(std::string_view key, Change change);
    // On the writer: locks, re-reads, applies the oldest queued change (which
    // returns whether it changed anything) and writes the file back.
    void storeNext();
    // The file's object with every queued change applied.
    void rebuildCacheLocked();
    void ensureLoadedLocked();
    FileIdentity currentIdentity() const;
    void refreshLocked();
    nlohmann::json loadFile(FileIdentity& identity) const;

    std::filesystem::path _folder;
    std::filesystem::path _file;
    std::mutex _mutex;
    std::unique_ptr<nlohmann::json> _fileObject;  // as last read or written
    std::unique_ptr<nlohmann::json> _cache;       // what readers see
    std::deque<Pending> _pending;                  // applied in memory, not yet stored
    std::vector<Pending> _unstored;                // failed to store; tried again with the next write
    FileIdentity _cachedIdentity;
    bool _loaded = false;
    WriteFailed _writeFailed;
    // Last: destroyed first, so the writes still queued land before the rest goes.
    std::unique_ptr<ThreadSerialWorker> _writer;
};

}  // namespace bramet
