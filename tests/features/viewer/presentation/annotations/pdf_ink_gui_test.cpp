// Ink on a PDF version from the first window: the song screen opens a
// two-page PDF, the tool bar turns annotation mode on, a stroke drawn with
// pointer events runs from page 0 onto page 1, the eraser reaches across
// the edge, the panel picks colours and widths, and the ink is stored on
// Done, on a version switch and on leaving. Pictures go to
// <build>/screenshots/annotations/.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/scale.h>

#include "core/data/database_test_support.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/annotations/data/sqlite_annotation_repository.hpp"
#include "features/viewer/presentation/annotations/annotation_controller.hpp"
#include "features/viewer/presentation/annotations/annotation_island.hpp"
#include "features/viewer/presentation/annotations/pdf_annotation_overlay.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "core/providers/steady_clock.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"
#include "support/score_pdf.hpp"
#include "support/x_input.hpp"
#include "features/viewer/presentation/annotations/ink_root_screen.hpp"

namespace bramet::test {
namespace {

// A song with a two-page PDF version and a text version, the real root over
// it, fake timers.
struct InkScreen : InkRootScreen {
    InkScreen(int width, int height, const char* locale = "en", AppThemeMode mode = AppThemeMode::light) {
        const auto pdfPath = writeScorePdf(file.folder() / "harbour.pdf", 2);
        auto t = std::chrono::system_clock::time_point{};
        Score pdf({.uuid = "v1", .title = "Harbour Lights", .content = PdfContent{.localFilePath = pdfPath.string()},
                   .createdAt = t, .updatedAt = t});
        Score text = Score::versionOf(pdf, TextContent{"{title: Harbour Lights}\n[G]Low [D]line\n"},
                                      {.versionLabel = "Chords"}, t);
        textUuid = text.uuid();
        save(pdf);
        save(text);
        show(width, height, locale, mode);
    }

    // Opens the song from the library and waits for its PDF pages.
    ScoreDetailView& open() {
        ScoreDetailView* view = openFirstSong();
        if (view->scoreId() != "v1") view->switchVersion("v1");
        // Ready, and laid out at the page's width: the tests draw across the first two pages.
        EXPECT_TRUE(pump([&] {
            auto* pdf = view->viewer().pdfView();
            return pdf && pdf->ready() && pdf->layout().pages.size() >= 2;
        }));
        // The page transition and the first renders.
        pump([&] { return !view->viewer().pdfView()->rendering(); });
        for (int i = 0; i < 20; ++i) pump([] { return true; });
        return *view;
    }

    // A drag in the PDF view's document coordinates.
    void drag(ScoreDetailView& view, const std::vector<std::pair<double, double>>& points) {
        auto* overlay = view.viewer().inkOverlay();
        ASSERT_NE(overlay, nullptr);
        // Shown again with the pen, the overlay's window is mapped at once, but
        // the layer it sits in is shown only when the viewer next lays out its
        // overlays (on a frame): GTK drops a press on a window that is not
        // viewable. The song's clock stands still meanwhile.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            auto window = overlay->get_window();
            return window && gdk_window_is_viewable(window->gobj());
        }));
        guint32 time = ++clicks * 1000;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [x, y] = overlay->toWidget(points[i].first, points[i].second);
            if (i == 0) {
                sendButton(*overlay, GDK_BUTTON_PRESS, x, y, 1, time);
            } else {
                sendDragMotion(*overlay, x, y, time + i * 10);
            }
            if (i + 1 == points.size()) sendButton(*overlay, GDK_BUTTON_RELEASE, x, y, 1, time + i * 10 + 5);
        }
        pumpIdle();
    }

    std::string textUuid;
};

// From the bottom of page 0, through the gap, onto the top of page 1.
std::vector<std::pair<double, double>> acrossTheEdge(const PdfView& pdf) {
    const PageRect a = pdf.layout().pages.at(0), b = pdf.layout().pages.at(1);
    const double x = a.left + a.width / 2;
    return {{x, a.bottom() - 40}, {x, a.bottom() - 10}, {x, (a.bottom() + b.top) / 2}, {x, b.top + 10},
            {x, b.top + 40}};
}

TEST(PdfInkGuiTest, DrawEraseChooseAndKeepTheInk) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    InkScreen app(1280, 720);
    ScoreDetailView* view = &app.open();
    auto& ink = view->viewer().annotations();
    auto& island = *view->viewer().annotationIsland();
    EXPECT_TRUE(island.get_visible());
    EXPECT_FALSE(ink.drawing());

    // Pages stacked 8 px apart, so ink near an edge is in the eraser's reach from the other page.
    view->viewer().pdfView()->setMode(PdfLayoutMode::continuous);
    app.pump([] { return true; });
    const bool controlsBefore = view->uiState().controlsShown();
    app.press("annotation_open");
    ASSERT_TRUE(ink.drawing());
    EXPECT_FALSE(view->viewer().pdfView()->navigable());
    EXPECT_FALSE(app.find<Gtk::Button>("annotation_undo").get_sensitive());

    app.drag(*view, acrossTheEdge(*view->viewer().pdfView()));
    ASSERT_EQ(ink.strokes()->size(), 2u);
    const auto page0 = ink.strokesOn(PdfPageAnchor{0});
    const auto page1 = ink.strokesOn(PdfPageAnchor{1});
    ASSERT_EQ(page0.size(), 1u);
    ASSERT_EQ(page1.size(), 1u);
    EXPECT_LT(page1[0]->points[1], 0) << "page 1's piece starts above the page, at the joint";
    EXPECT_EQ(view->uiState().controlsShown(), controlsBefore) << "a stroke is no tap";
    EXPECT_TRUE(app.find<Gtk::Button>("annotation_undo").get_sensitive());
    // One undo step for both pieces.
    app.press("annotation_undo");
    EXPECT_TRUE(ink.strokes()->empty());
    app.press("annotation_redo");
    EXPECT_EQ(ink.strokes()->size(), 2u);

    // The eraser pressed just under page 1's top edge also takes page 0's piece.
    app.press("annotation_tool_eraser");
    EXPECT_EQ(ink.ink(), AnnotationInk::eraser);
    const PageRect b = view->viewer().pdfView()->layout().pages.at(1);
    const double x = b.left + b.width / 2;
    app.drag(*view, {{x, b.top + 0.5}});
    EXPECT_TRUE(ink.strokesOn(PdfPageAnchor{0}).empty());
    app.press("annotation_undo");
    EXPECT_EQ(ink.strokes()->size(), 2u);

    // The panel: a preset closes it; the hue bar's ends and middle.
    app.press("annotation_color_dot");
    EXPECT_TRUE(island.pickerOpen());
    app.press("annotation_preset_2");
    EXPECT_FALSE(island.pickerOpen());
    EXPECT_EQ(ink.color(), 0xFF1E88E5u);
    EXPECT_EQ(ink.ink(), AnnotationInk::pen) << "a colour picks the pen after the eraser";
    app.press("annotation_color_dot");
    app.press("annotation_custom");
    ASSERT_TRUE(island.hueOpen());
    app.pump([] { return true; });
    auto& hue = app.find<Gtk::Widget>("annotation_hue");
    island.hueAt(hue.get_allocated_width());
    EXPECT_EQ(ink.color(), 0xFFFF0000u);
    island.hueAt(hue.get_allocated_width() / 2.0);
    EXPECT_EQ(ink.color(), 0xFF00FFFFu);
    EXPECT_TRUE(island.pickerOpen());
    auto& thickness = app.find<Gtk::Scale>("annotation_thickness");
    thickness.set_value(1);
    EXPECT_EQ(ink.width(), 0.02);
    thickness.set_value(0);
    EXPECT_EQ(ink.width(), 0.0015);
    thickness.set_value(0.006);
    writeWindowPng(app.window, "annotations", "wide_panel_light");

    // A press on the page closes the panel and still draws.
    app.drag(*view, {{x, b.top + 100}, {x + 60, b.top + 120}});
    EXPECT_FALSE(island.pickerOpen());
    EXPECT_EQ(ink.strokes()->size(), 3u);
    writeWindowPng(app.window, "annotations", "wide_bar_light");

    // Done stores the ink and ends the mode.
    app.press("annotation_done");
    EXPECT_FALSE(ink.drawing());
    EXPECT_TRUE(view->viewer().pdfView()->navigable());
    ASSERT_TRUE(app.pump([&] { return app.stored("v1").size() == 3; }));

    // Leave and come back: the ink is there.
    app.scope->get(appRouterProvider).back();
    app.pump([&] { return findNamedWidget<ScoreDetailView>(app.root->widget(), "score_detail_view") == nullptr; });
    view = &app.open();
    ASSERT_TRUE(app.pump([&] { return view->viewer().annotations().strokes()->size() == 3; }));

    // Unsaved ink is stored under its version when the version changes.
    app.press("annotation_open");
    app.drag(*view, {{x, b.top + 200}, {x + 30, b.top + 230}});
    EXPECT_TRUE(view->viewer().annotations().unsaved());
    view->switchVersion(app.textUuid);
    ASSERT_TRUE(app.pump([&] { return app.stored("v1").size() == 4; }));
    EXPECT_TRUE(view->viewer().annotations().strokes()->empty());
    EXPECT_FALSE(view->viewer().annotations().drawing());
}

TEST(PdfInkGuiTest, LeavingStoresUnsavedInkAndEscIsDone) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    InkScreen app(1280, 720);
    ScoreDetailView& view = app.open();
    app.press("annotation_open");
    app.drag(view, acrossTheEdge(*view.viewer().pdfView()));
    // Esc in annotation mode is Done: saved, and the screen stays.
    focusWindowOf(app.window);
    pressKey(GDK_KEY_Escape);
    pumpIdle();
    EXPECT_FALSE(view.viewer().annotations().drawing());
    ASSERT_TRUE(app.pump([&] { return app.stored("v1").size() == 2; }));
    EXPECT_NE(findNamedWidget<ScoreDetailView>(app.root->widget(), "score_detail_view"), nullptr);

    app.press("annotation_open");
    const PageRect a = view.viewer().pdfView()->layout().pages.at(0);
    app.drag(view, {{a.left + 100, a.top + 100}, {a.left + 140, a.top + 140}});
    ASSERT_EQ(view.viewer().annotations().strokes()->size(), 3u);
    app.scope->get(appRouterProvider).back();
    ASSERT_TRUE(app.pump([&] { return app.stored("v1").size() == 3; }));
}

TEST(PdfInkGuiTest, ToolBarPictures) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    const struct {
        const char* name;
        int width, height;
        const char* locale;
        AppThemeMode mode;
    } shots[] = {
        {"narrow_light_en", 360, 640, "en", AppThemeMode::light},
        {"narrow_dark_es", 360, 640, "es", AppThemeMode::dark},
        {"wide_dark_it", 1280, 720, "it", AppThemeMode::dark},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        InkScreen app(shot.width, shot.height, shot.locale, shot.mode);
        ScoreDetailView& view = app.open();
        writeWindowPng(app.window, "annotations", std::string(shot.name) + "_start");
        EXPECT_EQ(app.find<Gtk::Button>("annotation_open").get_tooltip_text(),
                  std::string(shot.locale) == "es" ? "Anotaciones" : std::string(shot.locale) == "it" ? "Annotazioni"
                                                                                                     : "Annotations");
        app.press("annotation_open");
        app.press("annotation_tool_highlighter");
        app.drag(view, acrossTheEdge(*view.viewer().pdfView()));
        app.press("annotation_color_dot");
        app.press("annotation_custom");
        // The band lays itself out on the next frames.
        for (int i = 0; i < 10; ++i) app.pump([] { return true; });
        EXPECT_TRUE(view.viewer().annotationIsland()->hueOpen());
        EXPECT_TRUE(app.find("annotation_hue").get_mapped());
        writeWindowPng(app.window, "annotations", std::string(shot.name) + "_panel");
        EXPECT_EQ(app.find<Gtk::Button>("annotation_done").get_tooltip_text(),
                  std::string(shot.locale) == "es" ? "Hecho" : std::string(shot.locale) == "it" ? "Fatto" : "Done");
    }
}

}  // namespace
}  // namespace bramet::test
