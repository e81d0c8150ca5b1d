/*
 * Takes a chosen backup file to a result for the caller: pick gets a path and hands it to read,
 * which has the service inspect it and turns the outcome into a bundle or a message. The result
 * callbacks end in done, with no value for a cancelled choice, a failure, an empty backup or a
 * screen that has gone. They share the ui and ask mounted() before showing a message, since the
 * screen can go during a read. Opening the import screen is a separate step for the caller.
 */
#include "features/import/presentation/widgets/songbook_pro_import_flow.hpp"

#include "core/data/services/extension_file_picker.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/router/router.hpp"
#include "features/import/application/songbook_pro_import_service.hpp"
#include "features/import/domain/songbook_pro_texts.hpp"
#include "features/import/presentation/providers/import_providers.hpp"

namespace bramet {

namespace {

constexpr LogTag kSongbookProImportFlowTag = "SongbookProImport";
constexpr std::chrono::milliseconds kFlowMessage{4000};

void showError(const std::shared_ptr<ImportUi>& ui, const std::string& text) {
    if (ui->mounted()) ui->showMessage(text, kFlowMessage);
}

}  // namespace

// The chooser and service are plain pointers to what the scope provides, so they must stay alive
// until the callbacks have run.
SongbookProImportFlow::Dependencies SongbookProImportFlow::dependenciesOf(ProviderScope& scope) {
    return {&scope.get(importFileChooserProvider), &scope.get(songbookProImportServiceProvider),
            importReportsOf(scope)};
}

void SongbookProImportFlow::pick(std::shared_ptr<ImportUi> ui, Status status, Dependencies deps, Done done) {
    // The result callback below also holds the picker, which keeps it alive after this function
    // returns.
    auto picker = std::make_shared<ExtensionFilePicker>(*deps.chooser, [ui] { return ui->languageCode(); });
    picker->pick(
        {"sbpbackup"},
        [ui](const std::string& text, std::chrono::milliseconds duration) {
            if (ui->mounted()) ui->showMessage(text, duration);
        },
        [ui, status = std::move(status), deps, done = std::move(done), picker](std::optional<ChosenFile> file) {
            // A cancelled choice, one without a path and a screen that has gone all end the same
            // way: no value and no message.
            if (!file || !file->path || file->path->empty() || !ui->mounted()) return done(std::nullopt);
            read(ui, status, *file->path, deps, done);
        });
}

// `status` may be empty, but `done` is called without a check and must be set.
void SongbookProImportFlow::read(std::shared_ptr<ImportUi> ui, Status status, std::string path, Dependencies deps,
                                 Done done) {
    const ImportTexts texts(ui->languageCode());
    if (status) status(songbook_pro_texts::reading(texts));
    deps.service->inspect(path, [ui, status, path, deps, done](Outcome<SongbookProImportBundle> outcome) {
        // Cleared before the outcome is looked at, so no way out leaves the reading text behind.
        if (status) status(std::nullopt);
        if (!outcome.ok()) {
            // Logged whatever became of the screen; told only to one still there.
            std::optional<SongbookProImportErrorType> kind;
            // Rethrown to sort the error by type: a known one sets `kind`, while any other leaves
            // it empty and so gets the general message below.
            try {
                std::rethrow_exception(outcome.error());
            } catch (const SongbookProImportException& e) {
                AppLogger::warning("SongBook Pro backup inspection failed: " + std::string(enumName(e.type())), kSongbookProImportFlowTag);
                kind = e.type();
            } catch (...) {
                AppLogger::error("Unexpected SongBook Pro backup inspection failure", std::current_exception(), kSongbookProImportFlowTag);
            }
            if (!ui->mounted()) return done(std::nullopt);
            const ImportTexts texts(ui->languageCode());
            if (kind) {
                // Only a known error type is reported, as a parse failure whichever type it is.
                deps.reports.failed(ImportVia::songbookpro, ImportError::parse);
                showError(ui, songbook_pro_texts::errorMessage(texts, *kind));
            } else {
                showError(ui, songbook_pro_texts::couldNotComplete(texts));
            }
            return done(std::nullopt);
        }
        if (!ui->mounted()) return done(std::nullopt);
        // Made anew rather than captured, so the message uses the ui's language as it is now.
        const ImportTexts texts(ui->languageCode());
        auto& bundle = outcome.value();
        // A backup that was read but holds nothing gets a message, not a failure report.
        if (bundle.manifest.isEmpty()) {
            showError(ui, songbook_pro_texts::nothingToImport(texts));
            return done(std::nullopt);
        }
        done(PickedSongbookPro{PickedSongbookPro::fileNameOf(path), std::move(bundle)});
    });
}

void SongbookProImportFlow::open(Router& router, PickedSongbookPro picked) {
    router.push("/import/folder", std::move(picked));
}

}  // namespace bramet
