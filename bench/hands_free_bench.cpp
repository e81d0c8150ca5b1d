// Playing hands-free: the targets of twenty successive forward page turns on
// the bench song laid out as the viewer lays it out at 360 × 640; one
// metronome beat with the click loaded and paused at its start in the real
// audio plugin (sound into fakesink), the island's pulse and the plugin's
// answers on the main loop included (read the CPU column: main-thread
// time); the tempo sheet from `show` to its first drawn frame. The last two
// draw with the app's fonts and light theme and need a display (run under
// xvfb-run); skipped without one.

#include <benchmark/benchmark.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glib.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>

#include <cstdlib>
#include <memory>

#include "bench_canvas.hpp"
#include "bench_gtk.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/utils/asset_bundle.hpp"
#include "engine/plugin_registry.hpp"
#include "features/viewer/presentation/metronome/bpm_input_sheet.hpp"
#include "features/viewer/presentation/metronome/click_player.hpp"
#include "features/viewer/presentation/metronome/metronome_controller.hpp"
#include "features/viewer/presentation/interactive/live_control_island.hpp"
#include "features/viewer/presentation/interactive/page_turn_blocks.hpp"
#include "l10n/app_messages.hpp"
#include "plugins/audio_player/audio_player_plugin.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet::bench {
namespace {

constexpr double kViewWidth = 360;
constexpr double kViewHeight = 640;
// The floating controls' room the viewer keeps free at the bottom.
constexpr double kControlsReserve = 72;

// GTK with the app's fonts and light theme, as the song screen draws.
bool displayWithAppLook() {
    if (!gtkReady()) return false;
    static const auto theme = [] {
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        auto controller = std::make_unique<ThemeController>(Gdk::Screen::get_default());
        controller->apply(AppearanceInputs{});
        return controller;
    }();
    return theme != nullptr;
}

// Twenty forward turns from the top; at the end of the song the next turn
// starts from the top again, so every one is a real turn.
void BM_TextPageTurnTwentyForward(benchmark::State& state) {
    auto score = benchSongScore();
    BenchCanvas canvas;
    auto sheet = composeSheet(score, ViewerSettings{}, {});
    const auto list = layOutSheet(score, sheet, canvas.ctx, kViewWidth, 1);
    // Collected once: the sheet does not change between turns.
    const auto blocks = collectPageBlocks(list, 0);
    const TextPageView view{.viewportHeight = kViewHeight,
                            .minOffset = 0,
                            .maxOffset = std::max(0.0, list.height() - kViewHeight)};
    int turns = 0;
    for (auto _ : state) {
        double offset = 0;
        for (int i = 0; i < 20; ++i) {
            const double next = textPageTarget(view, blocks, true, kControlsReserve, offset);
            offset = next >= view.maxOffset ? 0 : next;
            ++turns;
        }
        benchmark::DoNotOptimize(offset);
    }
    state.counters["blocks"] = static_cast<double>(blocks.size());
    state.counters["turns"] = turns;
}
BENCHMARK(BM_TextPageTurnTwentyForward)->Unit(benchmark::kMicrosecond);

struct FixedTempo final : TempoSettings {
    int bpm() const override { return 120; }
    void setBpm(int) override {}
    double speedFactor() const override { return 1.0; }
    void setSpeedFactor(double) override {}
    void save() override {}
};

// One beat of a running 4/4 metronome with sound: the accent's and the
// plain beats' volumes (set on a change only), the seek and play calls into
// the plugin and their answers, the pulse shown on the island and taken off
// again.
void BM_MetronomeBeatWithPrerolledClick(benchmark::State& state) {
    if (!displayWithAppLook()) {
        state.SkipWithError("needs a display");
        return;
    }
    // No sound device in CI: the click plays into fakesink.
    setenv(plugins::kAudioSinkVariable, "fakesink", 1);
    engine::PluginRegistry registry;
    plugins::audioPlayerPluginRegisterWithRegistrar(*registry.registrarForPlugin(plugins::kAudioPlayerPluginName));
    PlatformChannels channels([&registry](const std::string& channel, engine::MethodCall call,
                                          engine::MethodReply reply) {
        registry.invokeMethod(channel, std::move(call), std::move(reply));
    });
    PluginClickPlayer click(channels, PluginClickPlayer::defaultSoundPath());
    for (int i = 0; i < 5000 && !click.ready(); ++i) g_main_context_iteration(nullptr, TRUE);
    if (!click.ready()) {
        state.SkipWithError("the click did not load (GStreamer missing?)");
        return;
    }

    test::FakeTimerSource timers;
    TempoTime now{0};
    FixedTempo tempo;
    AppMessages messages("en");
    Gtk::OffscreenWindow window;
    LiveControlIsland island(timers, nullptr, messages.current(), LiveControlIslandActions{});
    window.add(island);
    window.show_all();
    MetronomeController* controller = nullptr;
    MetronomeController metronome({.timers = timers,
                                   .now = [&now] { return now; },
                                   .tempo = tempo,
                                   .barBeats = [] { return barBeats("4/4"); },
                                   .active = [] { return true; },
                                   .click = [&click]() -> ClickPlayer* { return &click; },
                                   .onStateChanged =
                                       [&] {
                                           if (!controller) return;
                                           auto values = island.values();
                                           values.metronomeRunning = controller->running();
                                           values.beatPulse = controller->pulse();
                                           values.feedback = controller->feedback();
                                           island.setValues(values);
                                       }});
    controller = &metronome;
    metronome.nextFeedback();  // silent → sound
    metronome.start();
    drainMainLoop();
    const auto beat = std::chrono::duration_cast<std::chrono::milliseconds>(beatLength(1, tempo.bpm()));
    for (auto _ : state) {
        now += beat;
        timers.advance(beat);
        drainMainLoop();
    }
    state.counters["beats"] = metronome.beatCounter();
    metronome.stop();
    window.remove();
    drainMainLoop();
}
BENCHMARK(BM_MetronomeBeatWithPrerolledClick)->Unit(benchmark::kMicrosecond);

// The tempo sheet of a song at 96 BPM in 4/4, in a 420 × 800 window, from
// `show` to its first frame drawn; closed (Esc) outside the timing.
void BM_TempoSheetFirstFrame(benchmark::State& state) {
    if (!displayWithAppLook()) {
        state.SkipWithError("needs a display");
        return;
    }
    test::FakeTimerSource timers;
    AppMessages messages("en");
    Gtk::OffscreenWindow window;
    window.set_default_size(420, 800);
    SheetHost host;
    window.add(host);
    window.show_all();
    drainMainLoop();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 800);
    for (auto _ : state) {
        auto answer = BpmInputBottomSheet::show(
            host, BpmInputSheetView::Deps{.l10n = messages.current(), .timers = timers, .now = [] { return TempoTime{0}; }},
            96, std::string("4/4"));
        gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        state.PauseTiming();
        host.handleEscape();
        drainMainLoop();
        state.ResumeTiming();
    }
    window.remove();
}
BENCHMARK(BM_TempoSheetFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet::bench
