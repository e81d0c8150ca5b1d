// A PDF song on the real root in a shown window, pressed through the X
// server as a person presses it: taps on the page with the pen never opened
// leave no ink and write nothing, and the song screen's bar over the page
// takes its clicks (⋯ opens the sheet, ← goes back). Pictures go to
// <build>/screenshots/annotations/.

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "core/layout/pane_scope.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/viewer/presentation/annotations/annotation_controller.hpp"
#include "features/viewer/presentation/annotations/pdf_song_screen.hpp"

namespace bramet::test {
namespace {

TEST(PdfSongTapsRootTest, TapsOnThePageInkNothingAndTheBarTakesItsClicks) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    const struct {
        const char* name;
        int width, height;
    } sizes[] = {{"wide", 1280, 720}, {"narrow", 360, 640}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.name);
        PdfSongScreen app(size.width, size.height);
        ScoreDetailView* view = app.open();
        ASSERT_NE(view, nullptr);
        auto& ink = view->viewer().annotations();
        auto& pdf = *view->viewer().pdfView();
        ASSERT_FALSE(ink.drawing());

        // Taps and a short drag over the page, the pen never opened.
        const double w = pdf.get_allocated_width(), h = pdf.get_allocated_height();
        const std::pair<double, double> taps[] = {{w * 0.3, h * 0.4}, {w * 0.7, h * 0.5}, {w * 0.5, h * 0.7}};
        for (const auto& [x, y] : taps) {
            ASSERT_TRUE(clickAt(pdf, x, y));
            app.wait();
        }
        const auto from = screenPointOf(pdf, w * 0.4, h * 0.45), to = screenPointOf(pdf, w * 0.6, h * 0.55);
        dragFromTo(from, to, 8);
        app.wait();
        EXPECT_TRUE(ink.strokes()->empty()) << "taps drew ink with the pen closed";
        EXPECT_FALSE(ink.unsaved());
        EXPECT_EQ(app.inkRows(), 0u) << "taps wrote an ink row";

        // ⋯ on the bar opens the song's sheet (share, print, add to a setlist).
        ASSERT_TRUE(app.tapUntilControlsShown(*view));
        auto* more = findNamedWidget<Gtk::Widget>(*view, "score_detail_more");
        ASSERT_NE(more, nullptr);
        ASSERT_TRUE(clickAt(*more));
        EXPECT_TRUE(app.pump([&] { return app.has("viewer_settings_sheet") && app.mapped("viewer_settings_sheet"); }))
            << "⋯ did not open the sheet";
        app.wait();
        writeWindowPng(app.window, "annotations", std::string("pdf_song_sheet_open_") + size.name);
        EXPECT_TRUE(app.has("score_detail_share"));
        EXPECT_TRUE(app.has("score_detail_add_to_setlist"));
        focusWindowOf(*more);
        pressKey(GDK_KEY_Escape);
        EXPECT_TRUE(app.pump([&] { return !app.mapped("viewer_settings_sheet"); }));
        app.wait();

        // ← on the bar leaves the song; beside the library (wide) it widens the song's pane.
        ASSERT_TRUE(app.tapUntilControlsShown(*view));
        auto* back = findNamedWidget<PaneAwareBackButton>(*view, "pane_aware_back");
        ASSERT_NE(back, nullptr);
        const std::string icon = back->iconName();
        ASSERT_TRUE(clickAt(*back));
        if (size.width > 1000) {
            EXPECT_TRUE(app.pump([&] { return back->iconName() != icon; })) << "« did not widen the song";
        } else {
            EXPECT_TRUE(app.pump([&] {
                return findNamedWidget<ScoreDetailView>(app.root->widget(), "score_detail_view") == nullptr;
            })) << "← did not leave the song";
        }
        EXPECT_EQ(app.inkRows(), 0u);
    }
}

// With the pen open the ink layer covers the pages, never the bar: ⋯ still
// opens the sheet, and a drag on the page still draws.
TEST(PdfSongTapsRootTest, TheBarStaysAboveTheInkWhileDrawing) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    PdfSongScreen app(1280, 720);
    ScoreDetailView* view = app.open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(app.tapUntilControlsShown(*view));
    ASSERT_TRUE(clickAt(app.find("annotation_open")));
    app.wait();
    ASSERT_TRUE(view->viewer().annotations().drawing());
    app.drawStroke(*view);
    EXPECT_EQ(view->viewer().annotations().strokes()->size(), 1u);
    ASSERT_TRUE(view->uiState().controlsShown());
    ASSERT_TRUE(clickAt(*findNamedWidget<Gtk::Widget>(*view, "score_detail_more")));
    EXPECT_TRUE(app.pump([&] { return app.mapped("viewer_settings_sheet"); })) << "⋯ is under the ink layer";
}

}  // namespace
}  // namespace bramet::test
