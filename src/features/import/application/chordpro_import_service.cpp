/*
 * Brings ChordPro songs in from chosen files, zips, folders and MobileSheets backups. A lone song
 * is converted and handed to the caller without being stored; several loose songs are stored in
 * one batch under live progress. Zips, backups and folders become a PickedFolder, which the caller
 * can pass to previewFolder() and then importFolderFiles(). Files are read off the main loop and
 * library work runs through the database, with answers delivered through the context in the
 * dependencies. An empty answer tells the caller there is nothing to go on with, whether through
 * cancel, a closed screen, a failure or songs already stored.
 */
#include "features/import/application/chordpro_import_service.hpp"

#include <fstream>

#include "core/data/services/extension_file_picker.hpp"
#include "core/data/services/folder_reader.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/text/text.hpp"
#include "core/utils/error_text.hpp"
#include "features/import/application/off_main_loop.hpp"
#include "features/import/application/progress_relay.hpp"
#include "features/import/data/mobilesheets_backup_reader.hpp"
#include "features/import/domain/chordpro_import_rules.hpp"
#include "features/import/domain/import_texts.hpp"

namespace bramet {

namespace {

using Rules = ChordProImportRules;
constexpr std::chrono::milliseconds kMessage{4000};
// A message with a button stays twice as long, 8 seconds against 4, to leave time to press it.
constexpr std::chrono::milliseconds kMessageWithAction{8000};

// Only the name is lowered, so `suffix` has to be given in lower case. The size test comes first
// because the subtraction is unsigned and would wrap for a name shorter than the suffix.
// "Songs.ZIP" with ".zip": 9 - 4 = 5, the tail ".ZIP" becomes ".zip" and matches.
bool endsWithNoCase(std::string_view name, std::string_view suffix) {
    return name.size() >= suffix.size() && text::asciiLower(name.substr(name.size() - suffix.size())) == suffix;
}
bool isZip(std::string_view name) { return endsWithNoCase(name, ".zip"); }
bool isMobileSheets(std::string_view name) { return endsWithNoCase(name, ".msb"); }

// The whole file, refused past `limit` bytes without reading it. Only a
// regular file is read, without ever waiting on it (a FIFO named x.zip).
std::optional<std::string> readBytes(const std::filesystem::path& path, std::size_t limit) {
    return FolderReader::readRegularFile(path, limit);
}

// What reading chosen files, zips and backups gave.
// One chosen file, read off the main loop: its song, or why there is none.
struct SingleFileRead {
    // Empty with both flags false means that the file could not be read or gave no song.
    std::optional<ConvertedScore> score;
    bool tooLarge = false;
    // Set without a score: the file is left to the batch import, which reads it again.
    bool severalSongs = false;
};

// Totals over all chosen files. The counts travel back with the songs because the worker shows
// nothing itself; readWithZips() turns them into messages.
struct ReadSources {
    std::vector<FolderFile> files;
    // Zips and backups only; loose ChordPro files add no name here.
    std::vector<std::string> sourceNames;
    int pdfCount = 0;
    int zipFailures = 0;
    int overTotal = 0;
    // When several backups fail, the last error is the one kept.
    std::optional<MobileSheetsImportError> mobileSheetsError;
};

ReadSources readSources(const std::vector<ChosenFile>& chosen, FileService& fileService,
                        const std::filesystem::path& tempRoot) {
    ReadSources out;
    // Each file is handled by its extension, and one that fails does not stop the rest. A file
    // that is neither a backup, a zip nor ChordPro is passed over without being counted.
    for (const auto& file : chosen) {
        // A file without a local path is never looked up by its bare name.
        if (!file.path) continue;
        if (isMobileSheets(file.name)) {
            auto bytes = readBytes(*file.path, MobileSheetsBackupReader::kMaxBytes);
            try {
                // A backup whose bytes did not come back joins the reader's own errors, so a
                // single catch covers both.
                if (!bytes) throw MobileSheetsImportException(MobileSheetsImportError::tooLarge);
                auto backup = MobileSheetsBackupReader::read(*bytes, file.name, tempRoot);
                out.files.insert(out.files.end(), backup.folder.files.begin(), backup.folder.files.end());
                out.sourceNames.push_back(file.name);
                out.pdfCount += backup.skippedPdfCount;
            } catch (const MobileSheetsImportException& e) {
                out.mobileSheetsError = e.error();
            }
        } else if (isZip(file.name)) {
            auto bytes = readBytes(*file.path, FolderReader::maxZipTotalBytes);
            // No bytes and an archive that cannot be opened end the same way, as one more zip
            // failure.
            auto folder = bytes ? FolderReader::readZip(*bytes, file.name) : std::nullopt;
            if (!folder) {
                ++out.zipFailures;
                continue;
            }
            out.files.insert(out.files.end(), folder->files.begin(), folder->files.end());
            out.sourceNames.push_back(folder->name);
            out.overTotal += folder->overTotal;
        } else if (Rules::hasChordProExtension(file.name)) {
            out.files.push_back({file.name, fileService.readTextFile(*file.path)});
        }
    }
    return out;
}

}  // namespace

ChordProImportService::ChordProImportService(Dependencies dependencies) : _d(std::move(dependencies)) {}

PreferredAccidentals ChordProImportService::defaultAccidentals() const {
    // Both the settings function and its answer may be missing; the defaults of a fresh
    // AppSettings then apply.
    auto settings = _d.settings ? _d.settings() : std::nullopt;
    return settings ? settings->defaultAccidentals : AppSettings{}.defaultAccidentals;
}

bool ChordProImportService::showCovers() const {
    auto settings = _d.settings ? _d.settings() : std::nullopt;
    // Without settings, covers count as shown.
    return settings ? settings->showCovers : true;
}

void ChordProImportService::showError(const std::shared_ptr<ImportUi>& ui, const std::string& message) {
    if (ui->mounted()) ui->showMessage(ImportTexts(ui->languageCode()).error(message), kMessage);
}

void ChordProImportService::importFromFile(std::shared_ptr<ImportUi> ui, Done<ChordProImportOutcome> done) {
    // The picker is shared with its own callback, so it stays alive until the user has answered.
    auto picker = std::make_shared<ExtensionFilePicker>(*_d.chooser, [ui] { return ui->languageCode(); });
    picker->pickMultiple([this, ui, done, picker](std::optional<std::vector<ChosenFile>> chosen) {
        // Cancelling, choosing nothing and a screen closed meanwhile all give the caller the same
        // empty answer.
        if (!chosen || chosen->empty() || !ui->mounted()) return done(std::nullopt);
        importChosen(ui, std::move(*chosen), done);
    });
}

// Takes one of three routes. If any file is a zip or a backup, everything goes through
// readWithZips() and comes back as one folder; if exactly one usable ChordPro file is left, it is
// converted for the caller; with two or more, the batch stores them. `done` is told which by the
// type inside the outcome.
void ChordProImportService::importChosen(std::shared_ptr<ImportUi> ui, std::vector<ChosenFile> chosen,
                                        Done<ChordProImportOutcome> done) {
    if (chosen.empty() || !ui->mounted()) return done(std::nullopt);
    const bool anyArchive = std::any_of(chosen.begin(), chosen.end(), [](const ChosenFile& f) {
        return isZip(f.name) || isMobileSheets(f.name);
    });
    if (anyArchive) {
        // One backup among the chosen files is enough to mark the whole folder as coming from
        // MobileSheets. Plain zips start no report here.
        const bool backup = std::any_of(chosen.begin(), chosen.end(),
                                        [](const ChosenFile& f) { return isMobileSheets(f.name); });
        readWithZips(ui, chosen, [this, done, backup](std::optional<PickedFolder> folder) {
            if (!folder) return done(std::nullopt);
            if (backup) {
                folder->fromApp = "MobileSheets";
                _d.reports.begin({ImportVia::mobilesheets, ImportOrigin::mobilesheets});
            }
            done(ChordProImportOutcome{ChordProFolderImport{std::move(*folder)}});
        });
        return;
    }
    // Usable means having a local path and a ChordPro extension; this count picks between the
    // single and the batch route.
    std::vector<std::string> kept;
    for (const auto& file : chosen) {
        if (file.path && Rules::hasChordProExtension(file.name)) kept.push_back(*file.path);
    }
    const ImportTexts texts(ui->languageCode());
    const auto wrongExtension = [&] { ui->showMessage(texts.wrongExtension(Rules::extensionList()), kMessage); };
    if (kept.empty()) {
        wrongExtension();
        return done(std::nullopt);
    }
    if (kept.size() == 1) {
        // With one song and one picture chosen, the message says that the picture is not accepted
        // and the song is still imported.
        if (chosen.size() > 1) wrongExtension();
        const ImportOrigin origin = originFromFileName(std::filesystem::path(kept.front()).filename().string());
        // A file of several songs stores them all, as several files would.
        auto several = [this, ui, done, origin, path = kept.front()] {
            importBatchWithProgress(ui, {path}, origin, [done](bool stored) {
                // The batch has already stored the songs, so the outcome carries no score, only
                // the fact that it took place.
                if (!stored) return done(std::nullopt);
                done(ChordProImportOutcome{ChordProBatchImport{}});
            });
        };
        processFile(ui, kept.front(), several, [this, done, origin](std::optional<ConvertedScore> converted) {
            if (!converted) {
                _d.reports.failed(ImportVia::fileChordpro, ImportError::parse);
                return done(std::nullopt);
            }
            _d.reports.begin({ImportVia::fileChordpro, origin});
            std::optional<ScoreSettings> settings;
            // Settings are made only for a song that states a capo, and are tied to it by the
            // score's uuid. Neither is stored here: both go to the caller.
            if (converted->capo) {
                ScoreSettings s;
                s.scoreId = converted->score.uuid();
                s.capo = converted->capo;
                s.updatedAt = std::chrono::system_clock::now();
                settings = s;
            }
            done(ChordProImportOutcome{ChordProSingleImport{converted->score, settings}});
        });
        return;
    }
    // Every chosen file counts, so the summary says what was left out;
    // one without a path cannot be read.
    std::vector<std::string> paths;
    // Filled in step with `paths`, but always with the plain names, from which the origin is
    // worked out.
    std::vector<std::string> names;
    for (const auto& file : chosen) {
        // A bare name stands in for a missing path. It is not absolute, so importPaths() gives it
        // an empty read and the file still appears in the summary.
        paths.push_back(file.path.value_or(file.name));
        names.push_back(file.name);
    }
    importBatchWithProgress(ui, std::move(paths), originFromFileNames(names), [done](bool stored) {
        if (!stored) return done(std::nullopt);
        done(ChordProImportOutcome{ChordProBatchImport{}});
    });
}

void ChordProImportService::importFromPath(std::shared_ptr<ImportUi> ui, std::string path, Done<Score> done) {
    // Several songs are stored at once (the summary says how many): no editor opens.
    auto several = [this, ui, done, path] {
        const ImportOrigin origin = originFromFileName(std::filesystem::path(path).filename().string());
        // The answer is empty whether or not the batch worked, since there is no single score to
        // return.
        importBatchWithProgress(ui, {path}, origin, [done](bool) { done(std::nullopt); });
    };
    processFile(ui, path, several, [done](std::optional<ConvertedScore> converted) {
        if (!converted) return done(std::nullopt);
        done(converted->score);
    });
}

// Reads one file and ends in exactly one of two ways: `severalSongs` when the text splits into
// more than one song, otherwise `done`, with the converted score or empty. Messages about a
// failure are shown here, so callers need not add their own.
void ChordProImportService::processFile(std::shared_ptr<ImportUi> ui, std::string path,
                                       std::function<void()> severalSongs, Done<ConvertedScore> done) {
    const ImportTexts texts(ui->languageCode());
    // Cancel answers at once; the read's late answer is then dropped.
    auto cancelled = std::make_shared<bool>(false);
    // The flag is shared by the cancel button and the read's callback. Without it, a read
    // finishing after a cancel would call `done` a second time.
    ui->showProgress(texts.readingChordProFile(), [cancelled, done] {
        *cancelled = true;
        done(std::nullopt);
    });
    // The worker gets the bare pointer instead of `this`, so the file service has to outlive the
    // read.
    FileService* files = _d.files;
    runOffMainLoop(
        [files, path]() -> SingleFileRead {
            // Too large is said as such: "could not read" would send the user looking for a broken file.
            std::error_code ec;
            const auto size = std::filesystem::file_size(path, ec);
            // The error_code form does not throw. If the size cannot be found, the read is tried
            // anyway, and its failure gives the plain "could not read" message.
            if (!ec && size > FolderReader::maxTextBytes) return {std::nullopt, true};
            auto text = files->readTextFile(path);
            if (!text) return {};
            if (Rules::splitSongs(*text).size() > 1) return {std::nullopt, false, true};
            return {Rules::scoreFromText(*text), false};
        },
        [ui, done, severalSongs, texts, cancelled](Outcome<SingleFileRead> outcome) {
            if (*cancelled) return;
            // Closed before `severalSongs` runs, because the batch opens a progress display of its
            // own.
            if (ui->mounted()) ui->closeProgress();
            if (outcome.ok() && outcome.value().severalSongs) return severalSongs();
            // Three cases meet here: the read threw, the file was too large, or it gave no score.
            // The message is chosen in that order.
            if (!outcome.ok() || !outcome.value().score) {
                if (ui->mounted()) {
                    const std::string message = !outcome.ok()               ? texts.error(outcome.errorMessage())
                                                : outcome.value().tooLarge ? texts.fileTooLarge()
                                                                           : texts.error(texts.couldNotReadFile());
                    ui->showMessage(message, kMessage);
                }
                return done(std::nullopt);
            }
            done(std::move(outcome.value().score));
        },
        _d.context);
}

// Stores many files in one database job. Each item carries a function that reads its file, so the
// texts are not all loaded here up front. `workerProgress` is handed to that job and must not
// touch widgets directly.
void ChordProImportService::importPaths(std::vector<std::string> paths, std::function<void(int, int)> workerProgress,
                                        PreferredAccidentals accidentals,
                                        std::function<void(Outcome<ChordProBatchResult>)> done) {
    FileService* files = _d.files;
    auto clock = _d.clock;
    _d.database->runThen(
        [paths = std::move(paths), files, workerProgress, accidentals, clock](DatabaseSession& session) {
            std::vector<ImportItem> items;
            for (const auto& path : paths) {
                // A relative path is one of the bare names from importChosen(). Reading it would
                // look in the working directory and could pick up an unrelated file of the same
                // name.
                const bool local = std::filesystem::path(path).is_absolute();
                items.push_back({path,
                                 [files, path, local]() -> std::optional<std::string> {
                                     if (!local) return std::nullopt;
                                     return files->readTextFile(path);
                                 },
                                 {},
                                 std::nullopt});
            }
            // Read in the same session as the import, so the keys describe the library as it is
            // just before the songs go in.
            auto keys = readLibraryKeys(session);
            return importItems(session, items, keys, accidentals, BatchHooks{.progress = workerProgress}, clock);
        },
        std::move(done), _d.context);
}

// `done` gets true when the run finished, even if no song was imported, and false only when the
// run as a whole failed.
void ChordProImportService::importBatchWithProgress(std::shared_ptr<ImportUi> ui, std::vector<std::string> paths,
                                                    ImportOrigin origin, std::function<void(bool)> done) {
    const ImportTexts texts(ui->languageCode());
    // The text that the progress display follows, starting at 0 of the number of paths. The size
    // has to be taken here, before `paths` is moved into importPaths().
    auto holder = std::make_shared<Observable<std::string>>(texts.batchProgress(0, static_cast<int>(paths.size())));
    ui->showLiveProgress(holder);
    // Carries the counts from the database job to `holder`, which the worker never sets directly.
    auto relay = std::make_shared<ProgressRelay>(
        [holder, texts](int d, int t) { holder->set(texts.batchProgress(d, t)); });
    // The button needs both the setting and a function to call. That function and `reports` are
    // copied, so the callback below does not use `this`.
    const bool covers = showCovers() && static_cast<bool>(_d.findCovers);
    auto findCovers = _d.findCovers;
    auto reports = _d.reports;
    importPaths(std::move(paths), relay->workerCallback(), defaultAccidentals(),
                [ui, texts, relay, holder, covers, findCovers, done, reports, origin](Outcome<ChordProBatchResult> outcome) mutable {
                    ui->closeProgress();
                    // The callback is mutable so that it can let go of its relay here, now that
                    // the run is over and no more counts are due.
                    relay.reset();
                    if (!outcome.ok()) {
                        reports.failed(ImportVia::fileChordpro, ImportError::parse);
                        AppLogger::error("ChordPro batch import failed: " + outcome.errorMessage(),
                                         "ChordProImport");
                        if (ui->mounted()) {
                            ui->showMessage(userErrorText(outcome.error(), ui->languageCode(), texts.errorPrefix()),
                                            kMessage);
                        }
                        return done(false);
                    }
                    const auto& result = outcome.value();
                    // A run that finished without importing anything is summed up for the user but
                    // not reported as an import.
                    if (result.imported() > 0) reports.imported(result.imported(), ImportVia::fileChordpro, origin);
                    const std::string summary = texts.batchSummary(result);
                    // Offering to look for covers makes sense only if new songs came in.
                    if (result.imported() > 0 && covers) {
                        ui->showMessage(summary, kMessageWithAction, ImportSnackAction{texts.findCovers(), findCovers});
                    } else {
                        ui->showMessage(summary, kMessage);
                    }
                    done(true);
                });
}

void ChordProImportService::pickFolder(std::shared_ptr<ImportUi> ui, Done<PickedFolder> done) {
    _d.chooser->pickFolder([this, ui, done](std::optional<std::string> path) {
        if (!path || !ui->mounted()) return done(std::nullopt);
        const ImportTexts texts(ui->languageCode());
        // Same arrangement as in processFile(): a cancel answers at once and the late read is
        // dropped.
        auto cancelled = std::make_shared<bool>(false);
        ui->showProgress(texts.readingFolder(), [cancelled, done] {
            *cancelled = true;
            done(std::nullopt);
        });
        runOffMainLoop([path = *path] { return FolderReader::readDirectory(path, FolderReader::readExtensions()); },
                       [this, ui, done, cancelled](Outcome<PickedFolder> outcome) {
                           // Checked first because `done` has already been called by the cancel.
                           if (*cancelled) return;
                           if (!ui->mounted()) return done(std::nullopt);
                           ui->closeProgress();
                           const ImportTexts texts(ui->languageCode());
                           if (!outcome.ok()) {
                               AppLogger::warning("folder read failed: " + outcome.errorMessage(), "ChordProImport");
                               ui->showMessage(texts.folderUnreadable(), kMessage);
                               return done(std::nullopt);
                           }
                           auto& folder = outcome.value();
                           // What the folder holds besides songs is said, not silently dropped.
                           std::string leftOut = texts.leftOut(folder.skippedLinks, folder.overTotal);
                           // Files left out are named before skipped links and size limits. With 2
                           // PDFs and 1 skipped link both texts are joined by the dot; with the
                           // PDFs alone, theirs stands by itself.
                           if (folder.leftOutPdfs + folder.leftOutOthers > 0) {
                               const std::string files = texts.filesLeftOut(folder.leftOutPdfs, folder.leftOutOthers);
                               leftOut = leftOut.empty() ? files : files + " · " + leftOut;
                           }
                           // A folder without songs gives one message that also says what was
                           // there instead.
                           if (folder.files.empty()) {
                               ui->showMessage(leftOut.empty() ? texts.noChordProInFolder()
                                                               : texts.noChordProInFolder() + " · " + leftOut,
                                               kMessage);
                               return done(std::nullopt);
                           }
                           // Here there are songs as well, so what was left out is only a notice
                           // and the folder still goes on to the caller.
                           if (!leftOut.empty()) ui->showMessage(leftOut, kMessage);
                           done(std::move(folder));
                       },
                       _d.context);
    });
}

void ChordProImportService::readZipFromPath(std::shared_ptr<ImportUi> ui, std::string path, Done<PickedFolder> done) {
    const auto slash = path.rfind('/');
    // "/tmp/a/songs.zip" gives "songs.zip"; a path without a slash is used whole. The name matters
    // because readSources() chooses the reader by its extension.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    readWithZips(std::move(ui), {ChosenFile{std::move(name), std::move(path)}}, std::move(done));
}

void ChordProImportService::pickMobileSheetsBackup(std::shared_ptr<ImportUi> ui, Done<PickedFolder> done) {
    auto picker = std::make_shared<ExtensionFilePicker>(*_d.chooser, [ui] { return ui->languageCode(); });
    picker->pick(
        {"msb"},
        [ui](const std::string& text, std::chrono::milliseconds duration) {
            if (ui->mounted()) ui->showMessage(text, duration);
        },
        [this, ui, done, picker](std::optional<ChosenFile> file) {
            // A backup without a local path is treated like a cancelled choice.
            if (!file || !file->path || !ui->mounted()) return done(std::nullopt);
            readWithZips(ui, {*file}, [this, done](std::optional<PickedFolder> folder) {
                // The source is marked and the report begun only once the backup has given songs;
                // an empty answer passes through as it is.
                if (folder) {
                    folder->fromApp = "MobileSheets";
                    _d.reports.begin({ImportVia::mobilesheets, ImportOrigin::mobilesheets});
                }
                done(std::move(folder));
            });
        });
}

// Reads all the chosen files as one folder. It succeeds as soon as a single song file was found;
// otherwise one message explains why there is none.
void ChordProImportService::readWithZips(std::shared_ptr<ImportUi> ui, std::vector<ChosenFile> chosen,
                                         Done<PickedFolder> done) {
    FileService* files = _d.files;
    // Settled here, before the worker starts, so that the worker does not call back into the
    // dependencies. Only the backup reader uses it.
    const auto tempRoot = _d.temporaryFolder ? _d.temporaryFolder() : std::filesystem::temp_directory_path();
    auto cancelled = std::make_shared<bool>(false);
    ui->showProgress(ImportTexts(ui->languageCode()).readingFiles(), [cancelled, done] {
        *cancelled = true;
        done(std::nullopt);
    });
    runOffMainLoop(
        [chosen, files, tempRoot] { return readSources(chosen, *files, tempRoot); },
        [this, ui, done, cancelled](Outcome<ReadSources> outcome) {
            if (*cancelled) return;
            if (!ui->mounted()) return done(std::nullopt);
            ui->closeProgress();
            if (!outcome.ok()) {
                showError(ui, outcome.errorMessage());
                return done(std::nullopt);
            }
            const ImportTexts texts(ui->languageCode());
            auto& read = outcome.value();
            if (!read.files.empty()) {
                if (read.pdfCount > 0) ui->showMessage(texts.pdfsNotImported(read.pdfCount), kMessage);
                // The first argument counts skipped links, which are not tracked for archives,
                // hence the 0.
                if (read.overTotal > 0) ui->showMessage(texts.leftOut(0, read.overTotal), kMessage);
                PickedFolder folder;
                // The folder takes its name from an archive only when there was exactly one. With
                // two zips no single name fits and it is left unset; loose files chosen along with
                // one zip do not change this.
                if (read.sourceNames.size() == 1) folder.name = Rules::titleFromFileName(read.sourceNames.front());
                folder.files = std::move(read.files);
                return done(std::move(folder));
            }
            std::string message;
            // Only one message is shown, so the order is a ranking: a backup's error first, then
            // PDFs that were found but not imported, then damaged zips, and last the plain absence
            // of songs.
            if (read.mobileSheetsError == MobileSheetsImportError::tooLarge) {
                message = texts.backupTooLarge();
            } else if (read.mobileSheetsError) {
                message = texts.notAMobileSheetsBackup();
            } else if (read.pdfCount > 0) {
                message = texts.pdfsNotImported(read.pdfCount);
            } else if (read.zipFailures > 0) {
                message = texts.zipDamaged();
            } else {
                message = texts.noChordProInZip();
            }
            ui->showMessage(message, kMessage);
            done(std::nullopt);
        },
        _d.context);
}

void ChordProImportService::previewFolder(PickedFolder folder, std::shared_ptr<FolderImportKeys> keys,
                                          std::function<void(Outcome<FolderImportPreview>)> done) {
    _d.database->runThen(
        [folder = std::move(folder), keys](DatabaseSession& session) {
            // The library's keys are read on first use and kept in the shared object. Passing the
            // same object to importFolderFiles() saves a second read; a new one is needed to see a
            // library that changed in between.
            if (!keys->keys) keys->keys = readLibraryKeys(session);
            // The namespace is needed: inside this method the bare name would mean the method
            // itself.
            return bramet::previewFolder(session, folder, *keys->keys);
        },
        std::move(done), _d.context);
}

void ChordProImportService::importFolderFiles(FolderRunRequest request, std::shared_ptr<FolderImportKeys> keys,
                                              BatchHooks workerHooks,
                                              std::function<void(Outcome<ChordProBatchResult>)> done) {
    auto clock = _d.clock;
    // The request and the hooks move into the job, so the caller need not keep them. The hooks are
    // used inside the database work, and whatever they do has to suit that thread.
    _d.database->runThen(
        [request = std::move(request), keys, hooks = std::move(workerHooks), clock](DatabaseSession& session) {
            // Usually filled by an earlier preview with the same object; this read covers an
            // import started without one.
            if (!keys->keys) keys->keys = readLibraryKeys(session);
            return bramet::importFolderFiles(session, request, *keys->keys, hooks, clock);
        },
        std::move(done), _d.context);
}

}  // namespace bramet
