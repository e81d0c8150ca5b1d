// Ink on a ChordPro version from the first window: the song screen opens the
// sheet, the tool bar turns annotation mode on, a stroke drawn with pointer
// events on line 3 is anchored to a character of it; doubling the font size
// draws it twice as large from the same character, a transposition that
// widens a syllable moves it with its character; the eraser takes it, undo
// brings it back, and it is stored on Done and there again on reopening.
// Pictures go to <build>/screenshots/annotations/.

#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include <cmath>
#include <cstring>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/revealer.h>

#include "core/data/database_test_support.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "features/viewer/presentation/annotations/annotation_island.hpp"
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
#include "features/viewer/presentation/annotations/text_annotation_input.hpp"
#include "features/viewer/presentation/annotations/text_line_geometry.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "core/providers/steady_clock.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/widgets/sheet_canvas.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"
#include "features/viewer/presentation/annotations/ink_root_screen.hpp"

namespace bramet::test {
namespace {

// Line 3 holds "harbour", whose first letter gets the ink; [Em] over it grows
// to [F#m] at +2, which widens the syllable under it.
const char* kSong =
    "{title: Harbour Lights}\n"
    "{c: Verse}\n"
    "[G]Low tide [D]rolling in\n"
    "The [Em]harbour lights are [C]low\n"
    "[G]Sailing home a[D]gain\n"
    "We [C]sing the night a[G]way\n"
    "Over the water, calm and slow\n"
    "[G]Morning comes [D]around\n"
    "{c: Chorus}\n"
    "[C]Hold the [G]line\n"
    "[Am]Hold the [F]light\n"
    "[C]All the way [G]home\n";

constexpr int kLine = 3;
constexpr int kCharacter = 4;  // the h of "harbour"

struct TextInkScreen : InkRootScreen {
    TextInkScreen(int width, int height, const char* locale = "en", AppThemeMode mode = AppThemeMode::light) {
        auto t = std::chrono::system_clock::time_point{};
        save(Score({.uuid = "v1", .title = "Harbour Lights", .content = TextContent{kSong}, .createdAt = t,
                    .updatedAt = t}));
        show(width, height, locale, mode);
    }

    // Opens the song from the library and waits for its sheet's line marks.
    ScoreDetailView& open() {
        ScoreDetailView* view = openFirstSong();
        EXPECT_TRUE(pump([&] {
            return view->viewer().chordPro() && view->viewer().textInkInput() &&
                   !view->viewer().chordPro()->sheet().canvas().displayList().lineMarkers().empty();
        }));
        for (int i = 0; i < 10; ++i) pump([] { return true; });
        return *view;
    }

    // Annotation mode on, and the input laid over the sheet.
    TextAnnotationInput& startDrawing(ScoreDetailView& view) {
        press("annotation_open");
        auto* input = view.viewer().textInkInput();
        EXPECT_TRUE(pump([&] { return input->get_mapped() && input->get_allocated_height() > 100; }));
        return *input;
    }

    // A drag in the input's coordinates.
    void drag(TextAnnotationInput& input, const std::vector<std::pair<double, double>>& points) {
        guint32 time = ++clicks * 1000;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [x, y] = points[i];
            if (i == 0) {
                sendButton(input, GDK_BUTTON_PRESS, x, y, 1, time);
            } else {
                sendDragMotion(input, x, y, time + i * 10);
            }
            if (i + 1 == points.size()) sendButton(input, GDK_BUTTON_RELEASE, x, y, 1, time + i * 10 + 5);
        }
        pumpIdle();
    }

    // Waits until the tool bar has slid fully in (its revealer runs on frames).
    void waitForToolBar() {
        Gtk::Widget* w = &find("annotation_done");
        Gtk::Revealer* revealer = nullptr;
        for (; w && !revealer; w = w->get_parent()) revealer = dynamic_cast<Gtk::Revealer*>(w);
        ASSERT_NE(revealer, nullptr);
        EXPECT_TRUE(pump([&] { return revealer->get_child_revealed(); }));
        // A picture of the whole window lays out what the slide left pending.
        pixel(0, 0);
    }

    StrokeList stored() { return InkRootScreen::stored("v1"); }

    // The colour of a pixel of the window as drawn now.
    std::uint32_t pixel(double x, double y) {
        pumpIdle();
        window.check_resize();
        const int w = window.get_allocated_width(), h = window.get_allocated_height();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const auto* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        std::uint32_t argb = 0;
        std::memcpy(&argb, data + static_cast<int>(y) * stride + static_cast<int>(x) * 4, 4);
        cairo_surface_destroy(surface);
        return argb;
    }

};

// Line `line` of the sheet as the input sees it now.
CollectedLine collectedLineOf(TextAnnotationInput& input, int line) {
    for (const auto& l : input.lines()) {
        if (l.lineIndex == line) return l;
    }
    ADD_FAILURE() << "no line " << line;
    return {};
}

// Where a point of a stroke (em from its character) is in the window now,
// found through the sheet itself (the input has no window out of annotation mode).
std::pair<double, double> inkAt(TextInkScreen& app, ScoreDetailView& view, const AnnotationStroke& stroke,
                                std::size_t point) {
    auto& canvas = view.viewer().chordPro()->sheet().canvas();
    const auto anchor = std::get<TextLineAnchor>(stroke.anchor);
    CollectedLine line;
    for (const auto& l : collectAnnotationLines(canvas, canvas)) {
        if (l.lineIndex == anchor.line) line = l;
    }
    EXPECT_NE(line.marker, nullptr) << "no line " << anchor.line;
    if (!line.marker) return {0, 0};
    TextLineGeometry geometry(canvas.displayList(), *line.marker, canvas.textCache(), canvas.families());
    const auto origin = geometry.charOrigin(anchor.character.value_or(-1)).value_or(InkPoint{});
    int wx = 0, wy = 0;
    canvas.translate_coordinates(app.window, 0, 0, wx, wy);
    return {wx + line.rect.x + origin.x + stroke.points[2 * point] * line.fontSize,
            wy + line.rect.y + origin.y + stroke.points[2 * point + 1] * line.fontSize};
}

bool reddish(std::uint32_t argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return r > 150 && g < 120 && b < 120;
}

void openSettings(TextInkScreen& app) {
    app.press("score_detail_more");
    ASSERT_TRUE(app.pump([&] { return findNamedWidget<Gtk::Widget>(app.root->widget(), "viewer_font_larger"); }));
}

void closeSettings(TextInkScreen& app) {
    app.scope->get(sheetHostProvider).handleEscape();
    app.pump([&] { return !findNamedWidget<Gtk::Widget>(app.root->widget(), "viewer_font_larger"); });
    for (int i = 0; i < 10; ++i) app.pump([] { return true; });
}

TEST(TextInkGuiTest, InkStaysWithItsCharacterThroughSizeAndTransposition) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    TextInkScreen app(1280, 900);
    ScoreDetailView* view = &app.open();
    auto& ink = view->viewer().annotations();
    ASSERT_TRUE(view->viewer().annotationIsland()->get_visible()) << "the tool bar shows over a ChordPro sheet";
    auto* input = &app.startDrawing(*view);
    ASSERT_TRUE(ink.drawing());

    // A stroke from just right of the h of "harbour", down and to the right.
    auto& canvas = view->viewer().chordPro()->sheet().canvas();
    const auto line = collectedLineOf(*input, kLine);
    TextLineGeometry geometry(canvas.displayList(), *line.marker, canvas.textCache(), canvas.families());
    const auto h = geometry.charOrigin(kCharacter).value();
    const double x0 = line.rect.x + h.x + 2, y0 = line.rect.y + h.y + 6;
    app.drag(*input, {{x0, y0}, {x0 + 20, y0 + 4}, {x0 + 40, y0 + 8}, {x0 + 60, y0 + 12}});
    ASSERT_EQ(ink.strokes()->size(), 1u);
    const auto stroke = ink.strokes()->front();
    EXPECT_EQ(std::get<TextLineAnchor>(stroke->anchor), (TextLineAnchor{kLine, kCharacter}));
    EXPECT_NEAR(stroke->width, 0.16, 1e-9);
    ASSERT_EQ(stroke->points.size(), 8u);
    EXPECT_NEAR(stroke->points[0], 2.0 / line.fontSize, 1e-4);
    auto [mx, my] = inkAt(app, *view, *stroke, 2);
    EXPECT_TRUE(reddish(app.pixel(mx, my)));
    app.waitForToolBar();
    writeWindowPng(app.window, "annotations", "text_wide_light_drawn");

    // Twice the font size: twice as far from the same character.
    openSettings(app);
    for (int i = 0; i < 16; ++i) app.press("viewer_font_larger");
    closeSettings(app);
    ASSERT_DOUBLE_EQ(collectedLineOf(*input, kLine).fontSize, 2 * line.fontSize);
    const auto big = inkAt(app, *view, *stroke, 2);
    EXPECT_TRUE(reddish(app.pixel(big.first, big.second)));
    const auto bigStart = inkAt(app, *view, *stroke, 0);
    // The third point was drawn 40 px right of the first.
    EXPECT_NEAR(big.first - bigStart.first, 80, 0.5);
    writeWindowPng(app.window, "annotations", "text_wide_light_bigger");

    // +2: [Em] becomes [F#m] and the syllable under it moves; the ink moves with it.
    openSettings(app);
    app.press("viewer_transpose_up");
    app.press("viewer_transpose_up");
    closeSettings(app);
    const auto moved = inkAt(app, *view, *stroke, 2);
    EXPECT_TRUE(reddish(app.pixel(moved.first, moved.second)));

    // The eraser over the stroke takes it; undo brings it back.
    app.press("annotation_tool_eraser");
    int wx = 0, wy = 0;
    input->translate_coordinates(app.window, 0, 0, wx, wy);
    app.drag(*input, {{moved.first - wx, moved.second - wy}});
    EXPECT_TRUE(ink.strokes()->empty());
    app.press("annotation_undo");
    ASSERT_EQ(ink.strokes()->size(), 1u);

    // Done stores it; leaving and coming back shows it again.
    app.press("annotation_done");
    EXPECT_FALSE(ink.drawing());
    ASSERT_TRUE(app.pump([&] { return app.stored().size() == 1; }));
    app.scope->get(appRouterProvider).back();
    app.pump([&] { return findNamedWidget<ScoreDetailView>(app.root->widget(), "score_detail_view") == nullptr; });
    view = &app.open();
    ASSERT_TRUE(app.pump([&] { return view->viewer().annotations().strokes()->size() == 1; }));
    const auto back = view->viewer().annotations().strokes()->front();
    const auto again = inkAt(app, *view, *back, 2);
    EXPECT_TRUE(reddish(app.pixel(again.first, again.second)));
}

TEST(TextInkGuiTest, StrokesPickTheirLineAndCharacter) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    TextInkScreen app(1280, 900);
    ScoreDetailView& view = app.open();
    auto& ink = view.viewer().annotations();
    auto& input = *view.viewer().textInkInput();
    // Out of annotation mode the input has no window: what the song page lays
    // over the viewer (the first-run tutorial) keeps its clicks.
    EXPECT_FALSE(input.get_mapped());
    app.startDrawing(view);
    const auto lines = input.lines();
    ASSERT_GE(lines.size(), 4u);
    const auto first = lines.front();
    const auto third = collectedLineOf(input, kLine);
    const auto fourth = collectedLineOf(input, kLine + 1);
    struct Case {
        const char* name;
        double x, y;
        TextLineAnchor anchor;
    };
    const Case cases[] = {
        // The header is above the first line.
        {"above the first line: the first line", first.rect.x + 1, first.rect.y - 30,
         {first.lineIndex, first.marker->runCount > 0 ? std::optional<int>(0) : std::nullopt}},
        {"right of the end: the last character", third.rect.right() - 2, third.rect.y + third.rect.height - 8,
         {kLine, 25}},
        {"on the top edge of the line below", fourth.rect.x + 1, fourth.rect.y + 0.5, {kLine + 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = ink.strokes()->size();
        // A tap: a dot.
        app.drag(input, {{c.x, c.y}});
        ASSERT_EQ(ink.strokes()->size(), before + 1);
        EXPECT_EQ(std::get<TextLineAnchor>(ink.strokes()->back()->anchor), c.anchor);
        EXPECT_EQ(ink.strokes()->back()->points.size(), 2u);
    }
    // A move under half a pixel adds no point.
    app.drag(input, {{third.rect.x + 10, third.rect.y + 30}, {third.rect.x + 10.3, third.rect.y + 30.2}});
    EXPECT_EQ(ink.strokes()->back()->points.size(), 2u);
    // A second finger during a stroke drops it.
    const std::size_t before = ink.strokes()->size();
    input.pointerDown(7, third.rect.x + 10, third.rect.y + 30);
    input.pointerMove(7, third.rect.x + 40, third.rect.y + 30);
    ink.setNavigating(true);
    input.pointerUp(7, false);
    ink.setNavigating(false);
    EXPECT_EQ(ink.strokes()->size(), before);
    // A cancelled pointer adds nothing.
    input.pointerDown(8, third.rect.x + 10, third.rect.y + 30);
    input.pointerUp(8, true);
    EXPECT_EQ(ink.strokes()->size(), before);
    // An eraser tap that hits nothing leaves the history alone.
    app.press("annotation_tool_eraser");
    const bool couldRedo = ink.canRedo();
    app.drag(input, {{5, 5}});
    EXPECT_EQ(ink.strokes()->size(), before);
    EXPECT_EQ(ink.canRedo(), couldRedo);
    app.press("annotation_undo");
    EXPECT_EQ(ink.strokes()->size(), before - 1) << "the eraser made no undo step of its own";
    app.press("annotation_done");
    EXPECT_FALSE(input.get_mapped());
}

TEST(TextInkGuiTest, Pictures) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    const struct {
        const char* name;
        int width, height;
        const char* locale;
        AppThemeMode mode;
        bool fit;  // fit to screen: two columns in a wide window
    } shots[] = {
        {"text_narrow_light_en", 360, 720, "en", AppThemeMode::light, false},
        {"text_narrow_dark_es", 360, 720, "es", AppThemeMode::dark, false},
        {"text_wide_dark_it_columns", 1280, 720, "it", AppThemeMode::dark, true},
        {"text_wide_light_en_columns", 1280, 720, "en", AppThemeMode::light, true},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        TextInkScreen app(shot.width, shot.height, shot.locale, shot.mode);
        ScoreDetailView& view = app.open();
        if (shot.fit) {
            openSettings(app);
            app.press("viewer_fit_to_screen");
            closeSettings(app);
        }
        auto& input = app.startDrawing(view);
        // A loop round "harbour" with the pen, a highlighted line below it.
        const auto third = collectedLineOf(input, kLine);
        const double cy = third.rect.y + third.rect.height * 0.7;
        std::vector<std::pair<double, double>> loop;
        for (int i = 0; i <= 24; ++i) {
            const double a = i * 2 * 3.14159265 / 24;
            loop.push_back({third.rect.x + 70 + 40 * std::cos(a), cy + 14 * std::sin(a)});
        }
        app.drag(input, loop);
        app.press("annotation_tool_highlighter");
        const auto fourth = collectedLineOf(input, kLine + 1);
        const double hy = fourth.rect.y + fourth.rect.height * 0.7;
        app.drag(input, {{fourth.rect.x + 2, hy}, {fourth.rect.x + 120, hy}});
        EXPECT_EQ(view.viewer().annotations().strokes()->size(), 2u);
        app.waitForToolBar();
        writeWindowPng(app.window, "annotations", shot.name);
    }
}

}  // namespace
}  // namespace bramet::test
