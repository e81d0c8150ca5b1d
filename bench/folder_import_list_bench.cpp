// The folder import screen over a folder of 1,000 files: working out the
// list's rows after a change of state (a tick, a progress report) and
// painting one frame of the list. Needs a display for the frame (run under
// xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cairomm/surface.h>

#include <memory>
#include <string>

#include "features/import/presentation/views/folder_import_rows.hpp"
#include "features/import/presentation/views/folder_import_tile.hpp"

namespace bramet {
namespace {

bool gtkReady() {
    static const bool ok = [] {
        Gtk::Main::init_gtkmm_internals();
        return static_cast<bool>(gtk_init_check(nullptr, nullptr));
    }();
    return ok;
}

// 1,000 songs in 20 folders, every folder open: all 1,000 rows in the list.
FolderImportState thousandFiles() {
    FolderImportPreview preview;
    preview.name = "Bench";
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        preview.songs.push_back({.path = "Folder " + std::to_string(i % 20) + "/Song " + n + ".cho",
                                 .title = "Song " + n,
                                 .artist = "Band " + std::to_string(i % 50),
                                 .inLibrary = i % 17 == 0,
                                 .readable = true});
    }
    auto state = FolderImportState::readyWith(std::move(preview));
    for (const auto& folder : state.preview->folders()) state = state.toggleExpanded(folder);
    return state;
}

void BM_FolderImportRowsOf1000Files(benchmark::State& state) {
    const ImportTexts texts("en");
    const auto ready = thousandFiles();
    int i = 0;
    for (auto _ : state) {
        auto rows = folderImportRows(ready.toggleSong(i++ % 1000), texts);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FolderImportRowsOf1000Files)->Unit(benchmark::kMillisecond);

void BM_FolderImportFrameOf1000Files(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    const ImportTexts texts("en");
    auto rows = std::make_shared<const std::vector<FolderImportRow>>(folderImportRows(thousandFiles(), texts));
    Gtk::Window window;
    auto* list = Gtk::make_managed<VirtualList>();
    list->setRowExtent(kFolderImportRowExtent);
    list->setRowPainter(0, [&](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t i, const VirtualList::RowState& s) {
        paintFolderImportRow(cr, *list, (*rows)[i], texts, false, s);
    });
    list->setModel<FolderImportRow>(rows, nullptr, nullptr);
    window.set_default_size(420, 900);
    window.add(ScrollCanvas::inScroller(*list));
    window.show_all();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 900);
    double offset = 0;
    for (auto _ : state) {
        offset = offset > 60'000 ? 0 : offset + 997;  // a new set of rows each frame
        list->jumpTo(offset);
        auto cr = Cairo::Context::create(surface);
        list->paintView(cr);
        surface->flush();
    }
}
BENCHMARK(BM_FolderImportFrameOf1000Files)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
