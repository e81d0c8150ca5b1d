/*
 * Reads a SongbookPro file into a bundle, tells which of its scores the library already has, and
 * stores it through the backup restore. Each step runs as a posted job and hands its outcome,
 * success or exception, to the main loop. The bundle acts as a backup: its manifest goes to the
 * restore together with an in-memory archive of its PDFs. Before storing, setlists that clash with
 * the library get a new uuid and name, so the restore meets them as separate setlists.
 */
#include "features/import/application/songbook_pro_import_service.hpp"

#include "core/data/database/app_database.hpp"
#include "core/data/database/main_loop_post.hpp"
#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "core/utils/uuid.hpp"
#include "features/backup/data/services/backup_archive.hpp"
#include "features/backup/domain/services/backup_service.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"

namespace bramet {

namespace {

// The form in which setlist names are compared: " Sunday " and "sunday" count as the same name.
std::string normalizedName(std::string_view name) { return text::toLower(text::trim(name)); }

// What an imported setlist can clash with: live setlists by uuid and name, deleted ones by uuid
// only.
struct ExistingSetlists {
    std::vector<Setlist> live;
    std::set<std::string> deleted;
};

}  // namespace

SongbookProImportService::SongbookProImportService(Dependencies dependencies) : _d(std::move(dependencies)) {}

void SongbookProImportService::inspect(std::filesystem::path path,
                                       std::function<void(Outcome<SongbookProImportBundle>)> done) {
    auto importer = _d.importer;
    _d.post([importer, path = std::move(path), done = std::move(done)]() mutable {
        auto outcome = std::make_shared<Outcome<SongbookProImportBundle>>(
            outcomeOf(nullptr, [&] { return importer->read(path); }));
        postToMainContext(nullptr, [done = std::move(done), outcome]() mutable { done(std::move(*outcome)); });
    });
}

// Asks the restore for a preview and keeps only the uuids of the scores it would reuse. The
// archive is built inside the job and lives until the preview returns.
void SongbookProImportService::scoresInLibrary(SongbookProImportBundle bundle,
                                               std::function<void(Outcome<std::set<std::string>>)> done) {
    auto backups = _d.backups;
    _d.post([backups, bundle = std::move(bundle), done = std::move(done)]() mutable {
        auto outcome = std::make_shared<Outcome<std::set<std::string>>>(outcomeOf(nullptr, [&] {
            auto archive = pdfArchive(bundle);
            return backups->previewRestore(bundle.manifest, *archive, false, true).reusedScoreUuids;
        }));
        postToMainContext(nullptr, [done = std::move(done), outcome]() mutable { done(std::move(*outcome)); });
    });
}

void SongbookProImportService::execute(SongbookProImportBundle bundle, NameBuilder duplicateName,
                                       std::function<bool()> cancelled, std::function<void(int, int)> progress,
                                       std::string versionLabel, std::function<void(Outcome<std::monostate>)> done) {
    // The hold stays on the main thread; the job only knows the run's number.
    const int run = ++_nextRun;
    if (_d.holds) _holds.emplace(run, _d.holds->hold("importazione in corso"));
    auto backups = _d.backups;
    AppDatabase* database = _d.database;
    // Runs on the main loop after success, failure or cancel alike, so the hold is released on
    // each of these ways out, and before the caller's done. It uses this service, which must still
    // exist then.
    auto finish = [this, run, done = std::move(done)](Outcome<std::monostate> outcome) {
        _holds.erase(run);
        done(std::move(outcome));
    };
    _d.post([=, bundle = std::move(bundle), finish = std::move(finish)]() mutable {
        auto outcome = std::make_shared<Outcome<std::monostate>>(outcomeOf(nullptr, [&] {
            // The setlists are read inside the job, just before the renaming, and get() blocks the
            // job until the read is done. Live setlists and tombstones come from the same database
            // call.
            auto existing = database
                                ->run([](DatabaseSession& session) {
                                    ExistingSetlists out;
                                    out.live = SqliteSetlistRepository::readSetlists(session);
                                    for (const auto& [uuid, at] : SqliteSetlistRepository::tombstonesIn(session)) {
                                        out.deleted.insert(uuid);
                                    }
                                    return out;
                                })
                                .get();
            const auto renamed = renameConflictingSetlists(bundle, existing.live, existing.deleted, duplicateName);
            auto archive = pdfArchive(renamed);
            // Cancelling works through the progress reports: the exception leaves executeRestore
            // and reaches done as a failed outcome. A cancel between two reports takes effect at
            // the next one, and one after the last report has no effect.
            auto report = [&](int doneCount, int total) {
                if (cancelled && cancelled()) throw SongbookProImportCancelled{};
                if (progress) progress(doneCount, total);
            };
            RestoreOptions options;
            options.includePlayHistory = true;
            options.includeScores = true;
            options.includeSetlists = true;
            // Uuids of deleted setlists have already been replaced by the renaming above.
            options.respectTombstones = false;
            backups->executeRestore(renamed.manifest, *archive, report, {}, true, versionLabel, options);
            return std::monostate{};
        }));
        postToMainContext(nullptr, [finish = std::move(finish), outcome]() mutable { finish(std::move(*outcome)); });
    });
}

std::string SongbookProImportService::uniqueImportedName(const std::string& name,
                                                         const std::set<std::string>& usedNames) {
    // A free name is returned unchanged; otherwise numbers are tried from 2 upwards. With "Sunday"
    // and "sunday 2" taken, "Sunday" becomes "Sunday 3".
    if (!usedNames.contains(normalizedName(name))) return name;
    for (int n = 2;; ++n) {
        std::string candidate = name + " " + std::to_string(n);
        if (!usedNames.contains(normalizedName(candidate))) return candidate;
    }
}

SongbookProImportBundle SongbookProImportService::renameConflictingSetlists(const SongbookProImportBundle& bundle,
                                                                            const std::vector<Setlist>& existing,
                                                                            const std::set<std::string>& deletedUuids,
                                                                            const NameBuilder& duplicateName) {
    // Deleted uuids count as taken, so an imported setlist never comes back under the identity of
    // a deleted one. Names of deleted setlists stay free.
    std::set<std::string> usedUuids = deletedUuids;
    std::set<std::string> usedNames;
    for (const auto& s : existing) {
        usedUuids.insert(s.uuid);
        usedNames.insert(normalizedName(s.name));
    }
    SongbookProImportBundle out = bundle;
    std::map<std::string, std::string> newUuids;
    for (auto& setlist : out.manifest.setlists) {
        const auto normalized = normalizedName(setlist.name);
        // A setlist keeps its identity only when both uuid and name are free. Its own are then
        // marked as taken, so of two setlists named "Sunday" in one bundle the first keeps the
        // name and the second is renamed.
        if (!usedUuids.contains(setlist.uuid) && !usedNames.contains(normalized)) {
            usedUuids.insert(setlist.uuid);
            usedNames.insert(normalized);
            continue;
        }
        std::string uuid = newUuid();
        while (usedUuids.contains(uuid)) uuid = newUuid();
        // Without a name builder the original name is the base, and the number alone makes it
        // unique.
        const std::string base = duplicateName ? duplicateName(setlist.name) : setlist.name;
        const std::string name = uniqueImportedName(base, usedNames);
        newUuids[setlist.uuid] = uuid;
        usedUuids.insert(uuid);
        usedNames.insert(normalizedName(name));
        setlist.uuid = uuid;
        setlist.name = name;
        // A renamed setlist starts without these settings, while one without a clash keeps what
        // the bundle gave it.
        setlist.venue.reset();
        setlist.collectionUuid.reset();
        setlist.lyricsOnly = false;
    }
    // Items refer to their setlist by uuid, so they must follow it to the new one; items of
    // setlists that kept their uuid are left alone.
    for (auto& item : out.manifest.setlistItems) {
        if (auto it = newUuids.find(item.setlistUuid); it != newUuids.end()) item.setlistUuid = it->second;
    }
    return out;
}

std::shared_ptr<BackupArchive> SongbookProImportService::pdfArchive(const SongbookProImportBundle& bundle) {
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> files;
    files.reserve(bundle.pdfs.size());
    // The entry name is built from the score's uuid, so score "abc" is stored as "pdfs/abc.pdf".
    // The bytes are passed on by pointer, not copied here.
    for (const auto& pdf : bundle.pdfs) files.emplace_back("pdfs/" + pdf.scoreUuid + ".pdf", pdf.bytes);
    return BackupArchive::inMemory(files);
}

}  // namespace bramet
