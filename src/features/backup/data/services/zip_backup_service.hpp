#pragma once

// The one BackupService: archives written with libzip, the library read and
// written on the main database's worker. Blocking calls (see BackupService);
// several may run on different threads, each with its own archive.

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "core/domain/date_time.hpp"
#include "features/backup/domain/services/backup_service.hpp"

namespace bramet {

class AppDatabase;

struct ZipBackupServiceOptions {
    // The app-data folder: "backups", "pdfs", "cover_art", "audio", "covers".
    std::filesystem::path appDataFolder;
    // The app's private temporary folder: "setlist_transfer".
    std::filesystem::path temporaryFolder;
    // Current local time: archive stamps, restored times.
    std::function<DateTime()> clock = &DateTime::nowLocal;
    std::string appVersion = "0.0.0";
    // Told where a restore stands ("extracting" after its first file,
    // "writing" at the end of its transaction, "committed" before the
    // clean-up): the crash tests stop the process there.
    std::function<void(std::string_view stage)> restoreCheckpoint{};
};

class ZipBackupService final : public BackupService {
public:
    using Options = ZipBackupServiceOptions;

    // The database must outlive the service.
    ZipBackupService(AppDatabase& database, Options options);
    ~ZipBackupService() override;

    BackupResult exportBackup(const BackupExportOptions& options) override;
    BackupResult exportSetlist(const std::string& setlistUuid) override;
    ZipContent readBackupZip(const std::filesystem::path& path) override;
    BackupSummaryData getZipContentSummary(const std::filesystem::path& path) override;
    RestorePreview previewRestore(const LibraryManifest& manifest, const BackupArchive& archive, bool includeSetlists,
                                  bool mergeIntoLibrary, const RestorePreviewOptions& options = {}) override;
    void executeRestore(const LibraryManifest& manifest, const BackupArchive& archive,
                        const RestoreProgress& onProgress, const std::vector<EntityConflict>& resolutions,
                        bool mergeIntoLibrary, const std::string& mergedVersionLabel,
                        const RestoreOptions& options = {}) override;

    // Leftovers of an interrupted export or restore: partial archives in
    // the backups and transfer folders, and the files a restore journal
    // names that no row names. Run at start; the work runs on the database
    // worker, and the future tells when it is done.
    std::future<void> settleLeftovers();

    // "<year>-<MM>-<DD>_<hh><mm><ss>" of a local time.
    static std::string timestampOf(const DateTime& localTime);

    const Options& options() const { return _options; }

private:
    AppDatabase& _database;
    Options _options;
};

}  // namespace bramet
