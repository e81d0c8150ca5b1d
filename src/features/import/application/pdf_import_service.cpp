/*
 * Turns a PDF, picked or named by path, into an unsaved Score. A picked file goes through the same
 * path import as one named directly, which checks and copies it on a worker thread and then builds
 * the Score on the main loop. An exception on the worker comes back as a failed outcome. The
 * caller's done gets an empty value on cancel as well as on failure, so it cannot tell the two
 * apart.
 */
#include "features/import/application/pdf_import_service.hpp"

#include <poppler.h>

#include <stdexcept>

#include "core/logging/app_logger.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/text/text.hpp"
#include "features/import/application/off_main_loop.hpp"
#include "features/import/domain/import_texts.hpp"

namespace bramet {

PdfImportService::PdfImportService(FileChooser& chooser, FileService& files, GMainContext* context,
                                   ImportReports reports)
    : _chooser(chooser), _files(files), _context(context), _reports(std::move(reports)) {}

std::string PdfImportService::titleFromFileName(const std::string& fileName) {
    // The size test comes first because size() - 4 would wrap around on a shorter name and make
    // substr throw. "Song.PDF" gives "Song", and "a.pdf.pdf" gives "a.pdf".
    if (fileName.size() >= 4 && text::asciiLower(fileName.substr(fileName.size() - 4)) == ".pdf") {
        return fileName.substr(0, fileName.size() - 4);
    }
    return fileName;
}

int PdfImportService::pageCount(const std::string& path) {
    GError* error = nullptr;
    // Poppler opens URIs, not paths. The conversion fails on a relative path, which ends here as
    // an exception.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (uri == nullptr) {
        // The message is copied before g_clear_error frees the text it comes from.
        std::string message = error ? error->message : "bad path";
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
    g_free(uri);
    if (document == nullptr) {
        std::string message = error ? error->message : "not a PDF";
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    const int pages = poppler_document_get_n_pages(document);
    g_object_unref(document);
    if (pages < 1) throw std::runtime_error("the PDF has no pages");
    return pages;
}

void PdfImportService::importFromPdf(std::shared_ptr<ImportUi> ui, Done done) {
    _chooser.pickFile({"pdf"}, [this, ui, done](std::optional<ChosenFile> chosen) {
        // A file without a local path is never looked up by its bare name.
        if (!chosen || !chosen->path || !ui->mounted()) return done(std::nullopt);
        importFromPath(ui, *chosen->path, done);
    });
}

void PdfImportService::importFromPath(std::shared_ptr<ImportUi> ui, std::string path, Done done) {
    // Both lambdas hold copies and this pointer instead of the service itself; the FileService
    // must outlive the job.
    FileService* files = &_files;
    runOffMainLoop(
        [files, path] {
            // Checked before the copy, so a file that is no PDF leaves nothing behind.
            pageCount(path);
            return files->savePdfFromPath(path);
        },
        [ui, done, reports = _reports](Outcome<PickedFileResult> outcome) {
            // Only the message depends on the screen still being there; the report, the log entry
            // and done do not.
            if (!outcome.ok()) {
                reports.failed(ImportVia::filePdf, ImportError::other);
                AppLogger::warning("PDF import failed: " + outcome.errorMessage(), "PdfImport");
                if (ui->mounted()) {
                    const ImportTexts texts(ui->languageCode());
                    ui->showMessage(userErrorText(outcome.error(), ui->languageCode(), texts.errorPrefix()),
                                    std::chrono::milliseconds(4000));
                }
                return done(std::nullopt);
            }
            const auto& copy = outcome.value();
            reports.begin({ImportVia::filePdf, ImportOrigin::none});
            done(Score::create(PdfContent{copy.path, std::nullopt}, titleFromFileName(copy.fileName)));
        },
        _context);
}

}  // namespace bramet
