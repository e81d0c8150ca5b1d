#pragma once

// The framed first page of a PDF version in the editor: 200 px high, a
// spinner while the document opens, the page drawn once a worker has
// rendered it (the document is opened and drawn off the main thread).
// Main thread only.

#include <memory>
#include <string>

#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>
#include "core/presentation/widgets/progress_ring.hpp"

namespace bramet {

class PdfFirstPagePreview : public Gtk::Overlay {
public:
    explicit PdfFirstPagePreview(std::string path);
    ~PdfFirstPagePreview() override;

    bool loaded() const { return _done; }
    bool failed() const { return _done && !_page; }

    // The first page drawn to fit `height` device pixels; throws when the
    // file is no readable PDF. Any thread.
    static Cairo::RefPtr<Cairo::ImageSurface> renderFirstPage(const std::string& path, int height);

private:
    bool draw(const Cairo::RefPtr<Cairo::Context>& cr);

    Gtk::DrawingArea _area;
    ProgressRing _spinner;
    Cairo::RefPtr<Cairo::ImageSurface> _page;
    int _scale = 1;
    bool _done = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
