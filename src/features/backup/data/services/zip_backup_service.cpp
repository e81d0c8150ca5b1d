/*
 * Reads backup archives in two depths: in full for a restore, and as a few counts for a list.
 * readBackupZip goes from manifest to version check, library, settings and checksum, and hands
 * back the open archive with the parsed documents; every standard exception leaves it as a
 * BackupError. getZipContentSummary trusts the manifest's counts, falls back to counting
 * library.json, and answers with defaults instead of throwing when the archive cannot be opened.
 * Both parse their documents through parseObject, which bounds the JSON by the size of its text.
 */
#include "features/backup/data/services/zip_backup_service.hpp"

#include <fmt/format.h>

#include <ctime>
#include <set>

#include "core/logging/app_logger.hpp"
#include "core/utils/bounded_json.hpp"
#include "features/backup/data/models/app_settings_json.hpp"
#include "features/backup/data/models/archive_paths.hpp"
#include "features/backup/data/models/backup_manifest_json.hpp"
#include "features/backup/data/models/json_fields.hpp"
#include "features/backup/data/models/library_manifest_json.hpp"
#include "features/backup/data/services/backup_archive.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"

namespace bramet {

namespace fs = std::filesystem;

namespace {

constexpr LogTag kZipBackupServiceTag = "BackupService";
// Archives the app writes always carry their counts in the manifest; a
// library.json counted instead is one of an old or hand-made archive.
constexpr std::uint64_t kSummaryLibraryCap = 16ull << 20;

// A document of the archive, refused as damaged when its text would make a
// tree out of all measure with its size.
nlohmann::json parseObject(const std::string& bytes, std::string_view what) {
    auto json = parseJsonWithin(bytes, JsonLimits::forDocumentOf(bytes.size()));
    if (!json.is_object()) throw backup_json::FormatError(std::string(what) + " is not an object");
    return json;
}

}  // namespace

ZipBackupService::ZipBackupService(AppDatabase& database, Options options)
    : _database(database), _options(std::move(options)) {}

ZipBackupService::~ZipBackupService() = default;

std::string ZipBackupService::timestampOf(const DateTime& localTime) {
    // Floor rather than truncation, so that an instant before the epoch also falls into the second
    // that contains it. localtime_r then applies the time zone of the process.
    std::time_t t = std::chrono::floor<std::chrono::seconds>(localTime.instant()).time_since_epoch().count();
    std::tm tm{};
    localtime_r(&t, &tm);
    return fmt::format("{}-{:02}-{:02}_{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min, tm.tm_sec);
}

// The order of the checks decides which error the caller sees: a missing file, then an unusable
// manifest, then a version that is too new, and only then the library and the checksum.
ZipContent ZipBackupService::readBackupZip(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        throw BackupError(BackupErrorType::fileNotFound, "File not found: " + path.string());
    }
    try {
        auto archive = BackupArchive::open(path);
        auto manifestIndex = archive->indexOf("manifest.json");
        if (!manifestIndex) {
            throw BackupError(BackupErrorType::invalidZip, "Missing manifest.json in backup archive");
        }
        auto manifest = BackupManifestJson::fromJson(
            parseObject(archive->read(*manifestIndex, BackupArchive::kManifestCap), "manifest.json"));
        // Checked before library.json is touched, so a newer format is reported as unsupported and
        // not as a damaged archive when its library no longer parses.
        if (manifest.version > BackupManifest::kCurrentVersion) {
            throw BackupError(BackupErrorType::unsupportedVersion,
                              fmt::format("Backup version {} > current {}", manifest.version,
                                          BackupManifest::kCurrentVersion));
        }
        auto libraryIndex = archive->indexOf("library.json");
        if (!libraryIndex) throw BackupError(BackupErrorType::invalidZip, "Missing library.json in backup archive");
        // The raw bytes are kept beside the parsed library because the checksum covers the text as
        // stored; encoding the parsed form again could give other bytes.
        std::string libraryBytes = archive->read(*libraryIndex, BackupArchive::kJsonCap);
        auto library = LibraryManifestJson::fromJson(parseObject(libraryBytes, "library.json"));
        localizePdfPaths(library, _options.appDataFolder);

        std::optional<AppSettingsEntry> settings;
        std::string settingsBytes;
        if (auto settingsIndex = archive->indexOf("app_settings.json")) {
            try {
                settingsBytes = archive->read(*settingsIndex, BackupArchive::kJsonCap);
                settings = AppSettingsJson::fromJson(parseObject(settingsBytes, "app_settings.json"));
            } catch (const std::exception&) {
                // Unreadable settings never fail the read by themselves; their
                // bytes then leave the checksum.
                settings.reset();
                // Reading may have succeeded and only the parsing failed, so the bytes can be
                // filled here. A manifest checksum that covered them will then not match below.
                settingsBytes.clear();
            }
        }
        if (manifest.sha256) {
            // Library bytes first, settings bytes second, with nothing in between: the exports
            // hash in the same order, and both sides have to change together. A manifest without a
            // checksum skips the comparison.
            std::string computed = ScoreContentHash::ofBytes(libraryBytes + settingsBytes);
            if (computed != *manifest.sha256) {
                throw BackupError(BackupErrorType::corruptedChecksum,
                                  "SHA-256 mismatch: expected " + *manifest.sha256 + ", got " + computed);
            }
        }
        return ZipContent{std::move(manifest), std::move(library), std::move(settings), std::move(archive)};
    } catch (const BackupError&) {
        // Passed on unchanged; the handler below would turn every kind of error into invalidZip.
        throw;
    } catch (const std::exception& e) {
        throw BackupError(BackupErrorType::invalidZip, std::string("Failed to read backup: ") + e.what());
    }
}

BackupSummaryData ZipBackupService::getZipContentSummary(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    try {
        auto archive = BackupArchive::open(path);
        try {
            auto index = archive->indexOf("manifest.json");
            if (!index) throw backup_json::FormatError("no manifest");
            auto manifest = parseObject(archive->read(*index, BackupArchive::kManifestCap), "manifest.json");
            BackupSummaryData summary;
            // An absent score or setlist count reads as 0, while an absent song count stays unset,
            // so "not recorded" remains distinct from "no songs".
            summary.totalScores = backup_json::strictInt(manifest, "totalScores").value_or(0);
            summary.totalSetlists = backup_json::strictInt(manifest, "totalSetlists").value_or(0);
            summary.hasAppSettings = backup_json::strictBool(manifest, "hasAppSettings").value_or(false);
            summary.totalSongs = backup_json::strictInt(manifest, "totalSongs");
            return summary;
        } catch (const std::exception&) {
            // The manifest cannot be used: count library.json instead.
        }
        BackupSummaryData summary;
        summary.hasAppSettings = archive->indexOf("app_settings.json").has_value();
        try {
            auto index = archive->indexOf("library.json");
            if (!index) return summary;
            // Lists show every backup: an archive without a usable manifest is
            // counted only when its library is small enough to count at once.
            auto library = parseObject(archive->read(*index, kSummaryLibraryCap), "library.json");
            // An absent or null list counts as 0. Any other value that is no list throws and ends
            // the count, leaving the later fields at their defaults.
            auto count = [&](const char* key) -> int {
                auto* list = backup_json::member(library, key);
                if (!list || list->is_null()) return 0;
                if (!list->is_array()) throw backup_json::FormatError(std::string(key) + " is not a list");
                return static_cast<int>(list->size());
            };
            summary.totalScores = count("scores");
            if (auto* scores = backup_json::member(library, "scores"); scores && scores->is_array()) {
                // A version without a song uuid stands for a song of its own.
                std::set<std::string> songs;
                // Versions with the song uuids A, A and none give one distinct uuid plus one
                // alone, so 2 songs.
                int alone = 0;
                for (const auto& e : *scores) {
                    const auto* song = e.is_object() ? backup_json::member(e, "songUuid") : nullptr;
                    if (song && song->is_string()) songs.insert(song->get<std::string>());
                    else ++alone;
                }
                summary.totalSongs = static_cast<int>(songs.size()) + alone;
            }
            summary.totalSetlists = count("setlists");
        } catch (const std::exception&) {
            // What was counted before the failure stays.
        }
        return summary;
    } catch (const std::exception& e) {
        // Reached when the archive itself cannot be opened or searched; the two inner handlers
        // deal with unusable documents.
        AppLogger::error("Failed to get zip summary for " + path.string(), e, kZipBackupServiceTag);
        return {};
    }
}

}  // namespace bramet
