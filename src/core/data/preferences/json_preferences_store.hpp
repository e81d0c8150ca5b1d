#pragma once

// PreferencesStore kept as one JSON object in a file of the app-data folder.
// Any thread.
//
// Two app instances may run at once, so every write re-reads the file under
// an advisory lock (flock on a companion ".lock" file), changes only its own
// key and replaces the file atomically (temp file in the same folder, fsync,
// rename): a reader never sees half a file and neither instance drops the
// other's keys. Reads come from memory and re-read the file when its identity
// (inode, size, modification time) changed.

#include <filesystem>
#include <functional>
#include <mutex>

#include <nlohmann/json_fwd.hpp>

#include "core/data/preferences/preferences_store.hpp"

namespace bramet {

class JsonPreferencesStore final : public PreferencesStore {
public:
    static constexpr std::string_view defaultFileName = "preferences.json";

    // `folder` is created (0700) on the first write when missing.
    explicit JsonPreferencesStore(std::filesystem::path folder, std::string fileName = std::string(defaultFileName));
    ~JsonPreferencesStore() override;

    const std::filesystem::path& filePath() const { return _file; }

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

private:
    struct FileIdentity {
        std::uintmax_t inode = 0;
        std::uintmax_t size = 0;
        std::int64_t mtimeNs = 0;
        bool exists = false;
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };

    // Calls `read` with the current object (re-read when the file changed).
    template <typename T>
    T read(std::string_view key, const std::function<T(const nlohmann::json&)>& convert);
    // Locks, re-reads, applies `change` (which returns whether it changed
    // anything) and writes the file back.
    void write(const std::function<bool(nlohmann::json&)>& change);

    FileIdentity currentIdentity() const;
    void refreshLocked();
    nlohmann::json loadFile(FileIdentity& identity) const;

    std::filesystem::path _folder;
    std::filesystem::path _file;
    std::mutex _mutex;
    std::unique_ptr<nlohmann::json> _cache;
    FileIdentity _cachedIdentity;
    bool _loaded = false;
};

}  // namespace bramet
