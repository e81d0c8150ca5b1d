// Covers: a generated cover at list size, a frame of 15 cached covers, and
// how long the main loop is held at a time while 1,000 covers decode.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/general.h>
#include <glib.h>
#include <gtkmm/main.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/generated_cover.hpp"

namespace {

namespace fs = std::filesystem;
using namespace bramet;

// Seeds whose hashes reach all seven styles.
std::vector<std::string> seedsOfEveryStyle() {
    // Tries "Song 0", "Song 1" and so on, keeping the first seed that lands on each style, and
    // stops at seven seeds or 10,000 tries. The first try is always kept, so the result is never
    // empty and callers can take an index modulo its size. Style values must lie in 0 to 6 to
    // index the seen list.
    std::vector<std::string> seeds;
    std::vector<bool> seen(7, false);
    for (int i = 0; seeds.size() < 7 && i < 10'000; ++i) {
        std::string seed = "Song " + std::to_string(i);
        const auto style = static_cast<std::size_t>(coverStyleFor(coverFnv1a(seed)));
        if (!seen[style]) {
            seen[style] = true;
            seeds.push_back(seed);
        }
    }
    return seeds;
}

void BM_GeneratedCover56(benchmark::State& state) {
    const auto seeds = seedsOfEveryStyle();
    const int scale = static_cast<int>(state.range(0));  // 1x, and a 2x screen's four times the pixels
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 56 * scale, 56 * scale);
    cairo_t* cr = cairo_create(surface);
    // The cover is always painted as 56 units, and this scale turns them into pixels: 56 x 56 =
    // 3,136 at 1x and 112 x 112 = 12,544 at 2x.
    cairo_scale(cr, scale, scale);
    std::size_t i = 0;
    for (auto _ : state) {
        // Going round the seeds makes the result an average over the styles instead of the cost of
        // one.
        paintGeneratedCover(cr, 56, seeds[i++ % seeds.size()], false);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_GeneratedCover56)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Picture files made once for the decode benchmarks.
std::vector<std::string> pictureFiles(int count, int side) {
    // The process id and the side are both in the name, so the 512 and 256 pixel sets do not share
    // files, nor do two processes running at once.
    const fs::path folder = fs::temp_directory_path() / ("bramet_cover_bench_" + std::to_string(::getpid()) + "_" +
                                                         std::to_string(side));
    fs::create_directories(folder);
    std::vector<std::string> paths;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side);
    for (int i = 0; i < count; ++i) {
        // The colour is packed as red, green, blue, alpha. Each step adds 1 to red, 3 to green and
        // 5 to blue, with carries, and leaves alpha alone: picture 0 is 204060ff and picture 1 is
        // 214365ff.
        gdk_pixbuf_fill(pixbuf, 0x204060ffu + static_cast<guint32>(i) * 0x01030500u);
        const fs::path path = folder / ("cover_" + std::to_string(i) + ".png");
        // The benchmark library may call a benchmark function several times while it settles the
        // number of passes; later calls in the same process reuse the files.
        if (!fs::exists(path)) gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
        paths.push_back(path.string());
    }
    g_object_unref(pixbuf);
    return paths;
}

void BM_FrameOf15CachedCovers(benchmark::State& state) {
    Gtk::Main::init_gtkmm_internals();
    CoverCache cache;
    const auto paths = pictureFiles(15, 512);
    std::vector<CoverImageRequest> requests;
    int pending = 0;
    for (const auto& path : paths) {
        requests.push_back(coverImageProvider(path, 2, 56));
        // Counted before the request is made, so the total stays right even if the answer arrives
        // during the call.
        ++pending;
        cache.request(requests.back(), [&](const Glib::RefPtr<Gdk::Pixbuf>&) { --pending; });
    }
    while (pending > 0) g_main_context_iteration(nullptr, TRUE);

    // A 360 x 900 list at 2x: 15 rows of 60, a 56-pixel cover in each.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 720, 1800);
    // The true flag hands the reference from cairo_create to the wrapper. With false the wrapper
    // would take a second one and the context would never be freed.
    auto context = Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cairo_create(surface), true));
    context->scale(2, 2);
    for (auto _ : state) {
        for (std::size_t row = 0; row < requests.size(); ++row) {
            // The pixbuf is used without a null check, so this relies on the wait above having
            // brought in every cover and on the cache still holding all fifteen.
            auto pixbuf = cache.peek(requests[row]);
            context->save();
            // Two units of margin centre a 56-unit cover in its 60-unit row. The last row starts
            // at 14 * 60 + 2 = 842 and ends at 898, inside the 900-unit list.
            context->translate(16, row * 60.0 + 2);
            context->rectangle(0, 0, 56, 56);
            context->clip();
            // Fits the picture's width to 56 units. One 112 pixels wide gets 0.5, which the
            // context's own 2x turns into one picture pixel per surface pixel.
            const double scale = 56.0 / pixbuf->get_width();
            context->scale(scale, scale);
            Gdk::Cairo::set_source_pixbuf(context, pixbuf, 0, 0);
            // The filter belongs to the source pattern, so it has to be set after the source; a
            // new source would bring back the default.
            cairo_pattern_set_filter(cairo_get_source(context->cobj()), CAIRO_FILTER_GOOD);
            context->paint();
            context->restore();
        }
        cairo_surface_flush(surface);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_FrameOf15CachedCovers)->Unit(benchmark::kMillisecond);

// The decodes run on the two workers; the main loop only takes the answers.
// The longest single main-loop dispatch is the figure that matters.
void BM_Decode1000CoversMainLoopHold(benchmark::State& state) {
    Gtk::Main::init_gtkmm_internals();
    const auto paths = pictureFiles(1000, 256);
    double longestMs = 0;
    int over2ms = 0, dispatches = 0;
    for (auto _ : state) {
        // A fresh cache for each pass, so no cover is already decoded when it is asked for.
        CoverCache cache(256u << 20);
        int pending = 0;
        for (const auto& path : paths) {
            ++pending;
            cache.request(coverImageProvider(path, 1, 56), [&](const Glib::RefPtr<Gdk::Pixbuf>&) { --pending; });
        }
        while (pending > 0) {
            // Times one non-blocking turn of the main loop. A turn that finds nothing ready is
            // counted as a dispatch too.
            const auto start = std::chrono::steady_clock::now();
            g_main_context_iteration(nullptr, FALSE);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longestMs = std::max(longestMs, ms);
            ++dispatches;
            if (ms > 2) ++over2ms;
            // Sleeps 100 microseconds when nothing is waiting, leaving the processor to the
            // decoding instead of spinning. The sleep is outside the measured interval, so it
            // never counts as a hold.
            if (pending > 0 && !g_main_context_pending(nullptr)) g_usleep(100);
        }
    }
    state.counters["longest_main_loop_ms"] = longestMs;
    state.counters["dispatches_over_2ms"] = over2ms;
    state.counters["dispatches"] = dispatches;
}
BENCHMARK(BM_Decode1000CoversMainLoopHold)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
