#pragma once

// The one ChordProExportService: reads on the main database's worker, builds
// the zip in memory on the calling thread and writes it into the folder
// "chordpro_export" of the app's private temporary folder, which holds only
// the latest export. Blocking; call from a worker thread.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/backup/domain/services/chordpro_export_service.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_settings.hpp"

namespace bramet {

class AppDatabase;

struct ZipChordProExportServiceOptions {
    // The app's private temporary folder.
    std::filesystem::path temporaryFolder;
    // Current local time.
    std::function<DateTime()> clock = &DateTime::nowLocal;
};

class ZipChordProExportService final : public ChordProExportService {
public:
    using Options = ZipChordProExportServiceOptions;

    // The database must outlive the service.
    ZipChordProExportService(AppDatabase& database, Options options);

    ChordProExportResult exportSetlist(const std::string& setlistUuid, const VersionNames& names) override;
    ChordProExportResult exportLibrary(const std::optional<std::map<std::string, std::string>>& collectionFolders,
                                       const std::optional<std::string>& collectionUuid,
                                       const std::string& unknownArtist, const VersionNames& names) override;

private:
    // A version as an export reads it on the database worker: the record with
    // its text loaded and the song's version count, and its stored settings.
    struct ExportedVersion {
        Score version;
        std::optional<ScoreSettings> settings;
    };

    // What a setlist entry puts in place of the version's own values.
    struct Overrides {
        std::optional<int> transposition;
        std::optional<int> capo;
        std::optional<int> bpm;
        std::optional<int> durationSec;
    };

    // One zip collected in memory. Entry names are unique without regard to
    // case: a second "Intro" becomes "Intro (2)".
    class ArchiveBuilder {
    public:
        void addString(const std::string& text, const std::string& folder, const std::string& stem);
        void addBytes(std::string bytes, const std::string& extension, const std::string& folder,
                      const std::string& stem);

        std::vector<std::pair<std::string, std::string>> entries;  // name, bytes
        std::set<std::string> usedNames;                           // lower case
        int textCount = 0;
        int pdfCount = 0;

    private:
        std::string _uniqueName(const std::string& folder, const std::string& stem, const std::string& extension);
    };

    // Adds one version: a ".cho" for a text, the file for a PDF whose file
    // exists; a version whose content is not loaded is left out.
    void _addScore(ArchiveBuilder& builder, const ExportedVersion& exported, const std::string& folder,
                   const VersionNames& names, const Overrides& overrides = {}) const;
    // Writes the zip when it holds anything; else the empty result, and the
    // output folder is left as it was.
    ChordProExportResult _finish(ArchiveBuilder& builder, const std::string& fileName) const;
    // "<year>-<MM>-<DD>_<hh><mm><ss>" of the clock's local time.
    std::string _timestamp() const;
    // "chordpro_export", emptied: only the latest zip stays.
    std::filesystem::path _outputDir() const;

    AppDatabase& _database;
    Options _options;
};

}  // namespace bramet
