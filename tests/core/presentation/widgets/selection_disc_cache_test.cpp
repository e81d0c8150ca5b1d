// The unticked disc copied from a kept picture looks as the disc drawn in
// place: at whole and fractional places, under a scaled context, over a
// coloured background, after a theme change; where a copy cannot match
// (a device scale, a ticked disc) it is drawn as before.

#include "core/presentation/widgets/selection_disc_cache.hpp"

#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <cstdlib>
#include <string>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/selection_bar.hpp"

namespace bramet {
namespace {

// One way of placing a disc. The centre is in user units: under userScale 1.5 the centre 33.3,
// 25.1 lands on pixel 49.95, 37.65.
struct DiscPlace {
    const char* name;
    double deviceScale;
    double userScale;
    double cx;
    double cy;
    // The place in the selection for a ticked disc; nullopt means unticked.
    std::optional<std::size_t> position;
    bool copied;  // whether the cache keeps a picture for it
};

// Makes a fresh canvas of 120 by 90 pixels. The pixel size stays the same at a device scale of 2,
// where drawing units then span 60 by 45.
Cairo::RefPtr<Cairo::ImageSurface> discCanvas(double deviceScale) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 120, 90);
    cairo_surface_set_device_scale(surface->cobj(), deviceScale, deviceScale);
    auto cr = Cairo::Context::create(surface);
    // A background the disc's soft edge blends with.
    cr->set_source_rgb(0.2, 0.5, 0.8);
    // Fills every pixel opaquely first, so the half-transparent rectangle and the disc blend with
    // known colours.
    cr->paint();
    cr->set_source_rgba(0.9, 0.1, 0.3, 0.5);
    // Dividing by the scale keeps the edge at pixel 60: at scale 2 the rectangle is 30 units wide,
    // which is again 60 pixels.
    cr->rectangle(0, 0, 60 / deviceScale, 90 / deviceScale);
    cr->fill();
    return surface;
}

// The largest difference of one channel between the two pictures.
int largestDifference(const Cairo::RefPtr<Cairo::ImageSurface>& a, const Cairo::RefPtr<Cairo::ImageSurface>& b) {
    // Cairo may still hold drawing back, so both surfaces are flushed before their bytes are read
    // directly.
    a->flush();
    b->flush();
    int most = 0;
    for (int y = 0; y < a->get_height(); ++y) {
        // Rows are found by stride, which may be wider than the pixels; each surface uses its own.
        // The size is taken from a, so b must be at least as large.
        const unsigned char* ra = a->get_data() + y * a->get_stride();
        const unsigned char* rb = b->get_data() + y * b->get_stride();
        // ARGB32 has four bytes to a pixel, so this walks each channel byte. The casts to int let
        // the difference go below zero before abs.
        for (int x = 0; x < a->get_width() * 4; ++x) most = std::max(most, std::abs(int(ra[x]) - int(rb[x])));
    }
    return most;
}

// Draws the reference picture without a cache. It sets up its context and passes its arguments
// just as paintCopied does, so a difference can come only from the cache.
void paintDirect(const Cairo::RefPtr<Cairo::ImageSurface>& surface, Gtk::Widget& style, const DiscPlace& p) {
    auto cr = Cairo::Context::create(surface);
    cr->scale(p.userScale, p.userScale);
    paintSelectionDisc(cr, style, p.cx, p.cy, 16, p.position, true);
}

void paintCopied(SelectionDiscCache& cache, const Cairo::RefPtr<Cairo::ImageSurface>& surface, Gtk::Widget& style,
                 const DiscPlace& p) {
    auto cr = Cairo::Context::create(surface);
    cr->scale(p.userScale, p.userScale);
    cache.paint(cr, style, p.cx, p.cy, 16, p.position, true);
}

// Each place is painted three times on equal canvases: directly, through an empty cache, and
// through the same cache again.
TEST(SelectionDiscCacheTest, ACopiedDiscLooksAsTheDiscDrawnInPlace) {
    BRAMET_REQUIRE_GTK();
    Gtk::Label style("x");
    auto css = Gtk::CssProvider::create();
    css->load_from_data("@define-color surface #fafafa; @define-color outline_variant #707880; "
                        "@define-color primary #3050c0; @define-color on_primary #ffffff;");
    style.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The third place, at 60.3, straddles the colour edge at pixel 60, so a copy that carried its
    // own background along would show.
    const DiscPlace places[] = {
        {"on whole pixels", 1, 1, 40, 30, std::nullopt, true},
        {"between pixels", 1, 1, 40.5, 30.25, std::nullopt, true},
        {"across the two backgrounds", 1, 1, 60.3, 44.7, std::nullopt, true},
        {"under a scaled context", 1, 1.5, 33.3, 25.1, std::nullopt, true},
        {"on a surface with a device scale: drawn", 2, 1, 30, 22.5, std::nullopt, false},
        {"ticked: drawn", 1, 1, 40, 30, std::size_t{2}, false},
    };
    for (const auto& p : places) {
        // A new cache for each place, so pictures() counts what this place alone added.
        SelectionDiscCache cache;
        auto expected = discCanvas(p.deviceScale);
        paintDirect(expected, style, p);
        auto first = discCanvas(p.deviceScale);
        paintCopied(cache, first, style, p);
        auto second = discCanvas(p.deviceScale);
        paintCopied(cache, second, style, p);
        // One step per channel is allowed, as blending a copied picture may round differently from
        // drawing in place.
        EXPECT_LE(largestDifference(expected, first), 1) << p.name;
        EXPECT_LE(largestDifference(expected, second), 1) << p.name << ": from the kept picture";
        // Still 1 after two paints, so the second one reused the picture; 0 means both were drawn
        // directly.
        EXPECT_EQ(cache.pictures(), p.copied ? 1u : 0u) << p.name;
        // Without this, painters that drew nothing would agree with each other and pass.
        EXPECT_GT(largestDifference(discCanvas(p.deviceScale), expected), 100) << p.name << ": a disc was drawn";
    }
}

TEST(SelectionDiscCacheTest, ANewThemeOrAnotherPlaceWithinAPixelGetsItsOwnPicture) {
    BRAMET_REQUIRE_GTK();
    Gtk::Label style("x");
    auto light = Gtk::CssProvider::create();
    light->load_from_data("@define-color surface #fafafa; @define-color outline_variant #707880;");
    auto dark = Gtk::CssProvider::create();
    dark->load_from_data("@define-color surface #101418; @define-color outline_variant #c0c8d0;");
    auto context = style.get_style_context();
    context->add_provider(light, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    SelectionDiscCache cache;
    const DiscPlace atRow{"", 1, 1, 40, 30, std::nullopt, true};
    // Centre y is 50, twenty whole pixels below atRow, so the fraction within the pixel is the
    // same.
    const DiscPlace nextRow{"", 1, 1, 40, 80 - 30, std::nullopt, true};
    const DiscPlace scrolled{"", 1, 1, 40, 30.5, std::nullopt, true};
    // Painted over repeatedly, since this part looks at the number of pictures and not at the
    // pixels.
    auto surface = discCanvas(1);
    paintCopied(cache, surface, style, atRow);
    paintCopied(cache, surface, style, nextRow);
    EXPECT_EQ(cache.pictures(), 1u) << "rows a whole number of pixels apart share one picture";
    paintCopied(cache, surface, style, scrolled);
    EXPECT_EQ(cache.pictures(), 2u) << "half a pixel down is another picture";

    // The cache is not told about the change; it has to notice the new colours when it next
    // paints.
    context->remove_provider(light);
    context->add_provider(dark, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    auto expected = discCanvas(1);
    paintDirect(expected, style, atRow);
    auto copied = discCanvas(1);
    // The same place as the first paint, so a lookup by place alone would return the light
    // picture.
    paintCopied(cache, copied, style, atRow);
    EXPECT_LE(largestDifference(expected, copied), 1) << "the dark theme's disc, not the light one kept before";
    EXPECT_EQ(cache.pictures(), 3u);
}

}  // namespace
}  // namespace bramet
