// Ink: the blob of 2,000 strokes of 200 points each way, one page painted
// with 500 strokes (once, and frame after frame through its layer), and the
// first read of a version's ink in a library of 10,000 songs (on the
// database worker).

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>

#include "bench_library.hpp"
#include "features/annotations/data/sqlite_annotation_repository.hpp"
#include "features/annotations/domain/annotation_codec.hpp"
#include "features/viewer/presentation/annotations/annotation_controller.hpp"
#include "features/viewer/presentation/annotations/annotation_strokes_painter.hpp"
#include "features/viewer/presentation/annotations/pdf_annotation_pages.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Strokes as a hand draws them: each a loop round a bar, a few per cent of the page wide.
StrokeList strokes(int count, int points) {
    StrokeList out;
    for (int s = 0; s < count; ++s) {
        std::vector<float> p;
        const float cx = 0.1f + 0.8f * ((s * 37) % 100) / 100.0f, cy = 0.05f + 0.9f * ((s * 61) % 100) / 100.0f;
        for (int i = 0; i < points; ++i) {
            const float a = 6.2832f * i / points;
            p.push_back(cx + 0.04f * std::cos(a));
            p.push_back(cy + 0.015f * std::sin(a));
        }
        out.push_back(makeStroke(s % 3 ? AnnotationTool::pen : AnnotationTool::highlighter, 0xFFE53935, 0.004,
                                 PdfPageAnchor{s % 4}, std::move(p)));
    }
    return out;
}

void BM_AnnotationEncode(benchmark::State& state) {
    const StrokeList list = strokes(2000, 200);
    for (auto _ : state) benchmark::DoNotOptimize(AnnotationCodec::encode(list).size());
}
BENCHMARK(BM_AnnotationEncode)->Unit(benchmark::kMillisecond);

void BM_AnnotationDecode(benchmark::State& state) {
    const auto blob = AnnotationCodec::encode(strokes(2000, 200));
    for (auto _ : state) benchmark::DoNotOptimize(AnnotationCodec::decode(blob).size());
}
BENCHMARK(BM_AnnotationDecode)->Unit(benchmark::kMillisecond);

void BM_AnnotationPaintPage(benchmark::State& state) {
    // 500 strokes of 40 points on a page the size the viewer shows (A4 at 100 %).
    AnnotationStrokesPainter painter{.strokes = strokes(500, 40)};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 595, 842);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        painter.paint(cr, 595, 842);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_AnnotationPaintPage)->Unit(benchmark::kMillisecond);

void BM_AnnotationPaintPageFrames(benchmark::State& state) {
    // The same page as it is painted frame after frame while the view scrolls
    // or the live stroke moves: its 500 strokes have not changed.
    AnnotationController controller;
    PdfAnnotationPages pages;
    const PageRect rect{8, 8, 595, 842};
    PdfPageAnnotationLayer layer(controller, pages, rect, 0);
    StrokeList all = strokes(2000, 40);  // 500 on each of four pages
    controller.load(all);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 611, 858);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        layer.paint(cr, rect);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_AnnotationPaintPageFrames)->Unit(benchmark::kMillisecond);

void BM_AnnotationFirstRead(benchmark::State& state) {
    static test::TempDir dir;
    static std::unique_ptr<AppDatabase> db;
    if (!db) {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        bench::insertLibrary(*db, "{title: Song}\n[G]Line\n");
        db->run([](DatabaseSession& s) {
              SqliteAnnotationRepository::write(s, "version-5000", strokes(100, 100), DateTime::nowLocal());
          }).get();
    }
    for (auto _ : state) {
        auto read = db->run([](DatabaseSession& s) { return SqliteAnnotationRepository::read(s, "version-5000"); });
        benchmark::DoNotOptimize(read.get().size());
    }
}
BENCHMARK(BM_AnnotationFirstRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
