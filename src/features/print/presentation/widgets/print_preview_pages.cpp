/*
 * Shows a PDF as a column of paper sheets, or a spinner or a message in its place. Each switch of
 * state goes through clearPages(), which starts a new generation; showPdf() then sends a worker to
 * open the bytes, post blank sheets to the main loop and post each raster as it is ready. Widgets
 * are touched on the main loop only, and a posted callback first checks _alive and then its
 * generation, so work for a destroyed widget or a replaced document is dropped. The worker itself
 * reads the shared atomic _latest to know when to stop.
 */
#include "features/print/presentation/widgets/print_preview_pages.hpp"

#include <cmath>

#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "core/logging/app_logger.hpp"
#include "core/providers/post_back.hpp"
#include "features/viewer/presentation/interactive/pdf_document.hpp"
#include "core/utils/worker_pool.hpp"

namespace bramet {

namespace {
// Pixel sizes of the paper and its surroundings. A sheet of full width asks for 720 + 2 * 16 = 752
// px.
constexpr int kMaxWidth = 720;
constexpr int kPageSide = 16;
constexpr int kPageGap = 8;
constexpr int kPageTop = 24;
constexpr int kShadowBlur = 12;
constexpr int kShadowDown = 3;
}  // namespace

// One sheet of paper; draws its raster scaled to its width.
class PrintPreviewPage : public Gtk::DrawingArea {
public:
    // Only the ratio of height to width is kept, so the unit of the two sizes does not matter. The
    // width must not be zero.
    PrintPreviewPage(double width, double height) : _aspect(height / width) {
        set_name("print_preview_page");
        set_hexpand(true);
    }
    // A redraw is enough: the sheet's size comes from the aspect and not from the raster, so the
    // column does not move when a picture arrives.
    void setImage(Cairo::RefPtr<Cairo::ImageSurface> image) {
        _image = std::move(image);
        queue_draw();
    }
    bool hasImage() const { return static_cast<bool>(_image); }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 120;
        natural = kMaxWidth + 2 * kPageSide;
    }
    // The height follows the paper, not the whole allocation. At 752 px wide and an aspect of 1.5
    // the paper is 720 px wide and 1080 high, and the two gaps of 8 make 1096. Rounding up keeps
    // the last row of pixels.
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = static_cast<int>(std::ceil(paperWidth(width) * _aspect)) + 2 * kPageGap;
    }
    // Asked without a width, it answers for the natural width.
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        get_preferred_height_for_width_vfunc(kMaxWidth + 2 * kPageSide, minimum, natural);
    }

    // Paints from back to front: shadow, white paper, then the raster if it has arrived. Until
    // then the sheet is blank paper of the final size.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const int width = get_allocated_width();
        const double w = paperWidth(width);
        const double h = w * _aspect;
        const double x = (width - w) / 2;
        const double y = kPageGap;
        // Soft shadow: the theme's shadow colour at 18 %, 3 px down, blurred over 12 px.
        Gdk::RGBA shadow("rgba(0,0,0,1)");
        auto context = get_style_context();
        Gdk::RGBA found;
        if (context->lookup_color("shadow", found)) shadow = found;
        // The blur is imitated by stacked translucent rectangles, largest first. With i = 12 the
        // alpha is 0; with i = 2 the rectangle reaches 1 px beyond the paper at alpha 0.05. The
        // layers overlap, so the shadow darkens towards the edge.
        for (int i = kShadowBlur; i > 0; i -= 2) {
            const double a = 0.18 * (1.0 - static_cast<double>(i) / kShadowBlur) / 3;
            cr->set_source_rgba(shadow.get_red(), shadow.get_green(), shadow.get_blue(), a);
            roundedRect(cr, x - i / 2.0, y + kShadowDown - i / 2.0, w + i, h + i, 2 + i / 2.0);
            cr->fill();
        }
        roundedRect(cr, x, y, w, h, 2);
        cr->set_source_rgb(1, 1, 1);
        // The path is preserved because the clip below reuses it to give the raster the same
        // rounded corners.
        cr->fill_preserve();
        if (_image) {
            cr->save();
            cr->clip();
            cr->translate(x, y);
            // Scaling comes after the translation, so x and y stay in widget pixels. A raster 1440
            // px wide on 720 px paper is drawn at 0.5.
            cr->scale(w / _image->get_width(), h / _image->get_height());
            cr->set_source(_image, 0, 0);
            auto pattern = cr->get_source();
            cairo_pattern_set_filter(pattern->cobj(), CAIRO_FILTER_GOOD);
            cr->paint();
            cr->restore();
        } else {
            // Without a raster no clip consumes the preserved path, so it is dropped here.
            cr->begin_new_path();
        }
        return true;
    }

private:
    // The allocation less both side margins, held between 60 and 720: 400 px gives 368, 1000 px
    // gives 720.
    static double paperWidth(int allocated) { return std::max(60.0, std::min<double>(kMaxWidth, allocated - 2 * kPageSide)); }
    // Four quarter circles, clockwise from the top right; cairo joins them with the straight
    // edges. Starting a new sub-path avoids a line from an earlier point to the first arc.
    static void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
        cr->begin_new_sub_path();
        cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
        cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
        cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
        cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
    }

    double _aspect;
    Cairo::RefPtr<Cairo::ImageSurface> _image;
};

PrintPreviewPages::PrintPreviewPages() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("print_preview_pages");
    _column.set_margin_top(kPageTop);
    pack_start(_column, Gtk::PACK_SHRINK);
    _spinner = Gtk::make_managed<Gtk::Spinner>();
    _spinner->set_name("print_preview_progress");
    _spinner->set_size_request(32, 32);
    _spinner->set_halign(Gtk::ALIGN_CENTER);
    _spinner->set_valign(Gtk::ALIGN_CENTER);
    _spinner->set_margin_top(96);
    _failure = Gtk::make_managed<Gtk::Label>();
    _failure->set_name("print_preview_failure");
    _failure->set_halign(Gtk::ALIGN_CENTER);
    _failure->set_margin_top(96);
    _failure->set_line_wrap(true);
    _failure->set_justify(Gtk::JUSTIFY_CENTER);
    pack_start(*_spinner, Gtk::PACK_SHRINK);
    pack_start(*_failure, Gtk::PACK_SHRINK);
    _column.show();
    // A show_all() from a parent must not reveal the spinner or the message; the show methods
    // decide which one is visible.
    _spinner->set_no_show_all(true);
    _failure->set_no_show_all(true);
}

// Callbacks still queued hold a copy of the _alive pointer and return once it is false.
// Generations count up from 0, so -1 matches none and the worker stops before its next page.
PrintPreviewPages::~PrintPreviewPages() {
    *_alive = false;
    _latest->store(-1);
}

int PrintPreviewPages::rasterisedCount() const {
    int n = 0;
    for (auto* page : _pages) n += page->hasImage() ? 1 : 0;
    return n;
}

void PrintPreviewPages::setBottomInset(int pixels) { _column.set_margin_bottom(pixels); }

// Raising the generation makes callbacks posted for the old document return without effect.
void PrintPreviewPages::clearPages() {
    ++_generation;
    // The worker compares against this atomic copy, since _generation is a plain int that belongs
    // to the main thread.
    _latest->store(_generation);
    // Managed: removing a page destroys it.
    for (auto* page : _pages) _column.remove(*page);
    // The pointers dangle once the pages are removed, so the list is emptied in the same call.
    _pages.clear();
}

void PrintPreviewPages::showProgress() {
    clearPages();
    _failure->hide();
    _spinner->show();
    _spinner->start();
}

void PrintPreviewPages::showFailure(const std::string& message) {
    clearPages();
    _spinner->stop();
    _spinner->hide();
    _failure->set_text(message);
    _failure->show();
}

// The worker's closure shares ownership of the bytes, so the caller may release its own pointer.
// Every sheet gets the given size, whatever the PDF says of a single page.
void PrintPreviewPages::showPdf(std::shared_ptr<const std::string> bytes, double pageWidth, double pageHeight) {
    clearPages();
    _spinner->stop();
    _spinner->hide();
    _failure->hide();
    // Taken after clearPages(), so it is the number of this document. The scale factor is also
    // read here, as GTK must not be called from the worker.
    const int generation = _generation;
    const int scale = std::max(1, get_scale_factor());
    // One worker per document renders its pages in order: the first page, the
    // one in view, arrives first; a newer document's pages replace these.
    runDetached([this, alive = _alive, latest = _latest, generation, bytes, scale, pageWidth, pageHeight] {
        std::shared_ptr<PdfDocument> document;
        try {
            document = PdfDocument::openBytes(*bytes);
        } catch (const std::exception& e) {
            // The message is copied because the exception is gone by the time the callback runs.
            postToMainLoop([this, alive, generation, what = std::string(e.what())] {
                if (!*alive || generation != _generation) return;
                AppLogger::warning("Print preview not shown: " + what, "Print");
            });
            return;
        }
        const int count = static_cast<int>(document->pages().size());
        // Blank sheets are posted ahead of the rasters, so that _pages has a slot for each picture
        // and the full length can be scrolled early.
        postToMainLoop([this, alive, generation, count, pageWidth, pageHeight] {
            if (!*alive || generation != _generation) return;
            for (int i = 0; i < count; ++i) {
                auto* page = Gtk::make_managed<PrintPreviewPage>(pageWidth, pageHeight);
                _column.pack_start(*page, Gtk::PACK_SHRINK);
                page->show();
                _pages.push_back(page);
            }
        });
        // Checked before each page: a render under way is finished, but no further page is started
        // for a replaced document.
        for (int i = 0; i < count && latest->load() == generation; ++i) {
            const double points = document->pages()[i].width;
            // Pixels wanted divided by the page's width in points. For a page 600 points wide on a
            // display of scale 2 that is 720 * 2 / 600 = 2.4, a raster 1440 px wide, sharp at the
            // widest paper.
            auto image = document->render(i, kMaxWidth * scale / points);
            // Moved, not copied: the picture's reference count is not
            // thread-safe, so the worker keeps no handle once it is posted.
            postToMainLoop([this, alive, generation, i, image = std::move(image)] {
                if (!*alive || generation != _generation || i >= static_cast<int>(_pages.size())) return;
                _pages[i]->setImage(image);
            });
        }
    });
}

}  // namespace bramet
