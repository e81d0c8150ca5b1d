// A ChordPro file whose one line holds 2,000 chords (and 8,000; a line of 20
// is the yardstick), as a new user brings it in: stored by the import worker, then opened on the
// real app root to the first painted frame of its sheet, and its window
// resized to the frame laid out at the new width. Each must cost time linear
// in the chords: a line that long is on screen at once and follows a resize
// at the pace of the window. Needs a display (run under xvfb-run).

#include <benchmark/benchmark.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "bench_gtk.hpp"
#include "core/data/database/app_database.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "features/import/data/chordpro_batch_import.hpp"
#include "features/viewer/presentation/widgets/sheet_canvas.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// One lyric line of `chords` chord+syllable pairs.
std::string longLineSong(long chords) {
    std::string text = "{title: One Long Line}\n{artist: The Bench}\n";
    static const char* const kChords[] = {"C", "G", "Am", "F", "Dm7", "G7sus4"};
    for (long i = 0; i < chords; ++i) text += std::string("[") + kChords[i % 6] + "]la" + (i % 3 ? "" : " ");
    return text + "\n";
}

FolderRunRequest oneFile(const std::string& text) {
    FolderRunRequest request{{{"One Long Line.cho", text}}, {}, {}};
    request.selectedPaths.insert("One Long Line.cho");
    return request;
}

bool storeSong(AppDatabase& db, const FolderRunRequest& request) {
    auto result = db.run([&](DatabaseSession& s) {
                        auto keys = readLibraryKeys(s);
                        return importFolderFiles(s, request, keys, {}, &DateTime::nowLocal);
                    }).get();
    return result.imported() == 1;
}

void BM_ImportLongChordLineFile(benchmark::State& state) {
    const auto request = oneFile(longLineSong(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<test::TempDir>();
        auto db = std::make_unique<AppDatabase>(openDatabaseConnection(dir->path()));
        state.ResumeTiming();
        if (!storeSong(*db, request)) {
            state.SkipWithError("the file was not stored");
            break;
        }
        state.PauseTiming();
        db.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportLongChordLineFile)->Arg(20)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity();

// The library of the one imported song.
struct Library {
    test::TempDir dir;
    std::shared_ptr<AppDatabase> db;
    explicit Library(long chords) : db(std::make_shared<AppDatabase>(openDatabaseConnection(dir.path()))) {
        if (!storeSong(*db, oneFile(longLineSong(chords)))) db.reset();
    }
};

// The real root in a real window (an offscreen one repaints all of itself on
// any change), its library tab listing the song.
struct App {
    App(std::shared_ptr<AppDatabase> db, int width, int height) {
        auto preferences = std::make_shared<test::MemoryPreferencesStore>();
        preferences->flags[GestureCoachingOverlay::kScoreKey] = true;  // no tutorial over the sheet
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
            preferencesStoreProvider.overrideWithValue(preferences)});
        root = std::make_unique<AppRoot>(*scope);
        window.set_default_size(width, height);
        window.add(root->widget());
        window.show_all();
        g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint", G_CALLBACK(painted),
                         this);
        test::pumpMainContextUntil(nullptr, [&] {
            songs = test::findNamedWidget<VirtualList>(root->widget(), "library_songs");
            return songs && songs->rowCount() >= 1;
        });
    }
    ~App() {
        window.remove();
        root.reset();
        test::pumpIdle();
    }

    // Taps the song's row and runs the main loop until a frame has painted
    // its laid-out sheet.
    bool open() {
        songs->signalActivated().emit(0);
        return test::pumpMainContextUntil(nullptr, [&] {
            sheet = test::findNamedWidget<SheetCanvas>(root->widget(), "sheet_canvas");
            if (!sheet || sheet->displayList().entries().empty()) return false;
            if (!laidOut.connected()) {
                laidOut = sheet->signalLaidOut().connect([this] { ++layouts; });
                paintsAtLayout = paints;
            }
            return paints > paintsAtLayout;
        });
    }
    // Resizes the window and runs the main loop until a frame has painted
    // the sheet laid out again for the new width.
    bool resize(int width, int height) {
        const int before = layouts;
        window.resize(width, height);
        int paintsThen = -1;
        return test::pumpMainContextUntil(nullptr, [&] {
            if (layouts == before) return false;
            if (paintsThen < 0) paintsThen = paints;
            return paints > paintsThen;
        }, 10);
    }
    static void painted(GdkFrameClock*, gpointer self) { ++static_cast<App*>(self)->paints; }

    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    Gtk::Window window;
    VirtualList* songs = nullptr;
    SheetCanvas* sheet = nullptr;
    sigc::connection laidOut;
    int paints = 0, paintsAtLayout = 0, layouts = 0;
};

void BM_OpenLongChordLineSongToFirstFrame(benchmark::State& state) {
    if (!bench::gtkReady()) return state.SkipWithError("no display");
    Library library(state.range(0));
    if (!library.db) return state.SkipWithError("the file was not stored");
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<App>(library.db, 1280, 720);
        if (!app->songs) {
            state.SkipWithError("the library did not list the song");
            break;
        }
        state.ResumeTiming();
        const bool shown = app->open();
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the song did not show");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenLongChordLineSongToFirstFrame)
    ->Arg(20)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity();

// Wider and narrower in turn, as a window edge dragged back and forth: the
// wall time includes waiting for the frame clock, the CPU column is the
// main thread's work.
void BM_ResizeLongChordLineSongToFrame(benchmark::State& state) {
    if (!bench::gtkReady()) return state.SkipWithError("no display");
    Library library(state.range(0));
    if (!library.db) return state.SkipWithError("the file was not stored");
    App app(library.db, 1280, 720);
    if (!app.songs || !app.open()) return state.SkipWithError("the song did not show");
    bool wide = true;
    for (auto _ : state) {
        wide = !wide;
        if (!app.resize(wide ? 1280 : 1040, 720)) {
            state.SkipWithError("the sheet was not laid out again for the new width");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ResizeLongChordLineSongToFrame)->Arg(20)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace bramet
