/*
 * Carries a song sheet or booklet from its model to PDF bytes in memory. Both render methods build
 * one PrintText, let a layout engine measure with it, and pass the same object to writeSheetPdf
 * for painting. Cairo hands the file over piece by piece, and appendBytes gathers the pieces in a
 * string. The result keeps the layout beside the bytes, so callers can still read where things
 * went.
 */
#include "features/print/data/services/song_sheet_pdf.hpp"

#include <cairo-pdf.h>

#include <ctime>
#include <stdexcept>

#include "features/print/data/services/print_text.hpp"
#include "features/print/data/services/sheet_painter.hpp"
#include "features/print/domain/services/booklet_layout_engine.hpp"
#include "features/print/domain/services/sheet_layout_engine.hpp"

namespace bramet {

namespace {

// The closure is the string in writeSheetPdf, which must outlive the surface. PDF data may hold
// zero bytes, so the length decides how much is appended.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string pdfDate(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm utc{};
    // Converts to UTC, which the trailing Z in the format states, and writes to a local struct,
    // not the shared one of gmtime.
    gmtime_r(&t, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

}  // namespace

std::string writeSheetPdf(const std::vector<SheetPage>& pages, PaperSize paper, const PrintText& text,
                          const std::string& title, const std::optional<std::string>& author,
                          std::chrono::system_clock::time_point createdAt) {
    std::string bytes;
    const double width = paperWidth(paper), height = paperHeight(paper);
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    if (author) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, author->c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Bramet");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, pdfDate(createdAt).c_str());
    cairo_t* cr = cairo_create(surface);
    for (const auto& page : pages) {
        paintSheetPage(cr, page, text);
        // Emits the page and starts a fresh one; a page without marks still comes out blank, which
        // keeps page indexes in step with the layout.
        cairo_show_page(cr);
    }
    // A cairo context keeps its first error and ignores later drawing, so one check covers all
    // pages. It must be read before the context is destroyed.
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    // Writes the rest of the document into the string; before this the bytes are not a complete
    // PDF. Errors in that last step show up in the surface's status.
    cairo_surface_finish(surface);
    const cairo_status_t finished = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // Checked after both objects are released, so the throw leaks neither. A drawing error is
    // reported ahead of a finishing one.
    if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("PDF not written: ") +
                                 cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished));
    return bytes;
}

RenderedSheet SongSheetPdf::render(const SongSheet& sheet, const PrintOptions& options,
                                   const std::shared_ptr<const PrintFonts>& fonts,
                                   std::chrono::system_clock::time_point createdAt) {
    // The PrintText constructor uses the fonts at once, so null must be stopped here.
    if (!fonts) throw std::invalid_argument("no print fonts");
    PrintText text(fonts);
    SheetLayout layout = SheetLayoutEngine(text, SheetFooter::shown).layout(sheet, options);
    std::string bytes = writeSheetPdf(layout.pages, layout.paper, text, sheet.title, sheet.subtitle, createdAt);
    // The layout is moved only now, after its pages and paper have been read.
    return RenderedSheet(std::move(bytes), std::move(layout));
}

RenderedBooklet SongSheetPdf::renderBooklet(const Booklet& booklet, const PrintOptions& options,
                                           const std::shared_ptr<const PrintFonts>& fonts,
                                           std::shared_ptr<BookletSongLayouts> songLayouts,
                                           std::chrono::system_clock::time_point createdAt) {
    if (!fonts) throw std::invalid_argument("no print fonts");
    PrintText text(fonts);
    BookletLayout layout = BookletLayoutEngine(text, std::move(songLayouts)).layout(booklet, options);
    std::string bytes = writeSheetPdf(layout.pages, layout.paper, text, booklet.title, std::nullopt, createdAt);
    return RenderedBooklet(std::move(bytes), std::move(layout));
}

}  // namespace bramet
