/*
 * Checks the logo from its SVG text to pixels on the screen, then the icon fonts. AccentMapper
 * recolours the SVG text, and LogoPictures caches one parsed picture per file and colour and one
 * rendered surface per colour and size. Rendering runs on a worker: the first call to rendered
 * returns nothing, the callback comes through the main loop, and a later call returns the surface.
 * The tests therefore pump the main context between the two calls. Given a folder, LogoPictures
 * also keeps its renderings there for the next instance.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <librsvg/rsvg.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "core/theme/app_fonts.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/app_logo.hpp"
#include "core/utils/asset_bundle.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

TEST(AccentMapper, SwapsOnlyTheLogoBlue) {
    // The blue is matched in either case, but only as a whole six-digit colour: #7fb0ff80 has
    // eight digits and must stay, although it begins with the same six.
    const std::string svg = R"(<rect fill="#7FB0FF"/><path stroke="#7fb0ff"/><g fill="#7fb0ff80"/><x fill="#123456"/>)";
    EXPECT_EQ(AccentMapper{0xFFFF0000}.substitute(svg),
              R"(<rect fill="#ff0000"/><path stroke="#ff0000"/><g fill="#7fb0ff80"/><x fill="#123456"/>)");
    // The bramet palette keeps the picture as drawn.
    EXPECT_EQ(AccentMapper{LogoColors::kLogoBlue}.substitute(svg), svg);
    EXPECT_EQ(AccentMapper{1}, AccentMapper{1});
}

TEST(AccentMapper, ShippedLogosCarryTheBlue) {
    for (const char* asset : {"assets/icons/bramet.svg", "assets/icons/bramet_dark.svg"}) {
        const std::string svg = FileAssetBundle().loadString(asset);
        EXPECT_NE(svg.find("#7FB0FF"), std::string::npos) << asset;
        // If a logo were redrawn in another blue, the substitution would find nothing and the
        // accent would silently have no effect; this check catches that.
        EXPECT_NE(AccentMapper{0xFF00FF00}.substitute(svg), svg);
    }
}

std::filesystem::path screenshotDir() {
    const char* binary = std::getenv("BRAMET_BINARY_DIR");
    auto dir = std::filesystem::path(binary ? binary : ".") / "screenshots" / "theme";
    // Cairo does not create missing folders when it writes a PNG, so the folder has to exist
    // before the path is handed out.
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(AppLogo, PicturesAreCachedPerFileAndColourAndTakeTheAccent) {
    LogoPictures pictures;
    RsvgHandle* plain = pictures.picture(false, LogoColors::kLogoBlue);
    ASSERT_NE(plain, nullptr);
    // The same pointer must come back, which shows that the file was not parsed a second time. The
    // handles are used here without a reference of their own, so they are read only while pictures
    // lives.
    EXPECT_EQ(pictures.picture(false, LogoColors::kLogoBlue), plain);
    RsvgHandle* rose = pictures.picture(false, LogoColors::fromSeed(0xFFF48FB1).accent);
    RsvgHandle* dark = pictures.picture(true, LogoColors::kLogoBlue);
    EXPECT_NE(rose, plain);
    // The three entries are light with blue, light with rose and dark with blue; the repeated
    // request added none.
    EXPECT_EQ(pictures.size(), 3u);

    // Painted side by side: the centre of the frame shows the accent.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3 * 64, 64);
    cairo_t* cr = cairo_create(surface);
    int column = 0;
    for (RsvgHandle* picture : {plain, rose, dark}) {
        // Save and restore undo each shift, so the columns start at 0, 64 and 128 instead of
        // adding up.
        cairo_save(cr);
        cairo_translate(cr, 64.0 * column++, 0);
        paintAppLogo(cr, picture, 64);
        cairo_restore(cr);
    }
    // Cairo may still hold drawing back, so the surface is flushed before its bytes are read
    // directly.
    cairo_surface_flush(surface);
    auto pixel = [&](int x, int y) {
        const auto* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // An ARGB32 pixel is one 32-bit word in native byte order. Rows are stride bytes apart,
        // which may be more than width times 4.
        return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    };
    EXPECT_EQ(pixel(6, 32) & 0xFFFFFF, 0x7FB0FFu);            // the frame, left edge
    EXPECT_NE(pixel(64 + 6, 32) & 0xFFFFFF, 0x7FB0FFu);       // recoloured
    cairo_surface_write_to_png(surface, (screenshotDir() / "logos.png").c_str());
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(AppLogo, ScreenPicturesArriveFromAWorkerOncePerColourAndSize) {
    LogoPictures pictures;
    int calls = 0;
    EXPECT_FALSE(pictures.rendered(false, LogoColors::kLogoBlue, 72, [&] { ++calls; })) << "rendered away first";
    // Asking again while the picture is still being rendered must not lose the second caller: both
    // callbacks are due, hence the wait for two calls.
    EXPECT_FALSE(pictures.rendered(false, LogoColors::kLogoBlue, 72, [&] { ++calls; }));
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return calls == 2; }));
    auto picture = pictures.rendered(false, LogoColors::kLogoBlue, 72, [&] { ++calls; });
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->get_width(), 72);
    EXPECT_EQ(calls, 2) << "a picture at hand calls nobody";
    // The frame's blue at its left edge, as the drawn logo has it.
    const auto* row = picture->get_data() + 36 * picture->get_stride();
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(row + 6 * 4) & 0xFFFFFF, 0x7FB0FFu);
    EXPECT_FALSE(pictures.rendered(false, LogoColors::kLogoBlue, 144, {})) << "another size is its own picture";
}

// The logo as a new start gets it: rendered (or read back) on a worker.
Cairo::RefPtr<Cairo::ImageSurface> logoOfANewStart(const std::filesystem::path& keptIn, int pixels) {
    // A new instance starts with an empty memory cache, so only the folder can carry anything over
    // from an earlier call.
    LogoPictures pictures(keptIn);
    bool ready = false;
    pictures.rendered(false, LogoColors::kLogoBlue, pixels, [&] { ready = true; });
    // EXPECT is used because ASSERT returns without a value and would not build in a function that
    // returns one.
    EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return ready; }));
    // The returned reference keeps the surface alive after pictures is destroyed here.
    return pictures.rendered(false, LogoColors::kLogoBlue, pixels, {});
}

uint32_t pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& picture, int x, int y) {
    return *reinterpret_cast<const uint32_t*>(picture->get_data() + y * picture->get_stride() + x * 4);
}

TEST(AppLogo, RenderedPicturesAreKeptForTheNextStart) {
    // The process id keeps parallel runs apart; ids are used again over time, so leftovers are
    // removed first.
    const auto folder = std::filesystem::temp_directory_path() / ("bramet-kept-logo-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(logoOfANewStart(folder, 72));
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u) << "one picture, and no part file left";
    EXPECT_EQ(kept[0].extension(), ".png");

    // Overwrites the kept file under its own name with a plain square, so a test can tell a
    // picture read from disk by its colour.
    auto writePng = [&](int size, uint32_t argb) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(surface, kept[0].c_str());
        cairo_surface_destroy(surface);
    };
    // A kept picture is what the next start shows: it is read, not rendered again.
    writePng(72, 0xFFFF0000);
    auto read = logoOfANewStart(folder, 72);
    ASSERT_TRUE(read);
    // A fresh rendering has the logo blue at this spot, so red can only have come from the file.
    EXPECT_EQ(pixelAt(read, 6, 36) & 0xFFFFFF, 0xFF0000u);

    // A kept file that is not a whole picture of that size is rendered again and replaced.
    const struct {
        const char* what;
        std::function<void()> spoil;
    } spoiled[] = {
        {"not a PNG", [&] { std::ofstream(kept[0], std::ios::trunc) << "not a picture"; }},
        {"cut short", [&] { std::filesystem::resize_file(kept[0], 40); }},
        {"another size", [&] { writePng(10, 0xFFFF0000); }},
    };
    // Each case starts from a whole red picture, so the order of the cases does not matter and red
    // in the result would mean the spoiled file was used. The 40 bytes of the short file still
    // hold the PNG signature and header, 33 bytes in all, so the size alone reads as correct
    // there.
    for (const auto& c : spoiled) {
        writePng(72, 0xFFFF0000);
        c.spoil();
        auto again = logoOfANewStart(folder, 72);
        ASSERT_TRUE(again) << c.what;
        EXPECT_EQ(again->get_width(), 72) << c.what;
        EXPECT_EQ(pixelAt(again, 6, 36) & 0xFFFFFF, 0x7FB0FFu) << c.what;
        auto reread = logoOfANewStart(folder, 72);
        EXPECT_EQ(pixelAt(reread, 6, 36) & 0xFFFFFF, 0x7FB0FFu) << c.what << ": the good picture is kept";
    }
    std::filesystem::remove_all(folder);
}

TEST(AppLogo, APictureArrivingAfterItsOwnerWentCallsNobody) {
    // Declared outside the block so that a late callback would still write to a live variable and
    // be noticed.
    bool called = false;
    {
        LogoPictures pictures;
        pictures.rendered(true, LogoColors::kLogoBlue, 40, [&] { called = true; });
    }
    // What the worker posts back (within the second the loop runs) finds nobody.
    test::pumpMainContextUntil(nullptr, [] { return false; }, 1);
    EXPECT_FALSE(called);
}

class IconTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fonts must be registered before Pango looks up a family by name; otherwise it falls
        // back to another font.
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    }
};

TEST_F(IconTest, IconNamesBecomeOneGlyphOfTheirSize) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8 * 48, 2 * 48);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const char* names[] = {"play_arrow", "home", "search", "settings", "music_note", "queue_music", "edit", "close"};
    // Each cell is 48 wide with a 36 pixel icon and a margin of 6 on both sides. The second row
    // therefore starts at 48 + 6 = 54.
    for (int i = 0; i < 8; ++i) paintAppIcon(cr, names[i], 48.0 * i + 6, 6, 36, 0xFF1B2A44);
    const BrametIcon own[] = {BrametIcon::guitar, BrametIcon::bass, BrametIcon::metronome, BrametIcon::back10};
    for (int i = 0; i < 4; ++i) paintBrametIcon(cr, own[i], 48.0 * i + 6, 54, 36, 0xFF1B2A44);
    cairo_surface_write_to_png(surface, (screenshotDir() / "icons.png").c_str());

    // A ligature: the whole name is one glyph about as wide as the icon.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Material Symbols Rounded");
    // An absolute size is in device units and ignores the screen resolution, so the width limit
    // below holds on any display.
    pango_font_description_set_absolute_size(font, 24 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "play_arrow", -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    // At 24 pixels one glyph fits within 30, while the ten characters of play_arrow spelled out
    // would be far wider. This fails when the font is missing or ligatures are off.
    EXPECT_LE(width, 30);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace bramet
