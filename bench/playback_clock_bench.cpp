// The playback clock's estimate, read by follow mode every frame, and a
// player's position report through to the repainted seek lines (the video
// panel's edge line, the audio player's slider), all of it on the main
// thread. The second needs a display (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "features/listening/presentation/player_controls.hpp"
#include "features/listening/presentation/playback_clock.hpp"
#include "features/listening/presentation/video_edge_seek_bar.hpp"
#include "l10n/app_messages.hpp"

namespace {

using namespace bramet;

bool displayReady() {
    static const bool ok = [] {
        Gtk::Main::init_gtkmm_internals();
        if (!gtk_init_check(nullptr, nullptr)) return false;
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
        return true;
    }();
    return ok;
}

void BM_EstimatedPosition(benchmark::State& state) {
    SteadyMonotonicTime time;
    PlaybackClock clock(time);
    clock.update({.position = std::chrono::seconds(42), .duration = std::chrono::minutes(4), .playing = true,
                  .rate = 0.75});
    for (auto _ : state) benchmark::DoNotOptimize(clock.estimatedPosition());
}
BENCHMARK(BM_EstimatedPosition);

}  // namespace

// One report of the audio or video player: the clock moves, both seek bars
// take the new place and are drawn again.
void BM_PositionReportToRepaintedSeekLines(benchmark::State& state) {
    if (!displayReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    SteadyMonotonicTime time;
    PlaybackClock clock(time);
    clock.update({.position = std::chrono::seconds(0), .duration = std::chrono::minutes(4), .playing = true});
    AppMessages messages("en");
    Gtk::OffscreenWindow window;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
    VideoEdgeSeekBar edge(clock, messages.current());
    edge.set_size_request(240, VideoEdgeSeekBar::kHeight);
    PlaybackSeekBar slider(clock, messages.current());
    column.pack_start(edge, false, false);
    column.pack_start(slider, false, false);
    window.add(column);
    window.show_all();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 240, 80);
    long ms = 0;
    for (auto _ : state) {
        ms = (ms + 200) % 240000;
        clock.update({.position = std::chrono::milliseconds(ms)});
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        surface->flush();
    }
}
BENCHMARK(BM_PositionReportToRepaintedSeekLines)->Unit(benchmark::kMicrosecond);
