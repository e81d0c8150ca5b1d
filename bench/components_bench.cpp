// The shared sheet and the selection picker: a sheet's first frame, the
// picker's first build over 10,000 items, one keystroke's filter and one
// tick. Needs a display (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <cairomm/surface.h>

#include <memory>
#include <string>
#include <vector>

#include "core/presentation/widgets/bottom_sheet_action_card.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/search_field.hpp"
#include "core/presentation/widgets/selection_picker_sheet.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "l10n/app_messages.hpp"

namespace {

using namespace bramet;

// Starts GTK on the first call and keeps the answer in a function static, so later calls only read
// it and a missing display is not tried twice. The benchmarks call it before they build any widget
// and return early on false.
bool gtkReady() {
    static const bool ok = [] {
        Gtk::Main::init_gtkmm_internals();
        if (!gtk_init_check(nullptr, nullptr)) return false;
        // The first frame is measured, not the rise that follows it.
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
        return true;
    }();
    return ok;
}

// Runs whatever the main loop has ready and returns as soon as nothing is. It does not block, so a
// timer that is not yet due or an answer still on its way from a thread is not waited for.
void pump() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Lays the window out now and draws it, as its first frame would.
void firstFrame(Gtk::Window& window, const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
    // Layout has to come first: gtk_widget_draw paints with the sizes the widgets already have,
    // and without this call a resize would stay queued for a later turn of the main loop.
    gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
    // Completes any drawing cairo still holds back, so its cost falls inside the caller's timed
    // part.
    surface->flush();
}

struct Song {
    int id;
    std::string title;
    std::string artist;
};

// Builds the same list for a given count on every call. The number at the end keeps the titles
// distinct, while the artists repeat after 700, so with 10,000 songs each artist has 14 or 15.
std::shared_ptr<const std::vector<Song>> songs(int count) {
    static const char* const words[] = {"Blue", "River", "Night", "Morning", "Golden", "Road", "Heart", "Rain",
                                        "Song", "Fire", "Moon", "Train", "Silver", "Wind", "Home", "Dance"};
    auto list = std::make_shared<std::vector<Song>>();
    for (int i = 0; i < count; ++i) {
        // The steps 7 and 11 share no factor with 16, so both positions run through all sixteen
        // words. For i = 7 the indexes are 49 % 16 = 1 and 80 % 16 = 0, which gives "River Blue
        // 7".
        list->push_back({i, std::string(words[(i * 7) % 16]) + " " + words[(i * 11 + 3) % 16] + " " + std::to_string(i),
                         "Artist " + std::to_string(i % 700)});
    }
    return list;
}

// The ids double as selection keys, which works because songs() gives every song a different one.
// Sorting compares titles as plain strings, so of two titles with the same words the one ending in
// 10 comes before the one ending in 2.
SelectionPickerSheet<Song, int>::Config pickerConfig(std::shared_ptr<const std::vector<Song>> items) {
    return {.title = "Add songs",
            .searchHint = "Search",
            .emptyText = "No songs",
            .items = std::move(items),
            .keyOf = [](const Song& s) { return s.id; },
            .searchTest = [](const Song& s, const std::string& q) {
                // An empty query keeps every song. Otherwise the match is a case-sensitive
                // substring of the title or the artist: "river" does not find "River Blue 7", and
                // "Artist 12" also finds "Artist 120".
                return q.empty() || s.title.find(q) != std::string::npos || s.artist.find(q) != std::string::npos;
            },
            .less = [](const Song& a, const Song& b) { return a.title < b.title; },
            .confirmLabel = [](std::size_t n) { return "Add " + std::to_string(n); },
            .rowName = [](const Song& s) { return s.title; }};
}

// The window, overlay and host are built once and reused. The timed part of a pass is building the
// sheet's widgets, opening it on the host, laying the window out and drawing it.
void BM_SheetFirstFrame(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    AppMessages messages("en");
    Gtk::Window window;
    window.set_default_size(900, 800);
    Gtk::Overlay overlay;
    Gtk::Label page("Page");
    SheetHost host;
    overlay.add(page);
    overlay.add_overlay(host);
    window.add(overlay);
    window.show_all();
    // show_all() also showed the host, so it is hidden again to start with only the page visible.
    // The pump then lets the window settle before timing begins.
    host.hide();
    pump();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 900, 800);
    for (auto _ : state) {
        // Filled in by the builder below. The builder must have run before dismiss() uses this
        // reference, since the main loop is not turned between the two.
        SheetRef<int> opened;
        showBrametBottomSheet<int>(host, [&](SheetRef<int> sheet) -> Gtk::Widget& {
            opened = sheet;
            auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            for (int i = 0; i < 3; ++i) {
                body->pack_start(*Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
                                     "document-new-symbolic", "Choice " + std::to_string(i), "What it does",
                                     Gdk::RGBA("#e0e0ff"), Gdk::RGBA("#202040"), [] {}}),
                                 Gtk::PACK_SHRINK);
            }
            return *Gtk::make_managed<BrametBottomSheetFrame>(
                messages.current(), BrametBottomSheetFrame::Parts{.title = "Add a version", .subtitle = "Where from",
                                                                  .body = body});
        });
        firstFrame(window, surface);
        // Closing is left out of the figure. The pump runs the work that dismissal leaves ready,
        // so it does not spill into the next pass.
        state.PauseTiming();
        opened->dismiss();
        pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SheetFirstFrame)->Unit(benchmark::kMillisecond);

// Each pass gets a new window and a new picker, because a picker that has been built once would no
// longer show the cost of a first build.
void BM_PickerFirstBuildOver10000(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    AppMessages messages("en");
    auto items = songs(10'000);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 600, 760);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 760);
        // The clock runs from here, so copying the 10,000 songs counts along with building,
        // showing and drawing the picker.
        state.ResumeTiming();
        // A new list object each time: the picker sorts it on its first build.
        auto fresh = std::make_shared<const std::vector<Song>>(*items);
        auto* view = SelectionPickerSheet<Song, int>::build(messages.current(), pickerConfig(fresh), [](std::vector<int>) {});
        window->add(*view);
        window->show_all();
        firstFrame(*window, surface);
        state.PauseTiming();
        // Tears the window down off the clock, and the pump clears what that leaves ready before
        // the next pass.
        window.reset();
        pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PickerFirstBuildOver10000)->Unit(benchmark::kMillisecond);

// A picker over 10,000 songs, already shown and settled, for benchmarks that act on an open one.
// It holds a Gtk::Window by value, so gtkReady() must have returned true before one is
// constructed. The messages are declared first and so outlive the window that holds the view.
struct PickerFixture {
    AppMessages messages{"en"};
    Gtk::Window window;
    SelectionPickerView* view;
    Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 600, 760);
    PickerFixture() {
        window.set_default_size(600, 760);
        view = SelectionPickerSheet<Song, int>::build(messages.current(), pickerConfig(songs(10'000)),
                                                      [](std::vector<int>) {});
        window.add(*view);
        window.show_all();
        pump();
    }
    // Paints the list alone into the fixture's surface, without the rest of the window and without
    // waiting for GTK to schedule a frame.
    void paintList() {
        auto cr = Cairo::Context::create(surface);
        view->list().paintView(cr);
        surface->flush();
    }
};

void BM_PickerKeystrokeFilter(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    PickerFixture f;
    // Typing one more letter, then taking it back: each is one new query.
    const std::string queries[] = {"Blue R", "Blue Ri"};
    std::size_t i = 0;
    for (auto _ : state) {
        // Alternating the two texts means each pass changes the entry; setting the text it already
        // holds would not count as a new query. The paint follows so that the filtered list is
        // drawn within the same pass.
        f.view->searchField().entry().set_text(queries[i++ % 2]);
        f.paintList();
    }
}
BENCHMARK(BM_PickerKeystrokeFilter)->Unit(benchmark::kMillisecond);

void BM_PickerTick(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    PickerFixture f;
    // Cycles over rows 0 to 11, so a row comes up again only after twelve passes and the rows
    // touched stay the same however many passes are run.
    std::size_t row = 0;
    // The tick itself: the repaint that follows is a list frame, measured with the list.
    for (auto _ : state) f.view->toggleRow(row++ % 12);
}
BENCHMARK(BM_PickerTick)->Unit(benchmark::kMicrosecond);

}  // namespace
