#pragma once

// The archive service: exports, setlist transfer files, reading and
// verifying an archive, its content summary, the restore preview and the
// restore. Every call blocks until done and does file and database work:
// call it from a worker thread, never from the GTK main thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/backup/domain/models/app_settings_entry.hpp"
#include "features/backup/domain/models/backup_manifest.hpp"
#include "features/backup/domain/models/library_manifest.hpp"
#include "features/backup/domain/models/restore_preview.hpp"

namespace bramet {

class BackupArchive;

// An opened and verified archive.
struct ZipContent {
    BackupManifest manifest;
    LibraryManifest library;
    std::optional<AppSettingsEntry> appSettings;  // none: missing or unreadable
    std::shared_ptr<const BackupArchive> zip;     // the file entries, read on demand
};

struct BackupExportOptions {
    bool includeAudio = false;
    bool includeScores = true;
    bool includeSetlists = true;
    bool includeAppSettings = true;
    bool includePlayHistory = true;
};

struct RestorePreviewOptions {
    bool includeScores = true;
    bool respectTombstones = false;
};

struct RestoreOptions {
    std::optional<AppSettingsEntry> appSettings;  // restored only when given
    bool includeScores = true;
    bool includeSetlists = true;
    bool includePlayHistory = true;
    bool respectTombstones = false;
};

// (done, total) over the backup's versions; called on the database worker.
using RestoreProgress = std::function<void(int done, int total)>;

class BackupService {
public:
    virtual ~BackupService() = default;

    // A "full" archive in the app-data folder "backups".
    virtual BackupResult exportBackup(const BackupExportOptions& options) = 0;
    // A "setlist" archive of one setlist in the temporary folder "setlist_transfer".
    virtual BackupResult exportSetlist(const std::string& setlistUuid) = 0;
    virtual ZipContent readBackupZip(const std::filesystem::path& path) = 0;
    // Never fails: an unusable file gives the empty summary.
    virtual BackupSummaryData getZipContentSummary(const std::filesystem::path& path) = 0;
    virtual RestorePreview previewRestore(const LibraryManifest& manifest, const BackupArchive& archive,
                                          bool includeSetlists, bool mergeIntoLibrary,
                                          const RestorePreviewOptions& options = {}) = 0;
    // All or nothing: one transaction, files written aside and moved in.
    virtual void executeRestore(const LibraryManifest& manifest, const BackupArchive& archive,
                                const RestoreProgress& onProgress, const std::vector<EntityConflict>& resolutions,
                                bool mergeIntoLibrary, const std::string& mergedVersionLabel,
                                const RestoreOptions& options = {}) = 0;
};

}  // namespace bramet
