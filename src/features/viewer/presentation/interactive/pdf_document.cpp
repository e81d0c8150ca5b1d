/*
 * Opens a PDF from a path or from memory, records its page sizes once and renders pages on
 * request. Both ways in hand poppler's result to opened(), which either throws or wraps the
 * document in the shared pointer that later releases it. The sizes never change after the
 * constructor, so render() checks the index and works out the surface before it takes the lock.
 */
#include "features/viewer/presentation/interactive/pdf_document.hpp"

#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace bramet {

std::shared_ptr<PdfDocument> PdfDocument::open(const std::string& path) {
    std::error_code ec;
    // The error_code form reports a failed lookup as false instead of throwing, so it also ends in
    // PdfOpenError.
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw PdfOpenError(PdfOpenErrorKind::missing, "no such file: " + path);
    }
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
        std::string message = error ? error->message : "bad path";
        g_clear_error(&error);
        throw PdfOpenError(PdfOpenErrorKind::missing, message);
    }
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
    g_free(uri);
    return opened(document, error);
}

std::shared_ptr<PdfDocument> PdfDocument::openBytes(std::string bytes) {
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, &error);
    // Drops only the local reference. g_bytes_new copied the data, so the document does not depend
    // on the string parameter.
    g_bytes_unref(data);
    return opened(document, error);
}

std::shared_ptr<PdfDocument> PdfDocument::opened(PopplerDocument* document, GError* error) {
    if (!document) {
        const bool encrypted = error && error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED;
        // Copied before g_clear_error frees the text.
        std::string message = error ? error->message : "not a PDF";
        g_clear_error(&error);
        throw PdfOpenError(encrypted ? PdfOpenErrorKind::encrypted : PdfOpenErrorKind::damaged, message);
    }
    auto result = std::shared_ptr<PdfDocument>(new PdfDocument(document));
    // The shared pointer already owns the document, so this throw releases it too.
    if (result->_pages.empty()) throw PdfOpenError(PdfOpenErrorKind::damaged, "the PDF has no pages");
    return result;
}

PdfDocument::PdfDocument(PopplerDocument* document) : _document(document) {
    const int count = poppler_document_get_n_pages(document);
    for (int i = 0; i < count; ++i) {
        PopplerPage* page = poppler_document_get_page(document, i);
        // Stays in place when poppler returns no page, so _pages keeps one entry for each page
        // index.
        PdfPageSize size{612, 792};
        if (page) {
            poppler_page_get_size(page, &size.width, &size.height);
            g_object_unref(page);
        }
        // A page without a usable size would collapse the layout.
        if (!(size.width > 1) || !(size.height > 1)) size = {612, 792};
        _pages.push_back(size);
    }
}

PdfDocument::~PdfDocument() { g_object_unref(_document); }

Cairo::RefPtr<Cairo::ImageSurface> PdfDocument::render(int index, double scale) const {
    if (index < 0 || index >= static_cast<int>(_pages.size())) return {};
    const auto& size = _pages[index];
    // A huge zoom must not ask cairo for more than it can draw.
    scale = std::clamp(scale, 0.05, 8000.0 / std::max(size.width, size.height));
    const int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface->cobj());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    {
        // Covers the page's lookup, drawing and release. The surface belongs to this call alone
        // and needs no lock.
        std::lock_guard lock(_renderLock);
        PopplerPage* page = poppler_document_get_page(_document, index);
        if (page) {
            poppler_page_render(page, cr);
            g_object_unref(page);
        }
    }
    cairo_destroy(cr);
    surface->flush();
    return surface;
}

}  // namespace bramet
