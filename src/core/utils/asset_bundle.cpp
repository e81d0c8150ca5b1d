/*
 * Loads text assets by key, either from a folder on disk or from a map in memory. The disk bundle
 * first turns the key into a checked relative path, then joins it to its folder and reads the file
 * in binary mode. The memory bundle guards its texts and read counts with one mutex. Both report a
 * missing asset by throwing AssetError.
 */
#include "core/utils/asset_bundle.hpp"

#include <fstream>
#include <optional>
#include <sstream>

namespace bramet {

namespace {

constexpr std::string_view kAssetsPrefix = "assets/";

// The path of a key inside the assets folder, or none for a key that would leave it.
std::optional<std::filesystem::path> relativePathOf(std::string_view key) {
    // The prefix goes first so that the checks below see what is left: "assets//etc/x" becomes
    // "/etc/x" and is refused as absolute.
    if (key.starts_with(kAssetsPrefix)) key.remove_prefix(kAssetsPrefix.size());
    if (key.empty()) return std::nullopt;
    std::filesystem::path path{std::string(key)};
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return std::nullopt;
    for (const auto& part : path) {
        // Compares whole path parts, so "a..b.json" passes while "chords/../x" does not.
        if (part == "..") return std::nullopt;
    }
    return path;
}

}  // namespace

FileAssetBundle::FileAssetBundle() : FileAssetBundle(std::filesystem::path(BRAMET_ASSETS_DIR)) {}

FileAssetBundle::FileAssetBundle(std::filesystem::path assetsDir) : _assetsDir(std::move(assetsDir)) {}

std::string FileAssetBundle::loadString(std::string_view key) const {
    auto relative = relativePathOf(key);
    if (!relative) throw AssetError("Asset key outside the asset folder: " + std::string(key));
    // Joining an absolute path would replace the folder, which is why relativePathOf refuses one.
    const auto path = _assetsDir / *relative;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetError("Unable to load asset: " + std::string(key));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw AssetError("Unable to read asset: " + std::string(key));
    return std::move(text).str();
}

void MemoryAssetBundle::put(std::string key, std::string text) {
    std::lock_guard lock(_mutex);
    _assets.insert_or_assign(std::move(key), std::move(text));
}

std::string MemoryAssetBundle::loadString(std::string_view key) const {
    std::lock_guard lock(_mutex);
    auto reads = _reads.find(key);
    // Counted before the lookup, so a load that throws for a missing key still raises readCount.
    if (reads == _reads.end()) reads = _reads.emplace(std::string(key), 0).first;
    ++reads->second;
    auto found = _assets.find(key);
    if (found == _assets.end()) throw AssetError("Unable to load asset: " + std::string(key));
    return found->second;
}

int MemoryAssetBundle::readCount(std::string_view key) const {
    std::lock_guard lock(_mutex);
    auto found = _reads.find(key);
    return found == _reads.end() ? 0 : found->second;
}

}  // namespace bramet
