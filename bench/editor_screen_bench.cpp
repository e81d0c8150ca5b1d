// The song editor screen over a 10,000-song library: a five-version song
// opened to its first drawn frame (its versions read for the tabs), and a
// save of three changed versions until "Score saved".

#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <memory>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include "bench_data.hpp"
#include "core/data/database/app_database.hpp"
#include "core/providers/glib_timer_source.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/settings/data/app_settings_repository.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Settings that answer inside the call itself, with the defaults and no error, and store nothing.
// This keeps the cost of settings storage out of the editor's figures.
class ReadySettings final : public AppSettingsRepository {
public:
    void get(GetDone done) override { done(AppSettings::defaults(), nullptr); }
    void save(AppSettings, Done done) override { done(nullptr); }
    void saveDeviceIdentity(std::string, std::string, Done done) override { done(nullptr); }
};

// Blocks in the main loop until the condition holds, then runs whatever is still ready. The
// condition is looked at again only after a main-loop turn, so it must come true through work that
// wakes this loop; otherwise the call never returns.
void pumpUntil(const std::function<bool()>& done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// A library of 10,000 one-version songs and one song of five versions.
struct EditorLibrary {
    EditorLibrary() {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        const std::string text = bench::benchSongText();
        auto now = DateTime::nowLocal();
        // All 10,000 songs go in as one transaction, and get() waits for it, which also keeps the
        // locals captured by reference alive while it runs.
        db->transaction([&](DatabaseSession& s) {
              for (int i = 0; i < 10'000; ++i) {
                  auto n = std::to_string(i);
                  auto songId = s.insert(db->songsTable(), SongsTableCompanion::insert("song-" + n, "Song " + n, now, now));
                  // The id returned for the song links its version to it, and the number added to
                  // the text makes each version's text different.
                  s.insert(db->scoresTable(),
                           ScoresTableCompanion::insert("version-" + n, songId, ScoreContentType::text, now, now)
                               .copyWith({.textRawChordPro = text + "\n" + n}));
              }
          }).get();
        scores = std::make_unique<SqliteScoreRepository>(*db);
        Score first = Score::create(TextContent{text}, "Five Ways", {.artist = "Bench", .musicalKey = "G"});
        versions.push_back(first.uuid());
        save(first);
        // Adds four more versions to the first, labelled "Version 2" to "Version 5". Each is made
        // from a copy of the first whose version count is the number saved so far, from 1 to 4.
        for (int i = 1; i < 5; ++i) {
            Score next = Score::versionOf(first.copyWith({.versionCount = i}), TextContent{text},
                                          {.versionLabel = "Version " + std::to_string(i + 1)});
            versions.push_back(next.uuid());
            save(next);
        }
    }
    void save(const Score& score) {
        // The flag lives on this stack frame and the callback writes to it, so the function must
        // not return before the callback has run.
        bool done = false;
        scores->saveScore(score, [&](Outcome<std::monostate>) { done = true; });
        pumpUntil([&] { return done; });
    }

    // Members are destroyed in reverse order: the repository goes before the database it refers
    // to, and the folder holding the database file goes last.
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SqliteScoreRepository> scores;
    std::vector<std::string> versions;
};

// Hosts the editor view in an offscreen window together with everything the view depends on. The
// library is held by reference and must outlive this object. The timers are declared before the
// settings because the settings are constructed with them.
struct EditorWindow {
    explicit EditorWindow(EditorLibrary& library)
        : settings(std::make_shared<ReadySettings>(), timers, &DateTime::nowLocal), library(library) {
        // Settings must have arrived before a view is opened, so waiting for them is not part of
        // the opening time.
        pumpUntil([&] { return settings.state().get().hasData(); });
        window.set_size_request(900, 800);
    }
    ~EditorWindow() { close(); }

    ScoreEditorView& open() {
        view = std::make_unique<ScoreEditorView>(
            ScoreEditorDeps{*library.scores, settings, messages, editorState, editorText, timers, [] {}},
            ScoreEditorParams{.scoreId = library.versions.front()});
        window.add(*view);
        window.show_all();
        // Open means that a text view is active and all five versions are listed. The 5 has to
        // match the number of versions EditorLibrary saves, or this waits for ever.
        pumpUntil([&] { return view->activeTextView() && view->versionOrder().size() == 5; });
        // The first frame: the window drawn once.
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 900, 800);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        return *view;
    }
    void close() {
        // Does nothing when no view is open, so the destructor can call it after a benchmark has
        // already closed the window.
        if (!view) return;
        // The view is taken out of the window before it is destroyed, and the loop is then drained
        // so that leftover work does not run during the next opening.
        window.remove();
        view.reset();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    GlibTimerSource timers;
    AppSettingsNotifier settings;
    AppMessages messages;
    EditorStateNotifier editorState;
    EditorControllerNotifier editorText;
    EditorLibrary& library;
    Gtk::OffscreenWindow window;
    std::unique_ptr<ScoreEditorView> view;
};

bool initGtk(benchmark::State& state) {
    if (!gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("needs a display");
        return false;
    }
    Gtk::Main::init_gtkmm_internals();
    return true;
}

void BM_EditorOpenFiveVersionSongInTenThousand(benchmark::State& state) {
    if (!initGtk(state)) return;
    EditorLibrary library;
    EditorWindow window(library);
    for (auto _ : state) {
        window.open();
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}
// Real time decides how many passes are run, because the main thread can sit blocked in pumpUntil,
// and CPU time would leave that waiting out.
BENCHMARK(BM_EditorOpenFiveVersionSongInTenThousand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditorSaveThreeChangedVersions(benchmark::State& state) {
    if (!initGtk(state)) return;
    EditorLibrary library;
    EditorWindow window(library);
    ScoreEditorView& view = window.open();
    // Never reset, so every edit gets a new number: the first pass writes rounds 1 to 3 and the
    // second 4 to 6. Each save therefore finds three texts that really changed.
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Runs from the third version down to the first. The editor opens on the first and every
        // pass ends there, so each selection is a move to another version.
        for (int i = 2; i >= 0; --i) {
            bool shown = false;
            view.selectVersion(library.versions[static_cast<std::size_t>(i)], [&] { shown = true; });
            pumpUntil([&] { return shown; });
            view.activeSession()->controller->buffer()->set_text(bench::benchSongText() + "\nround " +
                                                                  std::to_string(++round));
        }
        state.ResumeTiming();
        view.saveScore();
        // Saving finishes through the main loop, so the clock runs until the view no longer
        // reports a save under way.
        pumpUntil([&] { return !view.saving(); });
    }
}
BENCHMARK(BM_EditorSaveThreeChangedVersions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bramet
