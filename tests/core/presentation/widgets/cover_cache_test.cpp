/*
 * Exercises loading cover files at a few fixed widths, keeping the results in a cache limited by
 * bytes, and showing them in a widget. Requests are answered through callbacks, at once for a
 * cached picture and otherwise from the main loop, so the tests pump that loop until an answer
 * arrives. Pictures are kept by path and width together, which is why one file can take several
 * places and evicting it has to clear them all. The remaining tests follow the widget from waiting
 * to cover or placeholder and check which placeholders get a generated colour.
 */
#include "core/presentation/widgets/cover_cache.hpp"

#include <gtest/gtest.h>

#include <cairo.h>
#include <gtkmm/window.h>

#include <fstream>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/app_theme.hpp"
#include "core/utils/asset_bundle.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

TEST(CoverDecodeWidth, FirstWidthThatCoversTheShownPixels) {
    struct Case {
        double size, ratio;
        int width;
    };
    // Size times ratio gives the pixels needed, and the next of 128, 256 or 512 is taken: 64 * 2 =
    // 128 still fits 128, while 65 * 2 = 130 needs 256. Beyond 512 the width is 0, which means the
    // file's own size, as for 300 * 2 = 600.
    const Case cases[] = {{56, 2, 128}, {64, 2, 128}, {65, 2, 256}, {128, 2, 256}, {129, 2, 512},
                          {256, 2, 512}, {300, 2, 0},  {80, 1, 128},  {512, 1, 512}, {513, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(coverDecodeWidth(c.size, c.ratio), c.width) << c.size << " at " << c.ratio;
        EXPECT_EQ(coverImageProvider("/a.jpg", c.ratio, c.size), (CoverImageRequest{"/a.jpg", c.width}));
    }
}

// The red level tells the files apart; green and blue are the same in all of them.
std::string writeCoverPng(const std::filesystem::path& path, int side, double red) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, red, 0.3, 0.6);
    cairo_paint(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path.string();
}

class CoverCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    }
    Glib::RefPtr<Gdk::Pixbuf> fetch(CoverCache& cache, const CoverImageRequest& request) {
        bool done = false;
        Glib::RefPtr<Gdk::Pixbuf> result;
        // A separate flag marks the answer because the picture itself may be null when the file
        // could not be read. The flag works the same whether the callback runs inside request or
        // later.
        cache.request(request, [&](Glib::RefPtr<Gdk::Pixbuf> pixbuf) {
            result = pixbuf;
            done = true;
        });
        EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return done; }, 10));
        return result;
    }
    test::TempDir dir;
};

TEST_F(CoverCacheTest, DecodesAtTheWidthNeverLargerThanTheFile) {
    CoverCache cache;
    const auto big = writeCoverPng(dir.path() / "big.png", 600, 1.0);
    const auto small = writeCoverPng(dir.path() / "small.png", 100, 0.5);
    EXPECT_EQ(fetch(cache, {big, 128})->get_width(), 128);
    EXPECT_EQ(fetch(cache, {big, 0})->get_width(), 600);
    // A file 100 pixels wide stays at 100 although 256 was asked for: pictures are scaled down,
    // not up.
    EXPECT_EQ(fetch(cache, {small, 256})->get_width(), 100);
    // Three different pairs of path and width were asked for, so the big file counts twice.
    EXPECT_EQ(cache.count(), 3u);
    // Cached: answered at once.
    bool atOnce = false;
    cache.request({big, 128}, [&](auto) { atOnce = true; });
    EXPECT_TRUE(atOnce);
}

TEST_F(CoverCacheTest, MissingAndNonImageFilesGiveNothing) {
    CoverCache cache;
    const auto text = (dir.path() / "notes.jpg").string();
    std::ofstream(text) << "not a picture";
    EXPECT_FALSE(fetch(cache, {text, 128}));
    // The failure is remembered for this path and width, so it can be told apart from a picture
    // that was not asked for yet.
    EXPECT_TRUE(cache.failed({text, 128}));
    EXPECT_FALSE(fetch(cache, {(dir.path() / "gone.jpg").string(), 128}));

    // Starts as true so that the final false can only have come from the callback.
    bool found = true;
    bool answered = false;
    cache.exists((dir.path() / "gone.jpg").string(), [&](bool f) {
        found = f;
        answered = true;
    });
    test::pumpMainContextUntil(nullptr, [&] { return answered; }, 10);
    EXPECT_FALSE(found);
}

TEST_F(CoverCacheTest, EvictForgetsEveryDecodeOfTheFile) {
    CoverCache cache;
    const auto path = writeCoverPng(dir.path() / "c.png", 600, 1.0);
    // Width 0 is an entry of its own beside the three fixed widths, which makes four for one file.
    for (int width : {0, 128, 256, 512}) fetch(cache, {path, width});
    EXPECT_EQ(cache.count(), 4u);
    writeCoverPng(dir.path() / "c.png", 600, 0.0);  // replaced in place: still the old picture
    EXPECT_TRUE(cache.peek({path, 128}));
    // The cache does not notice that a file was rewritten under the same path. Code that replaces
    // a cover has to evict it, or the old picture stays.
    evictCoverImage(cache, path);
    EXPECT_EQ(cache.count(), 0u);
    // The byte total must fall along with the entries; a leftover amount would use up room under
    // the cap for pictures that are gone.
    EXPECT_EQ(cache.bytes(), 0u);
}

TEST_F(CoverCacheTest, ByteCapDropsTheLeastRecentlyUsed) {
    const auto a = writeCoverPng(dir.path() / "a.png", 128, 1.0);
    const auto b = writeCoverPng(dir.path() / "b.png", 128, 0.5);
    const auto c = writeCoverPng(dir.path() / "c.png", 128, 0.2);
    // At four bytes a pixel a picture takes 128 * 128 * 4 = 65536 bytes. The cap of 131172 holds
    // two with 100 bytes to spare, so a third has to push one out.
    CoverCache cache(2 * 128 * 128 * 4 + 100);
    fetch(cache, {a, 128});
    fetch(cache, {b, 128});
    // Peeking counts as a use. Without this line a would be the oldest and would be dropped in
    // place of b.
    cache.peek({a, 128});  // a is now the most recent
    fetch(cache, {c, 128});
    EXPECT_TRUE(cache.peek({a, 128}));
    EXPECT_FALSE(cache.peek({b, 128}));
    EXPECT_TRUE(cache.peek({c, 128}));
}

TEST_F(CoverCacheTest, PrecacheEndsAtTheLastDecodeOrAfter150Ms) {
    CoverCache cache;
    test::FakeTimerSource timers;
    const auto a = writeCoverPng(dir.path() / "a.png", 300, 1.0);
    int calls = 0;
    // With no covers to wait for, the callback runs before the call returns.
    precacheCovers(cache, timers, {}, 56, 2, [&] { ++calls; });
    EXPECT_EQ(calls, 1);

    // Size 80 at ratio 1 asks for width 128, which is the entry looked up below.
    precacheCovers(cache, timers, {a}, 80, 1, [&] { ++calls; });
    // The fake clock moves only when told to, and the main loop has not been pumped yet, so the
    // limit is reached before the decode is delivered.
    timers.advance(std::chrono::milliseconds(150));  // the time limit comes first
    EXPECT_EQ(calls, 2);
    // Waits until the picture is really in the cache. This makes the next check meaningful and
    // prepares the cached call after it.
    test::pumpMainContextUntil(nullptr, [&] { return static_cast<bool>(cache.peek({a, 128})); }, 10);
    EXPECT_EQ(calls, 2);  // the late decode does not call again

    precacheCovers(cache, timers, {a}, 80, 1, [&] { ++calls; });  // cached: done at once
    EXPECT_EQ(calls, 3);
}

TEST_F(CoverCacheTest, CoverArtImageShowsFileOrPlaceholder) {
    CoverCache cache;
    ThemeDataHolder theme(AppTheme::theme(ThemeInputs{}));
    const auto path = writeCoverPng(dir.path() / "cover.png", 300, 1.0);
    CoverArtImage none(cache, theme, {std::nullopt, 56});
    EXPECT_EQ(none.showing(), "placeholder");

    // The third field marks the cover as still loading, which is shown differently from having no
    // cover at all.
    CoverArtInputs loading{std::nullopt, 56, true};
    EXPECT_EQ(CoverArtImage(cache, theme, loading).showing(), "loading");

    Gtk::Window window;
    CoverArtImage image(cache, theme, {path, 56});
    window.add(image);
    window.show_all();
    EXPECT_EQ(image.showing(), "waiting");  // optimistic: tried at once
    test::pumpMainContextUntil(nullptr, [&] { return image.showing() == "cover"; }, 10);
    EXPECT_EQ(image.showing(), "cover");

    // No file exists under this name, so the load fails and the widget has to fall back from the
    // cover it was showing to the placeholder.
    image.setInputs({(dir.path() / "deleted.png").string(), 56});
    test::pumpMainContextUntil(nullptr, [&] { return image.showing() == "placeholder"; }, 10);
    EXPECT_EQ(image.showing(), "placeholder");
    window.remove();
}

TEST_F(CoverCacheTest, OnlySongsWithoutCustomLookGetAGeneratedCover) {
    // Paints a placeholder on its own surface and returns one pixel without its alpha, so that it
    // can be compared with a plain RGB value.
    auto paintOf = [](const CoverArtInputs& in, const ThemeData& theme) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 56, 56);
        cairo_t* cr = cairo_create(surface);
        paintCoverPlaceholder(cr, in, theme);
        cairo_surface_flush(surface);
        const auto* data = cairo_image_surface_get_data(surface);
        // The centre pixel's neighbour at the left edge: a generated cover
        // fills it, an icon square shows the container colour there.
        const std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(data + 28 * cairo_image_surface_get_stride(surface) + 3 * 4);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return pixel & 0xFFFFFFu;
    };
    const auto plain = AppTheme::theme(ThemeInputs{});
    const auto ink = AppTheme::theme(ThemeInputs{Brightness::light, std::nullopt, true});
    // The theme colour loses its alpha here as well, because paintOf returns its pixel without it.
    const std::uint32_t container = (*plain)[color::ColorRole::surfaceContainerHighest] & 0xFFFFFFu;
    CoverArtInputs song{std::nullopt, 56, false, "abc"};
    // Both variants keep the title "abc", so what sets them apart from the song is the custom icon
    // or background alone.
    CoverArtInputs setlist = song;
    setlist.placeholderIcon = "queue_music";
    CoverArtInputs coloured = song;
    coloured.placeholderBackground = 0xFF123456;
    EXPECT_NE(paintOf(song, *plain), container);
    EXPECT_EQ(paintOf(setlist, *plain), container);
    // The custom background comes through unchanged: 0xFF123456 without its alpha is 0x123456.
    EXPECT_EQ(paintOf(coloured, *plain), 0x123456u);
    // Under this theme even a song without a custom look shows the container colour in place of a
    // generated one.
    EXPECT_EQ(paintOf(song, *ink), (*ink)[color::ColorRole::surfaceContainerHighest] & 0xFFFFFFu);
    // The same text must give the same colour again, so that a song keeps its generated cover from
    // one paint to the next.
    EXPECT_EQ(coverHashColor("abc"), coverHashColor("abc"));
}

}  // namespace
}  // namespace bramet
