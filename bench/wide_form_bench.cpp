// The wide form's motions on a 1280 x 720 window: a picture of a pane at
// scale 2, one drawn frame of a pane move and of the wide tab slide, and a
// crossing of the wide threshold (the redirect and the new layout). Needs a
// display (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <functional>
#include <memory>

#include "core/layout/scaffold_with_nav_bar.hpp"
#include "core/layout/snapshot_layer.hpp"
#include "core/layout/two_pane.hpp"
#include "app/presentation/app_root.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/wide_form.hpp"

namespace {

using namespace bramet;

bool gtkReady() {
    static const bool ok = [] {
        Gtk::Main::init_gtkmm_internals();
        return static_cast<bool>(gtk_init_check(nullptr, nullptr));
    }();
    return ok;
}

void pump() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

template <typename T>
T* find(Gtk::Widget& root, const std::function<bool(T&)>& match) {
    if (auto* t = dynamic_cast<T*>(&root); t && match(*t)) return t;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = find<T>(*child, match)) return found;
        }
    }
    return nullptr;
}

// The app's root in a 1280 x 720 window, in the wide form.
struct WideRoot {
    WideRoot() : root(scope) {
        Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
        window.set_size_request(1280, 720);
        window.add(root.widget());
        window.show_all();
        pump();
        auto* page = root.widget().rootNavigator().pageFor("shell:tabShell");
        shell = dynamic_cast<ScaffoldWithNavBar*>(&page->screen());
        library = find<TwoPaneLayout>(shell->branches(), [](TwoPaneLayout& l) { return l.tab() == PaneTab::library; });
    }
    ~WideRoot() { window.remove(); }

    ProviderScope scope;
    AppRoot root;
    Gtk::OffscreenWindow window;
    ScaffoldWithNavBar* shell = nullptr;
    TwoPaneLayout* library = nullptr;
};

// One frame of `widget` as the window would draw it.
void drawFrame(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::ImageSurface>& target) {
    auto cr = Cairo::Context::create(target);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
}

void BM_PanePictureAtScale2(benchmark::State& state) {
    if (!gtkReady()) return state.SkipWithError("no display");
    WideRoot wide;
    if (!wide.library) return state.SkipWithError("no wide library shell");
    for (auto _ : state) benchmark::DoNotOptimize(takePicture(*wide.library, 2));
}
BENCHMARK(BM_PanePictureAtScale2)->Unit(benchmark::kMillisecond);

void BM_ExpandMoveFrame(benchmark::State& state) {
    if (!gtkReady()) return state.SkipWithError("no display");
    WideRoot wide;
    if (!wide.library) return state.SkipWithError("no wide library shell");
    wide.scope.get(appRouterProvider).go("/wide/library/score/bench");
    pump();
    wide.library->driveMovesByHand();
    wide.scope.get(paneExpandedProvider, PaneTab::library).toggle();
    auto& move = wide.library->moveAnimator();
    move.tickAt(0);
    move.tickAt(200'000);
    wide.window.check_resize();  // the widened layout, done once before the frames
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1280, 720);
    for (auto _ : state) drawFrame(*wide.library, target);
}
BENCHMARK(BM_ExpandMoveFrame)->Unit(benchmark::kMillisecond);

// The same window still, for comparison: what any full repaint costs.
void BM_StillWideFrame(benchmark::State& state) {
    if (!gtkReady()) return state.SkipWithError("no display");
    WideRoot wide;
    if (!wide.library) return state.SkipWithError("no wide library shell");
    wide.scope.get(appRouterProvider).go("/wide/library/score/bench");
    pump();
    wide.window.check_resize();
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1280, 720);
    for (auto _ : state) drawFrame(*wide.library, target);
}
BENCHMARK(BM_StillWideFrame)->Unit(benchmark::kMillisecond);

void BM_TabSlideFrame(benchmark::State& state) {
    if (!gtkReady()) return state.SkipWithError("no display");
    WideRoot wide;
    wide.shell->driveTabSlideByHand();
    wide.shell->bar().item(1).clicked();
    wide.shell->tabAnimator().tickAt(0);
    wide.shell->tabAnimator().tickAt(150'000);
    wide.window.check_resize();
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1280, 720);
    for (auto _ : state) drawFrame(*wide.shell, target);
}
BENCHMARK(BM_TabSlideFrame)->Unit(benchmark::kMillisecond);

void BM_ThresholdCrossing(benchmark::State& state) {
    if (!gtkReady()) return state.SkipWithError("no display");
    WideRoot wide;
    Router& router = wide.scope.get(appRouterProvider);
    WideLayoutFlag& flag = wide.scope.get(wideLayoutProvider);
    bool toWide = false;
    for (auto _ : state) {
        // What the watcher does after a crossing, and the layout that follows.
        flag.set(toWide);
        moveToForm(router, toWide);
        wide.window.check_resize();
        toWide = !toWide;
    }
}
BENCHMARK(BM_ThresholdCrossing)->Unit(benchmark::kMillisecond);

}  // namespace
