/*
 * Paints library rows into off-screen image surfaces and compares the pixels, to check that
 * reusing a paint cache changes nothing the user can see. The tests describe a row as a frame,
 * change it, and paint it once through a cache that has been used before and once without one. The
 * uncached picture is the reference, so a cached layout or cover that outlives a change of text,
 * theme, size or font shows up as a pixel difference. Other tests use the cache directly, for
 * covers drawn ahead on a thread and for its size limit.
 */
#include "features/library/presentation/score_row_painter.hpp"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

#include "support/gtk_test_support.hpp"

namespace bramet {
namespace {

// Width is in logical units and scale is the device scale, so the two together decide how many
// pixels render() allocates.
struct Frame {
    double width = 420;
    double scale = 1;
    ScoreRowContent row;
    std::shared_ptr<const ThemeData> theme;
};

// The common starting row. Each test changes what it needs on its own copy, so a difference
// between two pictures comes from that change alone.
Frame baseFrame() {
    Frame f;
    f.row.title = "Amazing Grace";
    f.row.artist = "John Newton";
    f.row.coverSeed = "Amazing Grace";
    f.row.tags = {Tag{.uuid = "t", .name = "Hymn", .colorIndex = 3}};
    f.row.keys.pills = {{"G", "G", {}}};
    f.theme = AppTheme::theme({.brightness = Brightness::light});
    return f;
}

// A null cache picks the paint overload that takes none, which gives the reference picture. The
// surface is sized in device pixels while paint() still gets logical units: width 420 at scale 2
// makes an 840 pixel wide surface, and paint() is told 420.
Cairo::RefPtr<Cairo::ImageSurface> render(const Frame& f, ScoreRowPaintCache* cache) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(f.width * f.scale),
                                               static_cast<int>(ScoreRowPainter::kRowHeight * f.scale));
    // Set before the context is made, so drawing in logical units fills the larger surface instead
    // of one corner of it.
    cairo_surface_set_device_scale(surface->cobj(), f.scale, f.scale);
    auto cr = Cairo::Context::create(surface);
    if (cache) {
        ScoreRowPainter::paint(cr, f.width, ScoreRowPainter::kRowHeight, f.row, *f.theme, false, *cache);
    } else {
        ScoreRowPainter::paint(cr, f.width, ScoreRowPainter::kRowHeight, f.row, *f.theme, false);
    }
    // Cairo may hold back drawing, so the surface is flushed before samePixels() reads its bytes
    // directly.
    surface->flush();
    return surface;
}

// Surfaces of different size count as different at once. That alone makes the "narrower list" and
// "double scale" cases differ from their first frame.
bool samePixels(const Cairo::RefPtr<Cairo::ImageSurface>& a, const Cairo::RefPtr<Cairo::ImageSurface>& b) {
    if (a->get_width() != b->get_width() || a->get_height() != b->get_height()) return false;
    // ARGB32 takes four bytes a pixel. The stride can be longer than that, and the padding at the
    // end of a line has no defined content, so only the visible bytes are compared.
    const int rowBytes = a->get_width() * 4;
    for (int y = 0; y < a->get_height(); ++y) {
        if (!std::equal(a->get_data() + y * a->get_stride(), a->get_data() + y * a->get_stride() + rowBytes,
                        b->get_data() + y * b->get_stride())) {
            return false;
        }
    }
    return true;
}

// A cache warmed by one frame must paint the next frame exactly as a row
// painted from nothing: a kept layout or cover may never show old content.
TEST(ScoreRowPainter, KeptCacheNeverShowsStaleContent) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Case {
        const char* name;
        std::function<void(Frame&)> change;
    };
    const Case cases[] = {
        {"renamed song", [](Frame& f) { f.row.title = "Amazing Grace (live)"; }},
        {"new artist", [](Frame& f) { f.row.artist = "Chris Tomlin"; }},
        {"renamed tag", [](Frame& f) { f.row.tags[0].name = "Worship"; }},
        {"new cover seed", [](Frame& f) { f.row.coverSeed = "Be Thou My Vision"; }},
        {"dark theme", [](Frame& f) { f.theme = AppTheme::theme({.brightness = Brightness::dark}); }},
        {"ink style", [](Frame& f) { f.theme = AppTheme::theme({.brightness = Brightness::light, .ink = true}); }},
        {"narrower list", [](Frame& f) { f.width = 220; }},
        {"double scale", [](Frame& f) { f.scale = 2; }},
        {"selected", [](Frame& f) { f.row.selected = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cache for each case, warmed by the base frame alone, so that no entry from an
        // earlier case can help or hide a failure.
        ScoreRowPaintCache cache;
        Frame f = baseFrame();
        const auto before = render(f, &cache);
        c.change(f);
        const auto warm = render(f, &cache);
        // Guards the check below: if the change had no visible effect, a stale picture would also
        // equal the fresh one and the case would prove nothing.
        EXPECT_FALSE(samePixels(before, warm)) << "the change shows";
        EXPECT_TRUE(samePixels(warm, render(f, nullptr)));
    }
}

// The rendered copy of a generated cover looks like the cover painted in place.
TEST(ScoreRowPainter, KeptCoverMatchesCoverPaintedInPlace) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const auto theme = AppTheme::theme({.brightness = brightness});
        CoverArtInputs inputs;
        inputs.size = ScoreRowPainter::kCover;
        inputs.seed = "Blessed Assurance";
        auto direct = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 80, 80);
        auto cr = Cairo::Context::create(direct);
        // The same offset that is passed to paintPlaceholder() below, so both covers land on the
        // same pixels.
        cr->translate(16, 10);
        paintCoverPlaceholder(cr->cobj(), inputs, *theme);
        auto kept = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 80, 80);
        ScoreRowPaintCache cache;
        cache.paintPlaceholder(Cairo::Context::create(kept), 16, 10, inputs, *theme);
        direct->flush();
        kept->flush();
        // Largest difference in any one colour byte. Drawing through a kept copy may round
        // differently from drawing in place, so up to 2 of 255 is accepted here instead of equal
        // bytes.
        int worst = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80 * 4; ++x) {
                worst = std::max(worst, std::abs(direct->get_data()[y * direct->get_stride() + x] -
                                                 kept->get_data()[y * kept->get_stride() + x]));
            }
        }
        EXPECT_LE(worst, 2) << "brightness " << static_cast<int>(brightness);
        EXPECT_EQ(cache.size(), 1u);
    }
}

// A placeholder drawn ahead on another thread is the one the row copies:
// the frame that shows the row draws nothing new, and shows the same pixels
// as a row painted from nothing.
TEST(ScoreRowPainter, APlaceholderDrawnAheadIsTheOneTheRowShows) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Case {
        const char* name;
        double scale;
        Brightness brightness;
    };
    const Case cases[] = {
        {"light", 1, Brightness::light},
        {"dark", 1, Brightness::dark},
        {"double scale", 2, Brightness::light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f = baseFrame();
        f.scale = c.scale;
        f.theme = AppTheme::theme({.brightness = c.brightness});
        f.row.tags.clear();
        f.row.keys.pills.clear();
        const CoverArtInputs placeholder = ScoreRowPainter::coverPlaceholder(f.row.coverSeed);
        ASSERT_TRUE(ScoreRowPaintCache::drawnAnywhere(placeholder, *f.theme));
        ScoreRowPaintCache::Drawn drawn;
        // Joined at once, so the drawing is finished and visible to this thread before it is moved
        // into the cache. The test is about drawing off the main thread, not about two threads
        // running together.
        std::thread([&] { drawn = ScoreRowPaintCache::drawPlaceholder(placeholder, *f.theme, c.scale); }).join();
        ScoreRowPaintCache cache;
        cache.keepPlaceholder(std::move(drawn));
        const auto fresh = render(f, nullptr);
        // Measures how many entries one frame leaves in an empty cache, its own placeholder
        // included. If that is n, the cache prepared above also ends at n when the frame finds the
        // placeholder, and at n + 1 when it misses and draws another.
        ScoreRowPaintCache layoutsOnly;
        render(f, &layoutsOnly);
        const std::size_t drawnInAFrame = layoutsOnly.size();
        const auto shown = render(f, &cache);
        EXPECT_EQ(cache.size(), drawnInAFrame) << "the frame kept no placeholder of its own";
        EXPECT_TRUE(samePixels(shown, fresh));
    }
    EXPECT_FALSE(ScoreRowPaintCache::drawnAnywhere(ScoreRowPainter::coverPlaceholder("x"),
                                                   *AppTheme::theme({.brightness = Brightness::light, .ink = true})))
        << "the ink style's icon is laid out by Pango, on the main thread";
}

// Old entries go once the cache passes its capacity; the rows in use stay.
TEST(ScoreRowPainter, CacheStaysWithinTwiceItsCapacity) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    ScoreRowPaintCache cache(8);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 10, 10);
    auto cr = Cairo::Context::create(surface);
    const auto kept = cache.layout(cr, "kept", 13, false);
    // Asking for "kept" after every new text keeps it recently used, so it has to survive while
    // older songs are dropped.
    for (int i = 0; i < 100; ++i) {
        cache.layout(cr, "song " + std::to_string(i), 13, false);
        EXPECT_EQ(cache.layout(cr, "kept", 13, false), kept);
    }
    // 101 different texts went in with a capacity of 8, and at most twice that capacity may
    // remain.
    EXPECT_LE(cache.size(), 16u);
}

}  // namespace
}  // namespace bramet

namespace bramet {
namespace {

// The font chosen in the settings reaches rows painted from a kept cache:
// the rows then read exactly as freshly painted ones in that font.
TEST(ScoreRowPainter, RowsFollowTheAppFont) {
    Frame atkinson = baseFrame();
    atkinson.theme = AppTheme::theme({.brightness = Brightness::light, .fontFamily = std::string(kAtkinsonFamily)});
    Frame dyslexic = baseFrame();
    dyslexic.theme = AppTheme::theme({.brightness = Brightness::light, .fontFamily = std::string("OpenDyslexic")});

    // One cache serves both fonts in turn. Going back to the first font at the end also checks
    // that entries made for the second are not taken for it.
    ScoreRowPaintCache kept;
    const auto before = render(atkinson, &kept);
    const auto after = render(dyslexic, &kept);
    EXPECT_FALSE(samePixels(before, after)) << "the rows kept the old font";
    EXPECT_TRUE(samePixels(after, render(dyslexic, nullptr)));
    EXPECT_TRUE(samePixels(render(atkinson, &kept), render(atkinson, nullptr)));
}

}  // namespace
}  // namespace bramet
