#pragma once

// One opened PDF file over poppler: page sizes, and pages rendered into
// image surfaces. Opening and rendering are slow: call them on a worker. A
// PopplerDocument cannot render on two threads at once, so every render
// takes this document's lock. Any thread.

#include <cairomm/surface.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

typedef struct _PopplerDocument PopplerDocument;
typedef struct _GError GError;

namespace bramet {

enum class PdfOpenErrorKind { missing, encrypted, damaged };

class PdfOpenError : public std::runtime_error {
public:
    PdfOpenError(PdfOpenErrorKind kind, const std::string& what) : std::runtime_error(what), _kind(kind) {}
    PdfOpenErrorKind kind() const { return _kind; }

private:
    PdfOpenErrorKind _kind;
};

struct PdfPageSize {
    double width = 0;   // points
    double height = 0;  // points
};

class PdfDocument {
public:
    // Throws PdfOpenError.
    static std::shared_ptr<PdfDocument> open(const std::string& path);
    // A PDF held in memory (a print preview's render); the document keeps its own copy.
    static std::shared_ptr<PdfDocument> openBytes(std::string bytes);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    const std::vector<PdfPageSize>& pages() const { return _pages; }

    // The page on white at `scale` device pixels per point, with the PDF's
    // own annotations and form fields.
    Cairo::RefPtr<Cairo::ImageSurface> render(int page, double scale) const;

private:
    explicit PdfDocument(PopplerDocument* document);
    static std::shared_ptr<PdfDocument> opened(PopplerDocument* document, GError* error);

    PopplerDocument* _document;
    std::vector<PdfPageSize> _pages;
    mutable std::mutex _renderLock;
};

}  // namespace bramet
