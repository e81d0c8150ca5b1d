#pragma once

// Writes SongBook Pro style backups for the import's tests, benchmarks and
// the make_sbpbackup tool: a zip of stored entries (names may repeat, as a
// hand-made or damaged archive's can), the data file with its version line,
// its MD5, and small one-page PDFs drawn by cairo. Not part of the app.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace bramet::sbp {

struct ZipEntry {
    std::string name;
    std::string bytes;
    // The size the directory claims; none: the true one.
    std::optional<std::uint32_t> claimedSize = std::nullopt;
};

// A zip archive of the entries in order, stored without compression.
std::string zipStored(const std::vector<ZipEntry>& entries);
// The same written to `path` with `gap` unused bytes (a hole, cheap on
// disk) between the entries and the directory: a big file made fast.
void writeZipWithGap(const std::filesystem::path& path, const std::vector<ZipEntry>& entries, std::uint64_t gap);
// Lower-case hexadecimal MD5.
std::string md5Hex(std::string_view bytes);
// "1.0", a line break and the JSON.
std::string dataFileText(const nlohmann::json& data, std::string_view version = "1.0");
// A backup: "dataFile.txt", its "dataFile.hash" when `withHash`, then `others`.
std::string backup(const std::string& dataFile, bool withHash, const std::vector<ZipEntry>& others = {});
// A one-page PDF that shows `label`.
std::string tinyPdf(std::string_view label);

}  // namespace bramet::sbp
