// The setlist screen over a 200-entry setlist (breaks every 20 entries) in a
// library of 10,000 songs: from building the screen to its first painted
// frame; one drop to the next frame (with what its handling, the window's
// layout and the paint take, and a paint with nothing changed: the floor);
// the add-songs sheet from opening to its
// first frame; and one keystroke's filtering and frame. Needs a display (run
// under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtkmm/entry.h>
#include <gtkmm/offscreenwindow.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "bench_gtk.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "core/presentation/widgets/reorderable_list.hpp"
#include "core/presentation/widgets/search_field.hpp"
#include "core/presentation/widgets/selection_picker_view.hpp"
#include "core/providers/app_providers.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/songs/presentation/score_list_controller.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/views/setlist_add_songs_sheet.hpp"
#include "features/setlists/presentation/views/setlist_detail_view.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using bench::gtkReady;

// Builds one generated library on disk and times two GTK screens over it in an offscreen window.
// library() seeds the database file on first use and keeps its folder for the whole run; a Scene
// opens that file again, puts its database into a provider scope and holds the window a page is
// added to. The setlist benchmarks add the page, turn the main loop until its rows have arrived,
// then paint by hand into an image surface between clock readings. The sheet benchmarks load the
// songs first, so that opening the sheet is measured without that wait.
struct Library {
    std::unique_ptr<test::TempDir> dir = std::make_unique<test::TempDir>();
    std::string setlistUuid;
};

const Library& library() {
    // A function-local static, so seeding runs once however many benchmarks ask for it. The
    // seeding connection is a local of the lambda and is closed before any Scene opens the file.
    static const auto lib = [] {
        auto out = std::make_unique<Library>();
        AppDatabase db(openDatabaseConnection(out->dir->path()));
        const std::string stamp = dateTimeToSql(DateTime::nowUtc());
        // Capturing by reference is sound only because get() below waits for the transaction: out
        // and stamp must outlive the work.
        db.transaction([&](DatabaseSession& s) {
              std::vector<std::string> versions;
              for (int i = 0; i < 10'000; ++i) {
                  const std::string n = std::to_string(i);
                  // Multiplying by 7919, which shares no factor with 10,000, gives each title
                  // number exactly once but out of insertion order: songs 0, 1, 2 and 3 become
                  // Song 0, Song 7919, Song 5838 and Song 3757. A list sorted by title therefore
                  // can't lean on row order. The largest product, about 79 million, fits an int.
                  s.execute("INSERT INTO songs (uuid, title, artist, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
                            {"song" + n, "Song " + std::to_string((i * 7919) % 10'000), "Band " + std::to_string(i % 97),
                             stamp, stamp});
                  s.execute("INSERT INTO scores (uuid, song_id, content_type, duration_sec, created_at, updated_at) "
                            "VALUES (?, ?, 'text', 240, ?, ?)",
                            {"v" + n, s.lastInsertRowId(), stamp, stamp});
                  versions.push_back("v" + n);
              }
              std::vector<std::vector<std::string>> sets(10);
              // Ten sets of 19 songs: entry 18 is the last of set 0 and entry 19 opens set 1 with
              // version 703. The step of 37 spreads the picks over the library, and as the highest
              // index is 189 * 37 = 6993, no version is used twice.
              for (int e = 0; e < 190; ++e) sets[e / 19].push_back(versions[(e * 37) % versions.size()]);
              out->setlistUuid =
                  SqliteSetlistRepository::createWithSetsIn(s, "Long night", {}, sets, 900, DateTime::nowLocal()).uuid;
          })
            .get();
        return out;
    }();
    return *lib;
}

struct Scene {
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderScope> scope;
    Gtk::OffscreenWindow window;

    Scene() {
        db = std::make_shared<AppDatabase>(openDatabaseConnection(library().dir->path()));
        // The override makes providers in this scope use the database opened above instead of
        // creating their own.
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{appDatabaseProvider.overrideWithValue(db)});
        window.set_size_request(480, 860);
    }
    // A scene given up before a page was added has no child, hence the null check.
    ~Scene() {
        // The page goes before its scope, with the rows it still builds when idle.
        if (auto* page = window.get_child()) gtk_widget_destroy(GTK_WIDGET(page->gobj()));
        // Released by hand so the providers go while the db member still holds the database open;
        // members are destroyed only after this body.
        scope.reset();
    }
    template <typename Done>
    bool spinUntil(Done done) {
        // The condition is tested before the loop is turned, so one that already holds costs
        // nothing. A turn may sleep until a source is ready, which leaves the processor to the
        // database worker. The bound counts turns, not time.
        for (int spins = 0; spins < 2'000'000; ++spins) {
            if (done()) return true;
            g_main_context_iteration(nullptr, TRUE);
        }
        return false;
    }
    // Pending size changes are settled first, so the widget is drawn at its current allocation.
    // Drawing straight into the surface avoids waiting for a frame clock, and the flush completes
    // outstanding drawing before the caller reads its clock.
    void paint(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
        window.check_resize();
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
        surface->flush();
    }
};

void BM_SetlistDetailFirstFrame200Entries(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    const auto& lib = library();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 480, 860);
    // Where the time goes: opening the library, the screen's building, the wait for its
    // entries (the reads run on the database worker), and the first paint.
    using Clock = std::chrono::steady_clock;
    // The braces matter: a duration declared without them starts with an indeterminate value, and
    // these are summed into.
    Clock::duration opening{}, building{}, waiting{}, painting{};
    for (auto _ : state) {
        const auto begin = Clock::now();
        // A new scene per iteration means a new connection and new providers, so no iteration
        // finds the setlist already loaded by the one before.
        auto scene = std::make_unique<Scene>();
        const auto start = Clock::now();
        opening += start - begin;
        auto* view = Gtk::make_managed<SetlistDetailView>(*scene->scope, lib.setlistUuid);
        scene->window.add(*view);
        scene->window.show_all();
        const auto built = Clock::now();
        // Both conditions are needed for a meaningful first frame: the body has switched to its
        // list, and the list has rows to paint.
        if (!scene->spinUntil([&] { return view->bodyState() == "list" && view->list().rowCount() > 0; })) {
            state.SkipWithError("the setlist never showed");
            break;
        }
        const auto listed = Clock::now();
        scene->paint(*view, surface);
        building += built - start;
        waiting += listed - built;
        painting += Clock::now() - listed;
        state.PauseTiming();
        // Tearing down and draining while paused keeps this scene's leftover work out of the next
        // iteration's figures.
        scene.reset();
        bench::drainMainLoop();
        state.ResumeTiming();
    }
    auto ms = [&](Clock::duration d) {
        // Turns a sum into a mean per iteration, so 250 ms over 5 iterations reads 50. The lower
        // limit of 1 guards the division when the loop was left early.
        return benchmark::Counter(std::chrono::duration<double, std::milli>(d).count() / std::max<double>(1, state.iterations()));
    };
    state.counters["open_db_ms"] = ms(opening);
    state.counters["build_ms"] = ms(building);
    state.counters["wait_ms"] = ms(waiting);
    state.counters["paint_ms"] = ms(painting);
}
BENCHMARK(BM_SetlistDetailFirstFrame200Entries)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_SetlistDetailDropToNextFrame(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    Scene scene;
    auto* view = Gtk::make_managed<SetlistDetailView>(*scene.scope, library().setlistUuid);
    scene.window.add(*view);
    scene.window.show_all();
    if (!scene.spinUntil([&] { return view->bodyState() == "list" && view->list().rowCount() > 0; })) {
        state.SkipWithError("the setlist never showed");
        return;
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 480, 860);
    scene.paint(*view, surface);
    // Every row built, as before each drop below.
    bench::drainMainLoop();
    // A second untimed paint settles the layout of the rows just built, which would otherwise be
    // charged to the first of the five floor paints.
    scene.paint(*view, surface);
    // The floor: painting the screen again with nothing changed.
    using Clock = std::chrono::steady_clock;
    const auto stillStart = Clock::now();
    for (int i = 0; i < 5; ++i) scene.paint(*view, surface);
    const auto still = (Clock::now() - stillStart) / 5;
    // Flipped after every drop, so moves go 2 to 5, then 5 to 2. The order swings between two
    // states instead of drifting with the number of iterations.
    bool down = true;
    // Where the time goes, a share each: the drop's handling, the window's
    // layout and the paint.
    Clock::duration handling{}, layout{}, painting{};
    for (auto _ : state) {
        // The second entry to the fifth and back: the rows on screen change.
        const auto start = Clock::now();
        view->list().moveRow(down ? 2 : 5, down ? 5 : 2);
        const auto handled = Clock::now();
        // Called apart from paint, which also calls it, so that the layout gets its own share and
        // the paint's call finds that work done.
        scene.window.check_resize();
        const auto laidOut = Clock::now();
        scene.paint(*view, surface);
        const auto painted = Clock::now();
        handling += handled - start;
        layout += laidOut - handled;
        painting += painted - laidOut;
        down = !down;
        state.PauseTiming();
        // Work the drop left for the main loop runs here untimed, so the next drop starts from a
        // settled list.
        bench::drainMainLoop();
        state.ResumeTiming();
    }
    auto ms = [&](Clock::duration d) {
        return benchmark::Counter(std::chrono::duration<double, std::milli>(d).count() / state.iterations());
    };
    state.counters["handling_ms"] = ms(handling);
    state.counters["layout_ms"] = ms(layout);
    state.counters["paint_ms"] = ms(painting);
    // Already divided by its five paints, so it bypasses the per-iteration mean.
    state.counters["unchanged_paint_ms"] = std::chrono::duration<double, std::milli>(still).count();
}
BENCHMARK(BM_SetlistDetailDropToNextFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window owns the sheet once it is added, so the pointer is valid from open() until the scene
// is destroyed. Call libraryLoaded() first when the wait for the songs must stay out of a timing.
struct SheetScene : Scene {
    SetlistAddSongsSheet* sheet = nullptr;

    bool libraryLoaded() {
        auto& songs = scope->get(scoreListControllerProvider);
        return spinUntil([&] { return songs.value().hasData(); });
    }
    void open() {
        auto ref = std::make_shared<Sheet<std::vector<std::string>>>([] {});
        sheet = Gtk::make_managed<SetlistAddSongsSheet>(*scope, library().setlistUuid, ref,
                                                        SetlistAddSongsSheet::MissingSong{});
        window.add(*sheet);
        window.show_all();
    }
};

void BM_AddSongsSheetOpenOver10000Songs(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 480, 860);
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<SheetScene>();
        if (!scene->libraryLoaded()) {
            state.SkipWithError("the library never loaded");
            break;
        }
        state.ResumeTiming();
        scene->open();
        // No main loop turn lies between opening and painting, so the figure covers only what is
        // built at once; anything left for idle time is not in it.
        scene->paint(*scene->sheet, surface);
        state.PauseTiming();
        scene.reset();
        bench::drainMainLoop();
        state.ResumeTiming();
    }
}
// Few, fixed iterations, because loading the 10,000 songs for each new scene happens while the
// timer is paused.
BENCHMARK(BM_AddSongsSheetOpenOver10000Songs)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_AddSongsSheetKeystroke(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    SheetScene scene;
    if (!scene.libraryLoaded()) {
        state.SkipWithError("the library never loaded");
        return;
    }
    scene.open();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 480, 860);
    scene.paint(*scene.sheet, surface);
    auto& entry = scene.sheet->picker()->searchField().entry();
    // Neighbouring texts differ, also where the list wraps from band to s, so every iteration
    // changes the query. The step from song 12 back to song 1 covers a deleted character, and band
    // is a word of the artists where the others follow the titles.
    const std::vector<std::string> typed = {"s", "so", "son", "song", "song 1", "song 12", "song 1", "band"};
    std::size_t next = 0;
    // Where the time goes: the keystroke's handling (the search and the
    // list's new rows) and the frame (layout and paint).
    using Clock = std::chrono::steady_clock;
    Clock::duration handling{}, painting{};
    for (auto _ : state) {
        const auto start = Clock::now();
        // Setting the text emits the entry's changed signal before returning, so what its handlers
        // do directly counts as handling. The ninth iteration takes index 8 % 8 = 0 and starts
        // over.
        entry.set_text(typed[next++ % typed.size()]);
        benchmark::DoNotOptimize(scene.sheet->picker()->source().visibleCount());
        const auto handled = Clock::now();
        scene.paint(*scene.sheet, surface);
        handling += handled - start;
        painting += Clock::now() - handled;
    }
    auto ms = [&](Clock::duration d) {
        return benchmark::Counter(std::chrono::duration<double, std::milli>(d).count() /
                                  std::max<double>(1, state.iterations()));
    };
    state.counters["handling_ms"] = ms(handling);
    state.counters["paint_ms"] = ms(painting);
}
BENCHMARK(BM_AddSongsSheetKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bramet
