// What the PDF view paints, read back pixel by pixel: pages whose layout
// puts their edge between two pixels still get crisp edges (each pixel is
// backdrop, page or frame, never a blend of them), at 1x and 2x; the ink
// look paints a plain background and frames each page in black.

#include "features/viewer/presentation/interactive/pdf_view.hpp"

#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/score_pdf.hpp"
#include "support/test_paths.hpp"

namespace bramet::test {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

TEST(PdfViewPaint, PageEdgesOnWholePixelsInEveryLook) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    TempDir dir;
    const auto pdf = writeScorePdf(dir.path() / "score.pdf", 2);
    const struct {
        const char* name;
        PdfLayoutMode mode;
        bool dark, ink;
        int scale;
    } cases[] = {
        {"continuous light", PdfLayoutMode::continuous, false, false, 1},
        {"paged dark at 2x", PdfLayoutMode::paged, true, false, 2},
        {"continuous ink", PdfLayoutMode::continuous, false, true, 1},
        {"paged ink at 2x", PdfLayoutMode::paged, false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTimerSource timers;
        PdfView view(timers, pdf.string(), c.mode);
        Gtk::ScrolledWindow scroller;
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller.add(view);
        Gtk::OffscreenWindow window;
        // An odd width: the centred page starts inside a pixel (paged: fitted
        // to the height, at a fraction of its size).
        window.set_size_request(601, 400);
        window.add(scroller);
        window.show_all();
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view.ready() && view.pageSharp(0); }));
        const PageRect page = view.layout().pages[0];
        ASSERT_NE(std::fmod(page.left * c.scale, 1.0), 0.0) << "the fixture must put the edge inside a pixel";
        view.setDark(c.dark);
        view.setInk(c.ink);

        const int w = static_cast<int>(view.viewportWidth()) * c.scale;
        const int h = static_cast<int>(view.viewportHeight()) * c.scale;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_set_device_scale(surface, c.scale, c.scale);
        {
            auto cr = Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cairo_create(surface), true));
            view.paintView(cr);
        }
        cairo_surface_flush(surface);
        const auto* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        auto pixel = [&](int x, int y) {
            return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
        };
        const int row = static_cast<int>((page.top + page.height / 2 - view.offset()) * c.scale);
        const std::uint32_t backdrop = pixel(0, row);
        if (c.ink) {
            EXPECT_EQ(backdrop, kWhite);
        } else {
            EXPECT_NE(backdrop, kWhite);
            EXPECT_NE(backdrop, kBlack);
        }
        // From the left edge of the view into the page's white margin (the
        // staves start 40 pt in): backdrop, the ink frame, then white only.
        std::set<std::uint32_t> seen;
        int firstWhite = -1;
        for (int x = 0; x < static_cast<int>((page.left + 20) * c.scale); ++x) {
            const std::uint32_t p = pixel(x, row);
            seen.insert(p);
            if (p == kWhite && firstWhite < 0 && p != backdrop) firstWhite = x;
        }
        std::set<std::uint32_t> allowed{backdrop, kWhite};
        if (c.ink) allowed.insert(kBlack);
        EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), seen.begin(), seen.end()))
            << seen.size() << " colours on the row";
        if (c.ink) {
            // The frame is the one black pixel right before the page.
            const int edge = static_cast<int>(std::round(page.left * c.scale));
            EXPECT_EQ(pixel(edge - 1, row), kBlack);
            EXPECT_EQ(pixel(edge, row), kWhite);
            EXPECT_EQ(pixel(edge - 2, row), kWhite);
        } else {
            ASSERT_GT(firstWhite, 0);
            EXPECT_EQ(firstWhite, static_cast<int>(std::round(page.left * c.scale)));
        }
        cairo_surface_destroy(surface);
        window.remove();
        scroller.remove();
    }
}

}  // namespace
}  // namespace bramet::test
