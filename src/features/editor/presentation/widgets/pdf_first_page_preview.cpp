/*
 * Shows a spinner over an empty drawing area until a worker has rendered the page, then hands the
 * picture to the main loop, which stores it and redraws. The widget's fields are touched on the
 * main thread alone; the worker gets copies of the path and the height in device pixels. A failed
 * render is logged and still ends the loading state, with no page set.
 */
#include "features/editor/presentation/widgets/pdf_first_page_preview.hpp"

#include <poppler.h>

#include <cmath>
#include <stdexcept>

#include "core/logging/app_logger.hpp"
#include "core/providers/post_back.hpp"
#include "core/utils/worker_pool.hpp"

namespace bramet {

namespace {
constexpr int kHeight = 200;
}

PdfFirstPagePreview::PdfFirstPagePreview(std::string path) {
    set_name("editor_pdf_preview");
    _area.set_size_request(-1, kHeight);
    _area.signal_draw().connect(sigc::mem_fun(*this, &PdfFirstPagePreview::draw));
    add(_area);
    _spinner.set_halign(Gtk::ALIGN_CENTER);
    _spinner.set_valign(Gtk::ALIGN_CENTER);
    _spinner.start();
    add_overlay(_spinner);
    // Read once and kept, since the picture's size depends on it: at scale 2 the page is rendered
    // 400 pixels high and draw shrinks it back to 200.
    _scale = std::max(1, get_scale_factor());
    // The shared flag outlives the widget, so a result that arrives after destruction is dropped
    // before self is used. Flag writes and reads both happen on the main thread and need no lock.
    runDetached([path = std::move(path), alive = _alive, self = this, height = kHeight * _scale] {
        Cairo::RefPtr<Cairo::ImageSurface> page;
        try {
            page = renderFirstPage(path, height);
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("no preview of the PDF: ") + e.what(), "Editor");
        }
        // Moved, not copied: the picture's reference count is not
        // thread-safe, so the worker keeps no handle once it is posted.
        postToMainLoop([alive, self, page = std::move(page)] {
            if (!*alive) return;
            self->_page = page;
            self->_done = true;
            self->_spinner.stop();
            self->_spinner.hide();
            self->_area.queue_draw();
        });
    });
}

PdfFirstPagePreview::~PdfFirstPagePreview() { *_alive = false; }

Cairo::RefPtr<Cairo::ImageSurface> PdfFirstPagePreview::renderFirstPage(const std::string& path, int height) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
        // Copied before g_clear_error frees the text.
        std::string message = error ? error->message : "bad path";
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
    g_free(uri);
    if (!document) {
        std::string message = error ? error->message : "not a PDF";
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    PopplerPage* page = poppler_document_get_n_pages(document) > 0 ? poppler_document_get_page(document, 0) : nullptr;
    if (!page) {
        g_object_unref(document);
        throw std::runtime_error("the PDF has no pages");
    }
    double width = 0;
    double pageHeight = 0;
    poppler_page_get_size(page, &width, &pageHeight);
    // For a page of 595 by 842 points and a height of 400, the scale is about 0.475 and the width
    // rounds up from 282.7 to 283. A page without height keeps scale 1.
    const double scale = pageHeight > 0 ? height / pageHeight : 1.0;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, static_cast<int>(std::ceil(width * scale))),
                                               std::max(1, height));
    auto cr = Cairo::Context::create(surface);
    // The new surface is transparent and the page render adds no paper of its own, hence the white
    // ground.
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    cr->scale(scale, scale);
    poppler_page_render(page, cr->cobj());
    g_object_unref(page);
    g_object_unref(document);
    surface->flush();
    return surface;
}

bool PdfFirstPagePreview::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!_page) return false;
    const double w = static_cast<double>(_page->get_width()) / _scale;
    const double h = static_cast<double>(_page->get_height()) / _scale;
    // Rounded down to a whole pixel to keep the frame sharp: a 141.5 wide page in a 300 wide area
    // starts at 79, not 79.25.
    const double x = std::floor((_area.get_allocated_width() - w) / 2);
    cr->save();
    cr->translate(x, 0);
    cr->scale(1.0 / _scale, 1.0 / _scale);
    cr->set_source(_page, 0, 0);
    cr->paint();
    cr->restore();
    // A thin frame, so a white page stands out on a light surface.
    cr->set_source_rgba(0.5, 0.5, 0.5, 0.6);
    cr->set_line_width(1);
    // Half a pixel inwards, so the one-pixel line covers whole pixels instead of straddling two.
    cr->rectangle(x + 0.5, 0.5, w - 1, h - 1);
    cr->stroke();
    return true;
}

}  // namespace bramet
