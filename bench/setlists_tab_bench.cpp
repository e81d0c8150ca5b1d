// The Setlists tab over 1,000 setlists of 30 entries: from building the tab
// to its first painted frame, one scroll frame of its rows, and on the real
// app root in a real window the first tap on its tab item to the first frame
// that shows its rows (the start builds the tab after its first frame); and the
// create sheet's generator panel over 10,000 songs redone for one control
// change. Needs a display (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <chrono>
#include <optional>

#include <memory>
#include <random>

#include "bench_gtk.hpp"
#include "core/layout/scaffold_with_nav_bar.hpp"
#include "app/presentation/app_root.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "core/providers/app_providers.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/views/setlists_view.hpp"
#include "features/setlists/presentation/widgets/setlist_generator_section.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "l10n/app_localizations.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/offline_cover_art.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using bench::gtkReady;

const test::TempDir& setlistFolder() {
    static const auto folder = [] {
        auto dir = std::make_unique<test::TempDir>();
        AppDatabase db(openDatabaseConnection(dir->path()));
        const std::string stamp = dateTimeToSql(DateTime::nowUtc());
        std::mt19937 rng(3);
        db.transaction([&](DatabaseSession& s) {
              std::vector<std::string> versions;
              for (int i = 0; i < 2'000; ++i) {
                  const std::string n = std::to_string(i);
                  s.execute("INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, ?, ?, ?)",
                            {"song" + n, "Song " + n, stamp, stamp});
                  s.execute("INSERT INTO scores (uuid, song_id, content_type, duration_sec, created_at, updated_at) "
                            "VALUES (?, ?, 'text', 240, ?, ?)",
                            {"v" + n, s.lastInsertRowId(), stamp, stamp});
                  versions.push_back("v" + n);
              }
              for (int l = 0; l < 1'000; ++l) {
                  std::vector<std::vector<std::string>> sets(3);
                  for (int e = 0; e < 30; ++e) sets[e / 10].push_back(versions[rng() % versions.size()]);
                  SqliteSetlistRepository::createWithSetsIn(s, "Setlist " + std::to_string(l),
                                                            {.tags = {l % 2 ? "Jazz" : "Rock"}}, sets, 900,
                                                            DateTime::nowLocal());
              }
          })
            .get();
        return dir;
    }();
    return *folder;
}

struct TabScene {
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderScope> scope;
    Gtk::OffscreenWindow window;
    SetlistsView* view = nullptr;

    TabScene() {
        db = std::make_shared<AppDatabase>(openDatabaseConnection(setlistFolder().path()));
        // The app opens its database at start, long before the tab: so here too.
        db->run([](DatabaseSession&) { return 0; }).get();
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{appDatabaseProvider.overrideWithValue(db)});
        window.set_size_request(420, 820);
    }
    ~TabScene() {
        window.remove();
        scope.reset();
    }
    bool build() {
        view = Gtk::make_managed<SetlistsView>(*scope);
        window.add(*view);
        window.show_all();
        for (int spins = 0; spins < 2'000'000; ++spins) {
            if (view->bodyState() == "list" && !view->rows().empty()) return true;
            g_main_context_iteration(nullptr, TRUE);
        }
        return false;
    }
    void paint(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
        window.check_resize();
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(view->gobj()), cr->cobj());
        surface->flush();
    }
};

void BM_SetlistsTabFirstFrameOver1000Setlists(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    setlistFolder();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 820);
    for (auto _ : state) {
        // The app has its database open long before a tap on the tab: the
        // opening is not part of what a person waits for here.
        state.PauseTiming();
        auto scene = std::make_unique<TabScene>();
        state.ResumeTiming();
        if (!scene->build()) {
            state.SkipWithError("the tab never listed setlists");
            break;
        }
        scene->paint(surface);
        state.PauseTiming();
        scene.reset();
        bench::drainMainLoop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetlistsTabFirstFrameOver1000Setlists)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_SetlistsTabScrollFrame(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    TabScene scene;
    if (!scene.build()) {
        state.SkipWithError("the tab never listed setlists");
        return;
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 820);
    scene.paint(surface);
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(scene.view->rows().front()->get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
    auto adjustment = scroller->get_vadjustment();
    double step = 9;
    for (auto _ : state) {
        const double next = adjustment->get_value() + step;
        if (next < 0 || next > adjustment->get_upper() - adjustment->get_page_size()) step = -step;
        adjustment->set_value(adjustment->get_value() + step);
        scene.paint(surface);
    }
}
BENCHMARK(BM_SetlistsTabScrollFrame)->Unit(benchmark::kMillisecond);

// The app root in a real window on the library tab, settled as a moment
// after a start; the Setlists tab has not been shown yet. A tap on its item
// is timed to the end of the first frame whose drawing found the tab's rows
// mapped.
struct FreshRoot {
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    Gtk::Window window;
    ScaffoldWithNavBar* shell = nullptr;
    std::unique_ptr<bench::FrameWatch> frames;

    FreshRoot(int width, int height) {
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr);
        db = std::make_shared<AppDatabase>(openDatabaseConnection(setlistFolder().path()));
        db->run([](DatabaseSession&) { return 0; }).get();
        scope = std::make_unique<ProviderScope>(
            ProviderScope::Overrides{appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt()});
        root = std::make_unique<AppRoot>(*scope);
        window.set_default_size(width, height);
        window.add(root->widget());
        window.show_all();
        frames = std::make_unique<bench::FrameWatch>(window);
        frames->arm([this] { return tabShows(); });
        test::pumpMainContextUntil(nullptr, [&] {
            shell = test::findNamedWidget<ScaffoldWithNavBar>(root->widget(), "tab_shell");
            return shell && shell->get_mapped();
        });
        // The reads and idles that follow a start end before the tap.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        test::pumpMainContextUntil(nullptr, [&] { return std::chrono::steady_clock::now() >= until; }, 2);
        test::pumpIdle();
    }
    ~FreshRoot() {
        frames.reset();
        window.remove();
        root.reset();
        test::pumpIdle();
    }
    bool tabShows() const {
        auto* view = test::findNamedWidget<SetlistsView>(root->widget(), "setlists_view");
        return view && view->get_mapped() && view->bodyState() == "list" && !view->rows().empty() &&
               view->rows().front()->get_mapped();
    }
};

void BM_TapOnSetlistsTabToFirstFrame(benchmark::State& state) {
    if (!gtkReady()) return state.SkipWithError("needs a display");
    setlistFolder();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshRoot>(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        if (!fresh->shell) {
            state.SkipWithError("the root did not show its tabs");
            break;
        }
        const auto begin = std::chrono::steady_clock::now();
        fresh->shell->bar().item(1).clicked();
        const bool done = test::pumpMainContextUntil(nullptr, [&] { return fresh->frames->end().has_value(); }, 5);
        if (!done) {
            state.SkipWithError("the tab's rows did not show");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*fresh->frames->end() - begin).count());
        fresh.reset();
        bench::drainMainLoop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TapOnSetlistsTabToFirstFrame)
    ->Args({600, 800})
    ->Args({1280, 720})
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// The panel redone as the sheet does for a control change (a stepper: the
// sums and the info box; a tag chip: the chips too) over 10,000 songs with
// durations, in 20 tags, a tenth without a duration.
void BM_GeneratorPanelControlChangeOver10000Songs(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    const bool tagChange = state.range(0) == 1;
    auto tags = std::make_shared<std::vector<Tag>>();
    for (int t = 0; t < 20; ++t) tags->push_back(Tag{.uuid = "tag" + std::to_string(t), .name = "Tag " + std::to_string(t)});
    auto scores = std::make_shared<std::vector<Score>>();
    std::mt19937 rng(5);
    for (int i = 0; i < 10'000; ++i) {
        const std::string n = std::to_string(i);
        Score::Fields f{.uuid = std::string("v").append(n), .title = std::string("Song ").append(n)};
        if (i % 10 != 0) f.durationSec = 150 + static_cast<int>(rng() % 211);
        f.tagIds = {"tag" + std::to_string(i % 20)};
        scores->push_back(Score(std::move(f)));
    }
    const auto l10n = lookupAppLocalizations("en");
    Gtk::OffscreenWindow window;
    auto* section = Gtk::make_managed<SetlistGeneratorSection>(*l10n, nullptr, [](GeneratorChoice) {});
    window.add(*section);
    GeneratorChoice choice;
    section->update(choice, scores, tags);
    window.show_all();
    bench::drainMainLoop();
    int step = 0;
    for (auto _ : state) {
        ++step;
        if (tagChange) {
            choice = choice.copyWith({.tagIds = std::set<std::string>{"tag" + std::to_string(step % 20)}});
        } else {
            choice = choice.copyWith({.minutes = 10 + (step % 20) * 5});
        }
        section->update(choice, scores, tags);
        window.check_resize();
    }
    window.remove();
}
BENCHMARK(BM_GeneratorPanelControlChangeOver10000Songs)->Arg(0)->Arg(1)->ArgNames({"tag_chip"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
