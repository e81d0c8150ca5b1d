// The settings screens: the hub's first painted frame after its push, a
// palette change to the recoloured next frame, and one step of the
// customization slider to the redrawn preview. Needs a display (run under
// xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/scale.h>
#include <gtkmm/stylecontext.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <memory>

#include "bench_gtk.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "app/presentation/app_root.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/settings_screens/presentation/views/settings_customization_view.hpp"
#include "features/settings_screens/presentation/views/settings_view.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using bench::gtkReady;

// Drives the app's real root through its router and settings, then draws it straight to an image
// instead of waiting for the frame clock. Each case builds a scene of its own, which returns once
// the settings have loaded and the main loop has gone quiet. Apart from the hub case, the page is
// opened and painted before timing, so a pass covers just one change on it. Those passes drain the
// main loop between the change and the drawing, so work queued by the change counts too.
template <typename T>
T* findFirst(Gtk::Widget& root) {
    // Depth first, testing the widget itself before its children; null when the tree holds no
    // match.
    if (auto* t = dynamic_cast<T*>(&root)) return t;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findFirst<T>(*child)) return found;
        }
    }
    return nullptr;
}

// The app's root over an empty library, in a phone-sized window.
struct SettingsScene {
    // Members are destroyed from the last to the first, so this folder outlasts the database kept
    // in it.
    test::TempDir dir;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    Gtk::OffscreenWindow window;
    // As large as the window's requested size, and reused for each paint.
    Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 820);

    SettingsScene() {
        db = std::make_shared<AppDatabase>(openDatabaseConnection(dir.path()));
        // The duration backfill is replaced by null, so the scene runs without a real one.
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appDatabaseProvider.overrideWithValue(db), durationBackfillProvider.overrideWithValue(nullptr)});
        root = std::make_unique<AppRoot>(*scope);
        window.set_size_request(420, 820);
        window.add(root->widget());
        window.show_all();
        // The settings load through the main loop. The drain after it clears what the start
        // queued, which would otherwise fall into the first timed pass.
        for (int spins = 0; spins < 1'000'000 && !settings().state().get().hasData(); ++spins) {
            g_main_context_iteration(nullptr, TRUE);
        }
        bench::drainMainLoop();
    }
    ~SettingsScene() {
        // The root's widget leaves the window before the root is destroyed, and the root goes
        // before the scope it was built on.
        window.remove();
        root.reset();
        scope.reset();
    }
    AppSettingsNotifier& settings() { return scope->get(appSettingsProvider); }
    Router& router() { return scope->get(appRouterProvider); }
    void paint() {
        // Sizes must be settled first, as the draw call uses the allocations it finds.
        window.check_resize();
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        surface->flush();
    }
};

void BM_SettingsHubFirstFrame(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    SettingsScene scene;
    for (auto _ : state) {
        // The push is painted with no main loop turn between, so anything the page leaves for
        // later is not in this time.
        scene.router().push("/settings");
        scene.paint();
        state.PauseTiming();
        // Going back off the clock keeps pages from piling up and gives each push the same
        // starting page.
        scene.router().back();
        bench::drainMainLoop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsHubFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaletteChangeToNextFrame(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    SettingsScene scene;
    scene.router().push("/settings/appearance");
    bench::drainMainLoop();
    scene.paint();
    bool sage = false;
    for (auto _ : state) {
        // Flipping makes each update a real change of palette; the first goes to sage.
        sage = !sage;
        scene.settings().updateColorPalette(sage ? AppColorPalette::sage : AppColorPalette::lavender);
        bench::drainMainLoop();
        scene.paint();
    }
}
BENCHMARK(BM_PaletteChangeToNextFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floors under a palette change, on the same screen: one colour of a tiny
// provider of its own changes. Arg 0: a colour no rule reads (what GTK's
// restyle of every widget after any provider change costs); 1: the app's
// surface, text and primary colours (what recolouring the screen costs
// GTK, without the app's own work on a palette change).
void BM_OneColourProviderChangeToNextFrame(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    SettingsScene scene;
    scene.router().push("/settings/appearance");
    bench::drainMainLoop();
    auto provider = Gtk::CssProvider::create();
    // The priority is above the usual application level, so these colour definitions win over ones
    // made there.
    Gtk::StyleContext::add_provider_for_screen(scene.window.get_screen(), provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    scene.paint();
    const bool used = state.range(0) == 1;
    bool other = false;
    for (auto _ : state) {
        other = !other;
        // Two colours alternate, so the style data differs on each pass.
        const char* colour = other ? "#336699" : "#996633";
        const std::string css =
            used ? std::string("@define-color surface ") + colour + ";\n@define-color on_surface " + colour +
                       ";\n@define-color primary " + colour + ";\n"
                 : std::string("@define-color bench_probe ") + colour + ";\n";
        provider->load_from_data(css);
        bench::drainMainLoop();
        scene.paint();
    }
    // The provider is registered on the screen, not on the scene, so it would go on recolouring
    // the cases that follow.
    Gtk::StyleContext::remove_provider_for_screen(scene.window.get_screen(), provider);
}
BENCHMARK(BM_OneColourProviderChangeToNextFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FontSliderStepToPreview(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    SettingsScene scene;
    scene.router().push("/settings/customization");
    bench::drainMainLoop();
    // Takes the first slider in child order, so the page's layout decides which one is moved.
    auto* slider = findFirst<Gtk::Scale>(scene.window);
    if (!slider) {
        state.SkipWithError("no slider");
        return;
    }
    scene.paint();
    double size = 16;
    for (auto _ : state) {
        // The size climbs from 17 to 30, then drops to 16 and climbs again. The value changes on
        // each pass, which matters because a slider set to its current value reports no change.
        size = size >= 30 ? 16 : size + 1;
        slider->set_value(size);
        bench::drainMainLoop();
        scene.paint();
    }
}
BENCHMARK(BM_FontSliderStepToPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bramet
