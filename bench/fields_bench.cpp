/*
 * Times the song field sheets and the lookups behind them. The artist and version benchmarks build
 * their 10,000-item input before the loop, so making it is never on the clock. The four sheet
 * benchmarks differ in the lambda they hand to sheetFirstFrame, which opens the sheet in one
 * shared host, lays it out and draws it, then closes it with the timer paused. GTK has to be
 * initialised before the window is made, and without a display those four are skipped.
 */
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "features/songs/domain/utils/library/suggest_artists.hpp"
#include "features/songs/presentation/fields/duration_input_sheet.hpp"
#include "features/songs/presentation/fields/key_selection_sheet.hpp"
#include "features/songs/presentation/fields/song_details_sheet.hpp"
#include "features/songs/presentation/fields/time_signature_sheet.hpp"
#include "features/viewer/presentation/versions/version_display.hpp"
#include "l10n/app_messages.hpp"

namespace {

using bramet::Score;

// 10,000 songs over 1,500 artists, some written with accents.
std::vector<Score> library() {
    static const char* words[] = {"Lantern", "River", "Café", "North", "Blue", "Echo", "Night", "Velvet"};
    std::vector<Score> songs;
    const auto t = Score::TimePoint{};
    for (int i = 0; i < 10000; ++i) {
        const int a = i % 1500;
        // The number at the end keeps the 1,500 names apart, since the two words give just 64
        // pairs. For i = 1510, a is 10, and words[2] with words[1] make "The Café River 10".
        // Artists 0 to 999 get seven songs, the others six.
        std::string artist = std::string("The ") + words[a % 8] + " " + words[(a / 8) % 8] + " " + std::to_string(a);
        songs.emplace_back(Score::Fields{.uuid = "s" + std::to_string(i), .title = "Song " + std::to_string(i),
                                         .artist = artist, .content = bramet::UnloadedContent{}, .createdAt = t,
                                         .updatedAt = t});
    }
    return songs;
}

// One keystroke in the artist field: the grouping is made once per library list.
void BM_SuggestArtistsPerKeystroke(benchmark::State& state) {
    const bramet::ArtistSuggestionIndex index(library());
    const char* typed[] = {"la", "lan", "lant", "the ri", "cafe n"};
    std::size_t i = 0;
    for (auto _ : state) {
        // Cycles through the five queries, so the reported time is a mean over them. "cafe n" is
        // typed without the accent that names such as "The Café North 26" carry.
        auto found = index.suggest(typed[i++ % 5]);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SuggestArtistsPerKeystroke)->Unit(benchmark::kMicrosecond);

void BM_SuggestArtistsGrouping(benchmark::State& state) {
    const auto songs = library();
    for (auto _ : state) {
        // Built and destroyed within the iteration, so both are timed.
        bramet::ArtistSuggestionIndex index(songs);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_SuggestArtistsGrouping)->Unit(benchmark::kMillisecond);

void BM_VersionNamesAndIcons(benchmark::State& state) {
    bramet::AppMessages messages("it");
    std::vector<bramet::ScoreVersionSummary> versions;
    const char* labels[] = {"", "Bass", "Uke", "Chitarra", "Live", ""};
    for (int i = 0; i < 10000; ++i) {
        bramet::ScoreVersionSummary v;
        v.uuid = "v" + std::to_string(i);
        // Labels 0 and 5 are empty strings and leave versionLabel unset. The cycles of 6, 7, 5 and
        // 3 mix the cases: i = 21 gives "Chitarra", pdf, no instrument and a tab.
        if (*labels[i % 6]) v.versionLabel = labels[i % 6];
        v.contentKind = i % 7 == 0 ? bramet::ScoreContentKind::pdf : bramet::ScoreContentKind::text;
        if (i % 5 == 0) v.instrument = "bass";
        v.hasTab = i % 3 == 0;
        versions.push_back(std::move(v));
    }
    for (auto _ : state) {
        const bramet::VersionNames names = bramet::versionNames(messages.current());
        std::size_t total = 0;
        for (const auto& v : versions) {
            total += bramet::versionDisplayName(names, v).size() + bramet::versionIcon(v).symbol.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_VersionNamesAndIcons)->Unit(benchmark::kMillisecond);

// A field sheet from its show to its first frame drawn.
template <typename Open>
void sheetFirstFrame(benchmark::State& state, Open open) {
    if (!gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("needs a display");
        return;
    }
    // gtk_init_check starts GTK alone; the C++ wrappers need this call before the first gtkmm
    // widget is made.
    Gtk::Main::init_gtkmm_internals();
    bramet::AppMessages messages("en");
    Gtk::OffscreenWindow window;
    bramet::SheetHost host;
    window.set_default_size(420, 800);
    window.add(host);
    window.show_all();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 800);
    for (auto _ : state) {
        auto result = open(bramet::FieldSheetDeps{host, messages});
        // The main loop does not run in the timed part, so the layout is asked for by hand;
        // otherwise the draw could use sizes from before the sheet opened.
        gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        state.PauseTiming();
        // Closing the sheet and the work it queues must not count, and the next iteration has to
        // start without the old sheet. FALSE keeps the drain from blocking: it ends once nothing
        // is ready.
        host.handleEscape();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        state.ResumeTiming();
    }
}

// The lambda returns what show gives, and sheetFirstFrame holds it with auto until the iteration
// ends, so sheets with different answer types fit the same template.
void BM_KeySheetFirstFrame(benchmark::State& state) {
    sheetFirstFrame(state, [](bramet::FieldSheetDeps deps) {
        return bramet::KeySelectionBottomSheet::show(deps, "Bbm", "[Em]Hello [C]there");
    });
}
BENCHMARK(BM_KeySheetFirstFrame)->Unit(benchmark::kMillisecond);

void BM_DurationSheetFirstFrame(benchmark::State& state) {
    sheetFirstFrame(state, [](bramet::FieldSheetDeps deps) { return bramet::DurationInputSheet::show(deps, 245); });
}
BENCHMARK(BM_DurationSheetFirstFrame)->Unit(benchmark::kMillisecond);

void BM_TimeSignatureSheetFirstFrame(benchmark::State& state) {
    sheetFirstFrame(state, [](bramet::FieldSheetDeps deps) {
        return bramet::TimeSignatureSheet::show(deps, std::string("6/8"));
    });
}
BENCHMARK(BM_TimeSignatureSheetFirstFrame)->Unit(benchmark::kMillisecond);

void BM_DetailsSheetFirstFrame(benchmark::State& state) {
    sheetFirstFrame(state, [](bramet::FieldSheetDeps deps) {
        return bramet::SongDetailsSheet::show(deps, {{"composer", "Ann"}, {"year", "1999"}});
    });
}
BENCHMARK(BM_DetailsSheetFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
