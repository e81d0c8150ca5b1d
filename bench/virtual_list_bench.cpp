// A frame of the 10,000-row list and a jump deep into it. Needs a display
// (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <pangomm/layout.h>

#include <cairomm/surface.h>

#include <memory>
#include <string>
#include <vector>

#include "core/presentation/widgets/virtual_list.hpp"

namespace {

using bramet::ScrollCanvas;
using bramet::VirtualList;

// Measures scrolling and painting, and a cursor jump, on a list of fixed-height rows. Each
// benchmark calls this check before building its own ListFixture, whose members are GTK widgets.
// The static result means GTK is set up once and later calls reuse the answer. The fixture fills
// and shows the list, then the loops drive it directly, without waiting for the window to repaint.
bool gtkReady() {
    static const bool ok = [] {
        Gtk::Main::init_gtkmm_internals();
        return static_cast<bool>(gtk_init_check(nullptr, nullptr));
    }();
    return ok;
}

struct Row {
    std::string title;
    std::string artist;
};

// A list as the library shows it: two lines of text per row over a rounded card.
struct ListFixture {
    Gtk::Window window;
    VirtualList* list = Gtk::make_managed<VirtualList>();
    Glib::RefPtr<Pango::Layout> text;
    std::shared_ptr<std::vector<Row>> rows = std::make_shared<std::vector<Row>>();

    ListFixture() {
        // Artists repeat every 700 rows: row 700 is "Artist 0" again.
        for (int i = 0; i < 10'000; ++i) rows->push_back({"Song number " + std::to_string(i), "Artist " + std::to_string(i % 700)});
        // One layout serves all rows; the painter resets its text twice per row.
        text = list->create_pango_layout("");
        list->setRowExtent(64);
        // The painter captures this, so the fixture must stay where it was built.
        list->setRowPainter(0, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t i,
                                      const VirtualList::RowState& s) {
            const auto& row = (*rows)[i];
            cr->set_source_rgb(0.95, 0.95, 0.97);
            // At a height of 64 the card is 56 high, leaving 8 pixels between neighbours.
            cr->rectangle(8, 4, s.width - 16, s.height - 8);
            cr->fill();
            cr->set_source_rgb(0.1, 0.1, 0.1);
            text->set_text(row.title);
            cr->move_to(72, 12);
            text->show_in_cairo_context(cr);
            text->set_text(row.artist);
            cr->move_to(72, 34);
            text->show_in_cairo_context(cr);
        });
        list->setModel<Row>(rows, nullptr, [](const Row& r) { return r.title; });
        window.set_default_size(420, 900);
        window.add(ScrollCanvas::inScroller(*list));
        window.show_all();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
};

void BM_VirtualListFrameOver10000Rows(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    ListFixture f;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 900);
    double offset = 0;
    for (auto _ : state) {
        // A step of 997 exceeds the 900 pixel view, so no row carries over. The largest offset is
        // 600,194, still inside the 640,000 pixels of rows, and the next pass returns to 0.
        offset = offset > 600'000 ? 0 : offset + 997;  // a new set of rows each frame
        f.list->jumpTo(offset);
        auto cr = Cairo::Context::create(surface);
        f.list->paintView(cr);
        surface->flush();
    }
}
BENCHMARK(BM_VirtualListFrameOver10000Rows)->Unit(benchmark::kMillisecond);

void BM_VirtualListJumpToRow9000(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    ListFixture f;
    for (auto _ : state) {
        // Without this return to the top, later passes would start at row 9000 already. That row
        // begins at 9000 x 64 = 576,000 pixels.
        f.list->jumpTo(0);
        f.list->setCursor(9000, bramet::RowAlign::start);
        benchmark::DoNotOptimize(f.list->visibleRows());
    }
}
BENCHMARK(BM_VirtualListJumpToRow9000)->Unit(benchmark::kMicrosecond);

}  // namespace
