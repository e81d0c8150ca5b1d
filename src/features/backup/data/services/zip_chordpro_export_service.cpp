/*
 * Packs songs into a zip of ChordPro texts and PDF files, either for one setlist or for the
 * library. Both exports run in two stages: one transaction on the database worker copies the
 * versions and their settings out, then the calling thread hands each to _addScore, which names it
 * and puts it in an ArchiveBuilder. _finish turns the filled builder into a file and returns its
 * path and counts. The builder is the state shared between these steps; its name set and counters
 * must grow together with its entries. Failures leave both exports as BackupError.
 */
#include "features/backup/data/services/zip_chordpro_export_service.hpp"

#include <fmt/format.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "core/data/database/app_database.hpp"
#include "core/data/services/private_files.hpp"
#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "features/backup/data/services/backup_archive.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/collections/domain/collection.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "features/songs/domain/serializers/chordpro_serializer.hpp"
#include "features/songs/domain/utils/tab/tab_block_detection.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"

namespace bramet {

namespace fs = std::filesystem;

namespace {

// The extension with its dot, from the file name alone, so a dot in a
// folder name never counts; `fallback` when the name has none.
std::string chordProExtensionOf(const std::string& path, std::string_view fallback) {
    auto name = fs::path(path).filename().string();
    auto dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension, so ".pdf" gives the fallback. With
    // several dots the last one counts: "scan.v2.PDF" gives ".PDF", its case kept.
    if (dot == std::string::npos || dot == 0) return std::string(fallback);
    return name.substr(dot);
}

// Gives nullopt for a path that is missing, not a regular file or unreadable, so the caller can
// skip it without handling an exception.
std::optional<std::string> readWhole(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Only the input is tested. An empty file sets the fail bit on the output stream, yet still
    // comes back as an empty string rather than nullopt.
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

}  // namespace

ZipChordProExportService::ZipChordProExportService(AppDatabase& database, Options options)
    : _database(database), _options(std::move(options)) {}

ChordProExportResult ZipChordProExportService::exportSetlist(const std::string& setlistUuid,
                                                             const VersionNames& names) {
    // One song entry of the setlist: the version as stored, beside the values the entry sets for
    // itself. The same version may occur in several entries with different overrides.
    struct Entry {
        ExportedVersion exported;
        Overrides overrides;
    };
    // Holds its data by value, because it leaves the worker and is used after the transaction has
    // ended.
    struct Read {
        std::string name;
        std::vector<Entry> entries;
    };
    try {
        // Read once, so the settings of all versions are looked up against the same moment.
        auto now = _options.clock();
        auto read = _database
                        .run([setlistUuid, now](DatabaseSession& session) -> std::optional<Read> {
                            // A single transaction makes the setlist, its items, the versions and
                            // their settings come from one state of the database.
                            return session.transaction([&]() -> std::optional<Read> {
                                auto setlist = SqliteSetlistRepository::readSetlist(session, setlistUuid);
                                if (!setlist) return std::nullopt;
                                Read out{setlist->name, {}};
                                // Each version is loaded once however often the setlist repeats
                                // it. A failed load is remembered too, as nullopt, so it isn't
                                // tried again for the next entry.
                                std::map<std::string, std::optional<ExportedVersion>> versions;
                                for (const auto& item : SqliteSetlistRepository::readItems(session, setlistUuid)) {
                                    if (item.kind != SetlistItemKind::song || !item.score) continue;
                                    const std::string& uuid = item.score->uuid();
                                    auto found = versions.find(uuid);
                                    if (found == versions.end()) {
                                        std::optional<ExportedVersion> loaded;
                                        if (auto v = score_reads::loadScoreById(session, uuid)) {
                                            loaded = ExportedVersion{std::move(*v),
                                                                     SqliteScoreSettingsRepository::getIn(session, uuid, now)};
                                        }
                                        found = versions.emplace(uuid, std::move(loaded)).first;
                                    }
                                    if (!found->second) continue;  // gone since the entry was read
                                    // The version is copied, not moved, since a later entry may
                                    // need the cached one again. The four overrides must follow
                                    // the field order of Overrides: they share one type, so a swap
                                    // would still compile.
                                    out.entries.push_back(
                                        {*found->second, {item.transposition, item.capo, item.bpm, item.durationSec}});
                                }
                                return out;
                            });
                        })
                        .get();
        // Thrown inside the try block, this passes through the first catch below and keeps its
        // type fileNotFound; other exceptions become writeError.
        if (!read) throw BackupError(BackupErrorType::fileNotFound, "Setlist not found");
        ArchiveBuilder builder;
        // The empty folder puts the entries at the top level of the zip, in the order readItems
        // gave them.
        for (const auto& entry : read->entries) _addScore(builder, entry.exported, {}, names, entry.overrides);
        return _finish(builder, ChordProSerializer::safeFileStem(read->name, "setlist") + ".zip");
    } catch (const BackupError&) {
        throw;
    } catch (const std::exception& e) {
        AppLogger::error("ChordPro setlist export failed", e);
        throw BackupError(BackupErrorType::writeError, std::string("ChordPro export failed: ") + e.what());
    }
}

// Sorts versions into one folder per artist, with a collection folder above it when
// collectionFolders is given. Without a collectionUuid the versions of all collections are taken.
ChordProExportResult ZipChordProExportService::exportLibrary(
    const std::optional<std::map<std::string, std::string>>& collectionFolders,
    const std::optional<std::string>& collectionUuid, const std::string& unknownArtist, const VersionNames& names) {
    try {
        auto now = _options.clock();
        auto versions = _database
                            .run([collectionUuid, now](DatabaseSession& session) {
                                return session.transaction([&] {
                                    std::vector<ExportedVersion> out;
                                    for (auto& version : score_reads::readLiveVersions(session)) {
                                        // The default collection reads as none.
                                        const std::string uuid =
                                            version.collectionUuid().value_or(std::string(defaultCollectionUuid));
                                        if (collectionUuid && uuid != *collectionUuid) continue;
                                        // The settings must be read before the next line moves the
                                        // version away, because the lookup needs its uuid.
                                        auto settings = SqliteScoreSettingsRepository::getIn(session, version.uuid(), now);
                                        out.push_back(ExportedVersion{std::move(version), std::move(settings)});
                                    }
                                    return out;
                                });
                            })
                            .get();
        ArchiveBuilder builder;
        for (const auto& exported : versions) {
            const auto& version = exported.version;
            // A missing or blank artist falls back to unknownArtist, so the folder is never left
            // out here.
            std::string folder = ChordProSerializer::safeFileStem(text::trim(version.artist().value_or("")),
                                                                  unknownArtist);
            if (collectionFolders) {
                const std::string uuid = version.collectionUuid().value_or(std::string(defaultCollectionUuid));
                // A collection that the map doesn't list gets no folder of its own. With "Gigs"
                // mapped, an artist "Trio" goes to "Gigs/Trio"; unmapped, to "Trio".
                if (auto it = collectionFolders->find(uuid); it != collectionFolders->end()) {
                    folder = ChordProSerializer::safeFileStem(it->second, "Bramet") + "/" + folder;
                }
            }
            // No overrides are passed, so the stored settings decide capo and transposition.
            _addScore(builder, exported, folder, names);
        }
        return _finish(builder, "Bramet_ChordPro_" + _timestamp() + ".zip");
    } catch (const BackupError&) {
        throw;
    } catch (const std::exception& e) {
        AppLogger::error("ChordPro library export failed", e);
        throw BackupError(BackupErrorType::writeError, std::string("ChordPro export failed: ") + e.what());
    }
}

std::string ZipChordProExportService::_timestamp() const {
    // Rounded down to whole seconds, as time_t is used here without a fraction.
    std::time_t t = std::chrono::floor<std::chrono::seconds>(_options.clock().instant()).time_since_epoch().count();
    std::tm tm{};
    // localtime_r fills the caller's own struct, so exports on other threads can't overwrite it,
    // as they could the shared buffer of localtime.
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, hence the two additions. 5 March 2024, 09:07:03
    // gives "2024-03-05_090703".
    return fmt::format("{}-{:02}-{:02}_{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min, tm.tm_sec);
}

void ZipChordProExportService::_addScore(ArchiveBuilder& builder, const ExportedVersion& exported,
                                         const std::string& folder, const VersionNames& names,
                                         const Overrides& overrides) const {
    const Score& version = exported.version;
    // Both pointers look into the version's own content and stay valid only as long as `exported`
    // does.
    const std::string* text = chordProTextOf(version.content());
    const auto* pdf = std::get_if<PdfContent>(&version.content());
    if (!text && !pdf) return;  // content not loaded

    std::string suffix;
    // A label that isn't blank wins. Otherwise a name is made up only when the song has at least
    // two versions, to tell them apart. "Intro" labelled " Live " becomes "Intro (Live)", while an
    // unlabelled single version stays "Intro".
    if (version.versionLabel() && !text::trim(*version.versionLabel()).empty()) {
        suffix = text::trim(*version.versionLabel());
    } else if (version.versionCount() >= 2) {
        bool hasTab = text && hasTabBlockIn(std::string_view(*text));
        suffix = versionNameOf(contentKindOf(version.content()), hasTab, version.instrument(), std::nullopt, names);
    }
    const std::string stem =
        ChordProSerializer::safeFileStem(suffix.empty() ? version.title() : version.title() + " (" + suffix + ")");

    if (text) {
        const auto& stored = exported.settings;
        // Presence decides, not the value: an entry's capo of 0 replaces a stored capo of 2. The
        // stored one counts only when the entry has none.
        std::optional<int> capo = overrides.capo ? overrides.capo : (stored ? stored->capo : std::nullopt);
        // The same rule with 0 as the last resort: an entry's 0 beats a stored 3, and without
        // either the text isn't transposed.
        int transposition = overrides.transposition.value_or(
            stored && stored->transposeOffset ? *stored->transposeOffset : 0);
        builder.addString(ChordProSerializer::serialize(version.title(), version.artist(), version.musicalKey(),
                                                        overrides.bpm ? overrides.bpm : version.bpm(),
                                                        version.timeSignature(),
                                                        overrides.durationSec ? overrides.durationSec
                                                                              : version.durationSec(),
                                                        capo, version.mediaLinks(), *text, transposition),
                          folder, stem);
        return;
    }
    // A PDF version without a local file path has nothing to pack. The overrides have no effect on
    // PDFs.
    if (!pdf->localFilePath || pdf->localFilePath->empty()) return;
    auto bytes = readWhole(*pdf->localFilePath);
    if (!bytes) return;  // its file is gone: left out, not an error
    // The file keeps its own extension; ".pdf" is used when its name has none.
    builder.addBytes(std::move(*bytes), chordProExtensionOf(*pdf->localFilePath, ".pdf"), folder, stem);
    ++builder.pdfCount;
}

// Counts the text itself, whereas addBytes counts nothing: whoever adds a PDF must raise pdfCount,
// or _finish may take a filled builder for an empty one.
void ZipChordProExportService::ArchiveBuilder::addString(const std::string& text, const std::string& folder,
                                                         const std::string& stem) {
    addBytes(text, ".cho", folder, stem);
    ++textCount;
}

void ZipChordProExportService::ArchiveBuilder::addBytes(std::string bytes, const std::string& extension,
                                                        const std::string& folder, const std::string& stem) {
    entries.emplace_back(_uniqueName(folder, stem, extension), std::move(bytes));
}

std::string ZipChordProExportService::ArchiveBuilder::_uniqueName(const std::string& folder, const std::string& stem,
                                                                  const std::string& extension) {
    // The folder is part of the compared name, so equal titles under two artists both keep their
    // plain name.
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    std::string candidate = prefix + stem + extension;
    // Numbering starts at 2 and goes on until a name is free. With "Intro.cho" taken, "intro"
    // becomes "intro (2).cho"; "Intro.pdf" is free, since the extension is compared too.
    for (int n = 2; usedNames.contains(text::toLower(candidate)); ++n) {
        candidate = fmt::format("{}{} ({}){}", prefix, stem, n, extension);
    }
    // Reserved in lower case, the form the loop looks up; the returned name keeps its case.
    usedNames.insert(text::toLower(candidate));
    return candidate;
}

ChordProExportResult ZipChordProExportService::_finish(ArchiveBuilder& builder, const std::string& fileName) const {
    // This must come before _outputDir, which deletes the previous export.
    if (builder.textCount == 0 && builder.pdfCount == 0) return {};
    // The name is the caller's stem of a title, but it is joined to a folder:
    // it must stay a plain file name whatever the title held.
    if (fileName.empty() || fs::path(fileName).filename() != fs::path(fileName) || fileName == "." ||
        fileName == "..") {
        // Reaches the caller as a BackupError of type writeError, through the last catch of the
        // export methods.
        throw std::invalid_argument("not a plain file name: " + fileName);
    }
    auto target = _outputDir() / fileName;
    BackupArchiveWriter writer(target);
    // The bytes are moved out to avoid a second copy of each file, so the builder is spent
    // afterwards. Its counters remain for the result.
    for (auto& [name, bytes] : builder.entries) writer.addBytes(name, std::move(bytes));
    builder.entries.clear();
    writer.commit();
    return {target.string(), builder.textCount, builder.pdfCount};
}

fs::path ZipChordProExportService::_outputDir() const {
    // The temp folder is checked before anything in it is removed; remove_all
    // takes a link itself away, never what it points to.
    ensurePrivateTempFolder(_options.temporaryFolder);
    // A folder that doesn't exist yet is no error for remove_all. A real failure throws, which
    // ends the export before a new zip is begun.
    fs::remove_all(_options.temporaryFolder / "chordpro_export");
    return ensurePrivateTempFolder(_options.temporaryFolder, "chordpro_export");
}

}  // namespace bramet
