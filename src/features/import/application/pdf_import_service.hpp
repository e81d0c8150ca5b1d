#pragma once

// Turns one PDF into an unsaved version with PDF content: the file is
// checked (it must open as a PDF with at least one page) and copied into the
// app's "pdfs" folder, off the main loop; the editor stores the version
// when the user saves. A copy never replaces another file there. Main
// thread only; one instance for the app.

#include "core/domain/analytics/import_attribution.hpp"
#include <glib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/data/services/file_chooser.hpp"
#include "core/data/services/local_file_service.hpp"
#include "features/import/application/import_ui.hpp"
#include "features/songs/domain/models/score.hpp"

namespace bramet {

class PdfImportService {
public:
    using Done = std::function<void(std::optional<Score>)>;

    PdfImportService(FileChooser& chooser, FileService& files, GMainContext* context = nullptr,
                     ImportReports reports = {});

    void importFromPdf(std::shared_ptr<ImportUi> ui, Done done);
    void importFromPath(std::shared_ptr<ImportUi> ui, std::string path, Done done);

    // The file name with a final ".pdf" removed, in any case.
    static std::string titleFromFileName(const std::string& fileName);
    // The number of pages; throws when the file does not open as a PDF.
    static int pageCount(const std::string& path);

private:
    FileChooser& _chooser;
    FileService& _files;
    GMainContext* _context;
    ImportReports _reports;
};

}  // namespace bramet
