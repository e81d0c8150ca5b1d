// The roads a person waits on most, timed from the tap to the first
// frame the window paints with what the tap asked for, on the real app root
// in a real window over a library of 10,000 songs:
//   - a tap on a row of the song list to the first frame that shows that
//     song's sheet laid out (its size fitted);
//   - a tap on the song screen's Edit to the first frame of the editor with
//     the version's text;
//   - a tap on the editor's Save to the first frame of the song screen back
//     on top, its sheet showing the saved text;
//   - the whole library arriving on the main thread (as after the start's
//     first page, or after any write) to the next frame of the home screen:
//     what a scroll or a tap just then waits for.
// Each road includes the route push or pop, the page build, the reads on the
// database worker, the layout and the paint. Narrow (600 x 800: pages) and
// wide (1280 x 720: the song beside the list). Animations are on, as a person
// has them: the frame counted is the first one that draws the page, at the
// start of its slide. The time is manual: from the tap to the end of that
// frame (the CPU column is meaningless here). Timers are the real ones.
// Needs a display (run under xvfb-run).

#include <benchmark/benchmark.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "bench_data.hpp"
#include "bench_gtk.hpp"
#include "bench_library.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/editor/presentation/editor_version_session.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/editor/presentation/widgets/editor_modes_intro_sheet.hpp"
#include "features/listening/presentation/score_listening.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "features/viewer/presentation/widgets/chordpro_sheet_view.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using Clock = std::chrono::steady_clock;

struct Library {
    test::TempDir dir;
    std::shared_ptr<AppDatabase> db;
    explicit Library(int versions = 1) : db(std::make_shared<AppDatabase>(openDatabaseConnection(dir.path()))) {
        bench::insertLibrary(*db, bench::benchSongText(), 10'000, versions);
    }
};

Library& library() {
    static Library lib;
    return lib;
}

// 10,000 songs of two versions each (20,000 versions), as a grown songbook.
Library& twoVersionLibrary() {
    static Library lib(2);
    return lib;
}

// The app root in a real window on its library list. A road is timed from
// `start` to the end of the first frame whose drawing found `reached` true.
struct Road {
    Road(int width, int height, Library& lib = library()) {
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr);
        auto preferences = std::make_shared<test::MemoryPreferencesStore>();
        // A musician who has seen the one-time tutorials and hints.
        preferences->flags[GestureCoachingOverlay::kScoreKey] = true;
        preferences->flags[EditorModesIntroSheet::kShownKey] = true;
        preferences->flags[kListenHintPreference] = true;
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWithValue(lib.db), test::offlineCoverArt(),
            preferencesStoreProvider.overrideWithValue(preferences)});
        root = std::make_unique<AppRoot>(*scope);
        window.set_default_size(width, height);
        window.add(root->widget());
        window.show_all();
        frames = std::make_unique<bench::FrameWatch>(window);
        ready = test::pumpMainContextUntil(nullptr, [&] {
            list = test::findNamedWidget<VirtualList>(root->widget(), "library_songs");
            return list && list->rowCount() >= 10'000;
        });
        settle();
    }
    ~Road() {
        window.remove();
        root.reset();
        test::pumpIdle();
    }

    // Runs `tap`, then the main loop until a frame has drawn what `reached`
    // asks for; answers the seconds between, or a negative number when no
    // such frame came within 5 s.
    double time(const std::function<void()>& tap, std::function<bool()> reached) {
        frames->arm(std::move(reached));
        const auto begin = Clock::now();
        tap();
        const bool done = test::pumpMainContextUntil(nullptr, [&] { return frames->end().has_value(); }, 5);
        frames->disarm();
        if (!done) return -1;
        return std::chrono::duration<double>(*frames->end() - begin).count();
    }
    // Lets what follows a road (a slide, the reads after a frame) end, out of the timing.
    void settle() {
        const auto until = Clock::now() + std::chrono::milliseconds(400);
        test::pumpMainContextUntil(nullptr, [&] { return Clock::now() >= until; }, 2);
        test::pumpIdle();
    }

    Router& router() { return scope->get(appRouterProvider); }
    template <typename T>
    T* find(const std::string& name) {
        return test::findNamedWidget<T>(root->widget(), name);
    }
    // The song screen of `uuid` on top, its sheet laid out at its fitted size
    // (with `marker` in its text, when given); an editor may still be sliding away.
    bool songShows(const std::string& uuid, const std::string& marker = {}) {
        if (router().location().ends_with("/edit")) return false;
        ScoreDetailView* view = nullptr;
        forEach(root->widget(), [&](Gtk::Widget& w) {
            auto* found = dynamic_cast<ScoreDetailView*>(&w);
            if (found && found->scoreId() == uuid && found->get_mapped()) view = found;
        });
        if (!view || !view->score()) return false;
        auto* sheet = view->viewer().chordPro();
        if (!sheet || sheet->searchPending() || !sheet->sheet().get_mapped()) return false;
        const auto& shown = sheet->sheet().content().score;
        if (!shown || shown->uuid() != uuid) return false;
        if (marker.empty()) return true;
        const auto* content = std::get_if<TextContent>(&shown->content());
        return content && content->rawChordPro.find(marker) != std::string::npos;
    }
    static void forEach(Gtk::Widget& widget, const std::function<void(Gtk::Widget&)>& visit) {
        visit(widget);
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (auto* child : container->get_children()) forEach(*child, visit);
        }
    }
    // The editor on top with its version's text.
    bool editorShows(const std::string& uuid) {
        auto* editor = find<ScoreEditorView>("score_editor_view");
        if (!editor || !editor->get_mapped() || editor->activeUuid() != uuid) return false;
        auto* text = editor->activeTextView();
        return text && text->get_mapped() && !editor->activeSession()->controller->text().empty();
    }

    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    // A real window: frames come from its frame clock, as on a desktop.
    Gtk::Window window;
    VirtualList* list = nullptr;
    bool ready = false;
    // The last road's frames; frameStart(): when the first frame after the tap began.
    std::unique_ptr<bench::FrameWatch> frames;
};

// The version a location shows: "/score/<uuid>" or "/wide/library/score/<uuid>".
std::string versionOf(const std::string& location) {
    const auto at = location.rfind("/score/");
    if (at == std::string::npos) return {};
    auto uuid = location.substr(at + 7);
    return uuid.find('/') == std::string::npos ? uuid : std::string();
}

// Row `i` of a spread over the whole list, so nothing is warm but the fonts.
std::size_t spreadRow(int i) { return static_cast<std::size_t>((i * 7919) % 10'000); }

// Opens the song on `row` and waits for its settled screen; answers its version.
std::string openSong(Road& road, std::size_t row) {
    road.list->signalActivated().emit(row);
    std::string uuid;
    test::pumpMainContextUntil(nullptr, [&] {
        uuid = versionOf(road.router().location());
        return !uuid.empty() && road.songShows(uuid);
    }, 5);
    road.settle();
    return road.songShows(uuid) ? uuid : std::string();
}

// Back on the list (in the wide form the song stays beside it).
void backToList(Road& road) {
    if (road.router().canPop()) road.router().pop();
    road.settle();
}

void BM_TapOnListRowToSongFrame(benchmark::State& state) {
    if (!bench::gtkReady()) return state.SkipWithError("no display");
    Road road(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!road.ready) return state.SkipWithError("the library did not show");
    int i = 0;
    for (auto _ : state) {
        const std::size_t row = spreadRow(++i);
        const double seconds = road.time([&] { road.list->signalActivated().emit(row); }, [&] {
            const auto uuid = versionOf(road.router().location());
            return !uuid.empty() && road.songShows(uuid);
        });
        state.PauseTiming();
        if (seconds < 0) {
            state.SkipWithError("the song did not show");
            break;
        }
        state.SetIterationTime(seconds);
        road.settle();
        backToList(road);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TapOnListRowToSongFrame)
    ->Args({600, 800})
    ->Args({1280, 720})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TapOnEditToEditorFrame(benchmark::State& state) {
    if (!bench::gtkReady()) return state.SkipWithError("no display");
    Road road(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!road.ready) return state.SkipWithError("the library did not show");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string uuid = openSong(road, spreadRow(++i));
        auto* edit = road.find<Gtk::Button>("score_detail_edit");
        if (uuid.empty() || !edit) {
            state.SkipWithError("the song did not show");
            break;
        }
        state.ResumeTiming();
        const double seconds = road.time([&] { edit->clicked(); }, [&] { return road.editorShows(uuid); });
        state.PauseTiming();
        if (seconds < 0) {
            state.SkipWithError("the editor did not show");
            break;
        }
        state.SetIterationTime(seconds);
        road.settle();
        road.find<ScoreEditorView>("score_editor_view")->requestBack();
        road.settle();
        backToList(road);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TapOnEditToEditorFrame)
    ->Args({600, 800})
    ->Args({1280, 720})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TapOnSaveToSongFrame(benchmark::State& state) {
    if (!bench::gtkReady()) return state.SkipWithError("no display");
    Road road(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!road.ready) return state.SkipWithError("the library did not show");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string uuid = openSong(road, spreadRow(++i));
        auto* edit = road.find<Gtk::Button>("score_detail_edit");
        if (uuid.empty() || !edit) {
            state.SkipWithError("the song did not show");
            break;
        }
        edit->clicked();
        test::pumpMainContextUntil(nullptr, [&] { return road.editorShows(uuid); }, 5);
        road.settle();
        auto* editor = road.find<ScoreEditorView>("score_editor_view");
        auto* save = road.find<Gtk::Button>("editor_save");
        if (!editor || !save || !road.editorShows(uuid)) {
            state.SkipWithError("the editor did not show");
            break;
        }
        // A line added, as typed.
        const std::string marker = "Saved round " + std::to_string(i);
        auto buffer = editor->activeSession()->controller->buffer();
        buffer->insert(buffer->end(), "\n" + marker + "\n");
        test::pumpIdle();
        state.ResumeTiming();
        const double seconds = road.time([&] { save->clicked(); }, [&] { return road.songShows(uuid, marker); });
        state.PauseTiming();
        if (seconds < 0) {
            state.SkipWithError("the saved song did not show");
            break;
        }
        state.SetIterationTime(seconds);
        road.settle();
        backToList(road);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TapOnSaveToSongFrame)
    ->Args({600, 800})
    ->Args({1280, 720})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LibraryArrivalToHomeFrame(benchmark::State& state) {
    if (!bench::gtkReady()) return state.SkipWithError("no display");
    Road road(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), twoVersionLibrary());
    if (!road.ready) return state.SkipWithError("the library did not show");
    auto& library = road.scope->get(scoreListControllerProvider).state();
    // Beside the road: the part spent in the emission itself, before the
    // main loop can take the next event (a scroll, a tap) or lay out.
    double emission = 0;
    // And until the frame began: what the emission left for idle turns, or the frame clock's wait.
    double toFrame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The same songs in a new list, as the database's thread hands over
        // each read: everything made from the old list is made again.
        const auto& current = library.get().value();
        if (!current || !*current) {
            state.SkipWithError("no library list");
            break;
        }
        auto arrived = std::make_shared<const std::vector<Score>>(**current);
        state.ResumeTiming();
        Clock::time_point begin;
        const double seconds = road.time(
            [&] {
                begin = Clock::now();
                library.set(AsyncValue<LibraryList>::data(std::move(arrived)));
                emission += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            },
            [] { return true; });
        if (const auto& start = road.frames->frameStart()) {
            toFrame += std::chrono::duration<double, std::milli>(*start - begin).count();
        }
        state.PauseTiming();
        if (seconds < 0) {
            state.SkipWithError("no frame came after the library");
            break;
        }
        state.SetIterationTime(seconds);
        road.settle();
        state.ResumeTiming();
    }
    state.counters["emission_ms"] = benchmark::Counter(emission, benchmark::Counter::kAvgIterations);
    state.counters["frame_start_ms"] = benchmark::Counter(toFrame, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LibraryArrivalToHomeFrame)
    ->Args({600, 800})
    ->Args({1280, 720})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
