#pragma once

// Read-only files shipped with the app (chord shapes, fonts, ...), addressed by
// keys such as "assets/chords/guitar.json". Implementations are safe from any
// thread.

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bramet {

// An asset that is missing or cannot be read.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AssetBundle {
public:
    virtual ~AssetBundle() = default;
    // The whole asset as text (UTF-8 bytes as stored); throws AssetError.
    virtual std::string loadString(std::string_view key) const = 0;
};

// Reads assets from the installed assets folder (BRAMET_ASSETS_DIR by default).
// A key starting with "assets/" is taken relative to that folder; keys that would
// leave it (absolute, or with a ".." part) are refused.
class FileAssetBundle final : public AssetBundle {
public:
    FileAssetBundle();
    explicit FileAssetBundle(std::filesystem::path assetsDir);

    std::string loadString(std::string_view key) const override;
    const std::filesystem::path& assetsDir() const { return _assetsDir; }

private:
    std::filesystem::path _assetsDir;
};

// An in-memory bundle for tests: assets are put in by key, reads are counted.
class MemoryAssetBundle final : public AssetBundle {
public:
    void put(std::string key, std::string text);
    std::string loadString(std::string_view key) const override;
    int readCount(std::string_view key) const;

private:
    mutable std::mutex _mutex;
    std::map<std::string, std::string, std::less<>> _assets;
    mutable std::map<std::string, int, std::less<>> _reads;
};

}  // namespace bramet
