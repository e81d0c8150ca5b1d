#pragma once

// How the share sheet prints. A text version opens the song-sheet print view
// with the reading of the moment (a page pushed over the song). A PDF version goes to the system print
// dialog unchanged: its bytes are the document, whatever the page format;
// a printer that takes no PDF gets the pages drawn by the printing plugin.
// Behind an interface so tests use a fake. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/viewer/presentation/providers/viewer_settings.hpp"

namespace bramet {

// What the print view of a text version prints: the version, its text and
// the viewer settings when the view was asked for (later changes do not reach it).
struct ScorePrintRequest {
    std::shared_ptr<const Score> score;
    std::string chordPro;
    ViewerSettings reading;
};

// A page format in points with no margins: the paper a print was laid out on.
struct PrintPaper {
    double width = 0;
    double height = 0;
    bool operator==(const PrintPaper&) const = default;
};

class ScorePrinting {
public:
    virtual ~ScorePrinting() = default;
    virtual void openPrintView(ScorePrintRequest request) = 0;
    // The PDF at `path` (whose bytes the caller has read) to a printer or a
    // file, named `documentName`, on `paper` when given (margins 0). Finishes
    // when the job is handed over or the dialog is cancelled; fails when
    // printing fails.
    virtual Task<> printPdf(std::string path, std::string documentName, std::optional<PrintPaper> paper) = 0;
};

// The location of the print view of a version; its extra is the ScorePrintRequest.
std::string scorePrintLocation(const std::string& scoreUuid);

extern const Provider<ScorePrinting> scorePrintingProvider;

}  // namespace bramet
