/*
 * Turns a list of name and content pairs into a zip file on disk. archiveOf prepares such a list
 * from a library, encoding it with the app's own JSON code and deriving the manifest's checksum
 * and totals from it, and writeZip stores it. A test can alter the list in between to get an
 * archive that no longer agrees with its manifest.
 */
#pragma once

// Archives for the backup tests, written with libzip at test time: any entry
// names (hostile ones included) and any bytes, in the order given.

#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "features/backup/data/models/backup_manifest_json.hpp"
#include "features/backup/data/models/library_manifest_json.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"

namespace bramet::test {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

inline void writeZip(const std::filesystem::path& path, const ZipEntries& entries) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) throw std::runtime_error("cannot create test zip");
    for (const auto& [name, bytes] : entries) {
        // libzip gets a pointer to the bytes without copying them and reads them in zip_close, so
        // entries must live until then. A repeated name ends in the throw below, since no
        // overwrite flag is passed.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that was not added still belongs to the caller; once added, the archive
            // frees it.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name);
        }
    }
    // The file is written here. A failed close leaves the archive open, so it still has to be
    // discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write test zip");
    }
}

inline std::string manifestText(const BackupManifest& m) { return encodeBackupJson(BackupManifestJson::toJson(m)); }

// A consistent archive: manifest with the right checksum, library.json,
// app_settings.json when given, then the files.
inline ZipEntries archiveOf(const LibraryManifest& library, std::optional<std::string> settings = std::nullopt,
                            ZipEntries files = {}, std::string kind = "full") {
    std::string libraryText = encodeBackupJson(LibraryManifestJson::toJson(library));
    BackupManifest m;
    m.exportedAt = DateTime::fromMillisecondsSinceEpoch(1'709'647'629'000, true);
    m.appVersion = "1.2.3";
    // The checksum covers the library text followed directly by the settings text, or the library
    // text alone when there are no settings. The extra files are not part of it, so changing one
    // leaves the checksum right.
    m.sha256 = ScoreContentHash::ofBytes(libraryText + settings.value_or(""));
    m.totalScores = static_cast<int>(library.scores.size());
    m.totalSetlists = static_cast<int>(library.setlists.size());
    m.totalScoreSettings = static_cast<int>(library.scoreSettings.size());
    m.hasAppSettings = settings.has_value();
    m.kind = std::move(kind);
    ZipEntries out{{"manifest.json", manifestText(m)}, {"library.json", libraryText}};
    if (settings) out.emplace_back("app_settings.json", *settings);
    for (auto& f : files) out.push_back(std::move(f));
    return out;
}

inline ScoreEntry textVersion(std::string uuid, std::string title, std::string text = "[C]La") {
    ScoreEntry e;
    e.uuid = std::move(uuid);
    e.title = std::move(title);
    e.contentType = "text";
    e.textRawChordPro = std::move(text);
    e.createdAt = DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000, true);
    e.updatedAt = e.createdAt;
    return e;
}

}  // namespace bramet::test
