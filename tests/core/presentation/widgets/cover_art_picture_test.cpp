/*
 * Compares what a cover widget paints with the same cover painted from scratch, to show that
 * reusing drawn pictures does not change what is seen. Both are painted over white on 56 by 56
 * surfaces and compared byte by byte with a small tolerance. One test changes a cover that has
 * already been painted, another paints two covers that share a cache, and the last swaps cover
 * files and waits for the new colour. In all of them a picture must be painted before the step
 * under test, since without an earlier one there is nothing stale to show.
 */
#include "core/presentation/widgets/cover_art_image.hpp"

#include <gtest/gtest.h>

#include <cairo.h>
#include <gtkmm/box.h>
#include <gtkmm/offscreenwindow.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/theme/app_fonts.hpp"
#include "core/theme/app_theme.hpp"
#include "core/utils/asset_bundle.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using CoverPictureSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The deleter travels with the pointer, so the surface is released when the returned object goes
// out of scope, also when a test leaves early.
CoverPictureSurface coverPictureSurface() {
    return CoverPictureSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 56, 56), &cairo_surface_destroy);
}

// What the widget paints, as a list paints it: at its place, over white.
CoverPictureSurface coverPictureOfWidget(CoverArtImage& image) {
    auto surface = coverPictureSurface();
    cairo_t* cr = cairo_create(surface.get());
    // Covers have rounded corners that let the background through. Starting both pictures from the
    // same opaque white keeps those pixels comparable.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    gtk_widget_draw(GTK_WIDGET(image.gobj()), cr);
    cairo_destroy(cr);
    // Cairo asks for a flush before the pixels are read directly, which the comparison does next.
    cairo_surface_flush(surface.get());
    return surface;
}

// The placeholder painted straight onto white, as it was before any copy.
CoverPictureSurface coverPictureOfPlaceholder(const CoverArtInputs& inputs, const ThemeData& theme) {
    auto surface = coverPictureSurface();
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Goes straight to the painting function, past the widget and its cache, so the result can
    // serve as the reference.
    paintCoverPlaceholder(cr, inputs, theme);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

// How far two pictures differ: the largest difference of one channel, and
// how many pixels differ at all.
struct CoverPictureDifference {
    int worst = 0;
    int pixels = 0;
};

CoverPictureDifference coverPictureDifference(cairo_surface_t* a, cairo_surface_t* b) {
    // Rows are a stride apart in memory, which cairo chooses and which need not equal the width in
    // bytes. One stride serves both surfaces because they have the same format and size.
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    CoverPictureDifference out;
    for (int y = 0; y < 56; ++y) {
        // x walks over bytes, not pixels: four channels for each of 56 pixels make 224 steps in a
        // row.
        for (int x = 0; x < 56 * 4; ++x) {
            const int d = std::abs(pa[y * stride + x] - pb[y * stride + x]);
            out.worst = std::max(out.worst, d);
            if (d && x % 4 == 0) ++out.pixels;
        }
    }
    return out;
}

// The same to the eye: a copy blends the rounded edge's half-covered
// pixels once instead of once per shape, a few levels off at most; a stale
// or wrong picture is off by tens of levels over hundreds of pixels.
void expectSamePicture(cairo_surface_t* shown, cairo_surface_t* wanted, const char* name) {
    const auto difference = coverPictureDifference(shown, wanted);
    // The limit is 4 of 255 levels in any channel, enough for rounding at the blended edge but not
    // for a different colour.
    EXPECT_LE(difference.worst, 4) << name;
    EXPECT_LE(difference.pixels, 64) << name;
}

class CoverArtPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    }
};

// A cover repaints from the picture it drew last; each change that alters
// the picture must show at the next paint, as if painted anew.
TEST_F(CoverArtPictureTest, EveryChangeShowsAtTheNextPaintAsIfPaintedAnew) {
    const auto light = AppTheme::theme(ThemeInputs{});
    const auto dark = AppTheme::theme(ThemeInputs{Brightness::dark});
    // With no file and the loading flag off, the cover shows its placeholder, which uses the title
    // as its seed.
    const CoverArtInputs song{std::nullopt, 56, false, "Autumn Leaves"};
    CoverArtInputs other = song;
    other.seed = "Blue Bossa";
    CoverArtInputs setlist = song;
    setlist.placeholderIcon = "queue_music";
    CoverArtInputs plain = song;
    plain.border = false;
    // A row holds a change to make and, separately, the inputs and theme that should be visible
    // afterwards. The expected picture is thus built without asking the widget.
    struct Case {
        const char* name;
        // Changes the shown cover; gives the inputs and theme it then shows.
        std::function<void(CoverArtImage&, ThemeDataHolder&)> change;
        CoverArtInputs inputs;
        bool darkAfter;
    };
    const Case cases[] = {
        {"nothing changes", [](CoverArtImage&, ThemeDataHolder&) {}, song, false},
        {"another title", [&](CoverArtImage& image, ThemeDataHolder&) { image.setInputs(other); }, other, false},
        {"another icon", [&](CoverArtImage& image, ThemeDataHolder&) { image.setInputs(setlist); }, setlist, false},
        {"no border", [&](CoverArtImage& image, ThemeDataHolder&) { image.setInputs(plain); }, plain, false},
        {"dark theme", [&](CoverArtImage&, ThemeDataHolder& theme) { theme.set(dark); }, song, true},
    };
    for (const Case& c : cases) {
        // A new cache for each row keeps a picture drawn in an earlier row from answering in this
        // one.
        CoverCache cache;
        // The widget is built on this holder, so setting another theme in it must reach the cover
        // without a call to setInputs.
        ThemeDataHolder theme(light);
        Gtk::OffscreenWindow window;
        auto* image = Gtk::make_managed<CoverArtImage>(cache, theme, song);
        window.add(*image);
        window.show_all();
        // Handles the events already waiting, such as layout and showing, without blocking, and
        // stops when there are none left.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // This paint leaves behind the picture that would come back if the change below were
        // missed. The check after it makes sure the starting point was right.
        auto before = coverPictureOfWidget(*image);
        expectSamePicture(before.get(), coverPictureOfPlaceholder(song, *light).get(), c.name);
        c.change(*image, theme);
        // Painted twice: the second paint copies what the first drew.
        coverPictureOfWidget(*image);
        auto after = coverPictureOfWidget(*image);
        const auto& shownTheme = c.darkAfter ? *dark : *light;
        expectSamePicture(after.get(), coverPictureOfPlaceholder(c.inputs, shownTheme).get(), c.name);
    }
}

// Covers that show the same placeholder share one drawn picture; a cover
// whose placeholder differs in any one part must never show another's.
TEST_F(CoverArtPictureTest, APlaceholderDrawnForOneCoverNeverShowsForADifferentOne) {
    const auto light = AppTheme::theme(ThemeInputs{});
    const auto dark = AppTheme::theme(ThemeInputs{Brightness::dark});
    const CoverArtInputs song{std::nullopt, 56, false, "Autumn Leaves"};
    // Icon, background and icon colour are all set here, so the last three rows can vary one of
    // them and leave the other two alone.
    CoverArtInputs setlist = song;
    setlist.placeholderIcon = "queue_music";
    setlist.placeholderBackground = 0xFF204060u;
    setlist.placeholderIconColor = 0xFFE0C040u;
    // Takes the inputs by value: the change is made to a copy, and the base cover stays as it was
    // for the other rows.
    auto with = [](CoverArtInputs in, const std::function<void(CoverArtInputs&)>& change) {
        change(in);
        return in;
    };
    struct Case {
        const char* name;
        CoverArtInputs first;
        CoverArtInputs second;
        bool secondDark;
    };
    // The first row lets the second cover reuse the picture and checks that it is still right. The
    // others differ in a single part, so a part left out when pictures are matched would show up
    // as the row that fails.
    const Case cases[] = {
        {"the same cover", song, song, false},
        {"another title", song, with(song, [](auto& in) { in.seed = "Blue Bossa"; }), false},
        {"a smaller size", song, with(song, [](auto& in) { in.size = 40; }), false},
        {"no border", song, with(song, [](auto& in) { in.border = false; }), false},
        {"square corners", song, with(song, [](auto& in) { in.cornerRadius = 0; }), false},
        {"the dark theme", song, song, true},
        {"another icon", setlist, with(setlist, [](auto& in) { in.placeholderIcon = "music_note"; }), false},
        {"another background", setlist, with(setlist, [](auto& in) { in.placeholderBackground = 0xFF602020u; }), false},
        {"another icon colour", setlist, with(setlist, [](auto& in) { in.placeholderIconColor = 0xFF20E040u; }), false},
    };
    for (const Case& c : cases) {
        CoverCache cache;
        ThemeDataHolder lightTheme(light);
        // Two holders are needed because both covers are on screen together and one may be dark
        // while the other stays light.
        ThemeDataHolder darkTheme(dark);
        Gtk::OffscreenWindow window;
        Gtk::Box box;
        auto* first = Gtk::make_managed<CoverArtImage>(cache, lightTheme, c.first);
        auto* second = Gtk::make_managed<CoverArtImage>(cache, c.secondDark ? darkTheme : lightTheme, c.second);
        box.pack_start(*first, Gtk::PACK_SHRINK);
        box.pack_start(*second, Gtk::PACK_SHRINK);
        window.add(box);
        window.show_all();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // The order matters: the first cover fills the shared cache, and only then is the second
        // painted, when it could pick up the wrong picture.
        coverPictureOfWidget(*first);
        auto shown = coverPictureOfWidget(*second);
        expectSamePicture(shown.get(), coverPictureOfPlaceholder(c.second, c.secondDark ? *dark : *light).get(), c.name);
        window.remove();
    }
}

// A flat cover file of one colour.
std::string coverPictureFile(const std::filesystem::path& path, double red) {
    // RGB24 has no transparency, and 300 pixels a side is more than the cover shows, so the file
    // has to be scaled down. One flat colour makes the centre pixel independent of that scaling.
    CoverPictureSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 300), &cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, red, 0.3, 0.6);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface.get(), path.c_str());
    return path.string();
}

std::uint32_t coverPictureCentre(cairo_surface_t* surface) {
    const auto* data = cairo_image_surface_get_data(surface);
    // Reads row 28, column 28 as one 32-bit value. With a stride of 224 that is byte 28 * 224 + 28
    // * 4 = 6384. Cairo keeps such pixels in native byte order with alpha on top, so the mask
    // leaves 0xRRGGBB.
    return *reinterpret_cast<const std::uint32_t*>(data + 28 * cairo_image_surface_get_stride(surface) + 28 * 4) &
           0xFFFFFFu;
}

TEST_F(CoverArtPictureTest, AnotherCoverFileShowsInPlaceOfTheOneDrawnBefore) {
    test::TempDir dir;
    const auto red = coverPictureFile(dir.path() / "red.png", 1.0);
    const auto black = coverPictureFile(dir.path() / "black.png", 0.0);
    CoverCache cache;
    ThemeDataHolder theme(AppTheme::theme(ThemeInputs{}));
    Gtk::OffscreenWindow window;
    auto* image = Gtk::make_managed<CoverArtImage>(cache, theme, CoverArtInputs{red, 56});
    window.add(*image);
    window.show_all();
    // The file is not on screen at once, so this paints again and again while the main loop runs,
    // until the wanted colour appears or the wait gives up and returns false.
    auto shows = [&](std::uint32_t rgb) {
        return test::pumpMainContextUntil(
            nullptr,
            [&] {
                // The first paint is thrown away; the second is the one checked, since it may come
                // from the picture kept by the first.
                coverPictureOfWidget(*image);
                return coverPictureCentre(coverPictureOfWidget(*image).get()) == rgb;
            },
            10);
    };
    // Full red is FF, 0.3 * 255 = 76.5 is expected as 4C (76), and 0.6 * 255 = 153 is 99. The
    // black file differs in its red channel alone, which gives 004C99.
    EXPECT_TRUE(shows(0xFF4C99u));
    image->setInputs(CoverArtInputs{black, 56});
    EXPECT_TRUE(shows(0x004C99u));
    // Going back to a file shown earlier must bring its picture back too, not leave the last one
    // standing.
    image->setInputs(CoverArtInputs{red, 56});
    EXPECT_TRUE(shows(0xFF4C99u));
}

}  // namespace
}  // namespace bramet
