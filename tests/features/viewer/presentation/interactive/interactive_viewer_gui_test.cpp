// The interactive viewer on the song screen, through the router on
// "/score/<uuid>" and the real root: a long text
// version with its island, autoscroll to the end, a page turn by Page Down,
// the metronome panel and the tempo sheet; a cairo-written PDF continuous
// and paged; a file that is no PDF; the island and the pages in the ink look
// and at twice the pixels. Timers are fake. Pictures go to
// <build>/screenshots/interactive/.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>
#include <gtkmm/scrolledwindow.h>

#include <filesystem>
#include <fstream>

#include "core/data/database_test_support.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "features/listening/presentation/playback_clock.hpp"
#include "features/viewer/presentation/autoscroll/autoscroll_controller.hpp"
#include "features/viewer/presentation/metronome/metronome_controller.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/interactive/live_control_island.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"
#include "features/song/presentation/score_detail_top_bar.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "core/providers/steady_clock.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"
#include "support/score_pdf.hpp"
#include "support/x_input.hpp"

// Last: X11's macros (None, Status, ...) must not reach the headers above.
#include <gdk/gdkx.h>

namespace bramet::test {
namespace {

std::string longSong() {
    std::string text = "{title: Long Road}\n{artist: The Tides}\n";
    for (int verse = 1; verse <= 8; ++verse) {
        text += "{c: Verse " + std::to_string(verse) + "}\n";
        for (int line = 0; line < 6; ++line) text += "[G]Walking down the [C]long road [D]home again\n";
    }
    return text;
}

// A button of the song screen, pressed with a real click at its place.
// The strip's buttons show once the strip has its place, a moment after the
// song: a person waits until the button is there.
void interactiveViewerTap(Gtk::Widget* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return button->get_mapped(); })) << button->get_name();
    ASSERT_TRUE(clickAt(*button)) << button->get_name();
    pumpIdle();
}

void writeViewerPng(Gtk::Window& window, const std::string& name) { writeWindowPng(window, "interactive", name); }

struct ViewerRoute {
    LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    // Moves with the timers: each key below comes a second after the last.
    std::shared_ptr<SteadyClock> clock = std::make_shared<SteadyClock>();
    std::chrono::microseconds now{std::chrono::seconds(100)};
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<Gtk::Window> window;

    void store(ScoreContent content, std::optional<ScoreSettings> settings = std::nullopt) {
        auto preferences = std::make_shared<MemoryPreferencesStore>();
        preferences->flags[GestureCoachingOverlay::kScoreKey] = true;  // the song screen's tutorial was seen
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appDatabaseProvider.overrideWithValue(db), offlineCoverArt(), timerSourceProvider.overrideWithValue(timers),
            steadyClockProvider.overrideWithValue(clock), preferencesStoreProvider.overrideWithValue(preferences)});
        clock->now = [this] { return std::chrono::steady_clock::time_point(now); };
        auto t = std::chrono::system_clock::time_point{};
        Score score({.uuid = "v1", .title = "Long Road", .artist = "The Tides", .bpm = 96, .content = content,
                     .createdAt = t, .updatedAt = t});
        int pending = settings ? 2 : 1;
        scope->get(scoreRepositoryProvider).saveScore(score, [&](auto) { --pending; });
        if (settings) {
            settings->scoreId = "v1";
            scope->get(scoreSettingsRepositoryProvider).save(*settings, [&](auto) { --pending; });
        }
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return pending == 0; }));
    }

    InteractiveScoreViewer* open(int width, int height, AppThemeMode mode = AppThemeMode::light,
                                 const char* locale = "en", AppColorPalette palette = AppColorPalette::bramet) {
        AppearanceInputs look;
        look.mode = mode;
        look.palette = palette;
        root = std::make_unique<AppRoot>(*scope);
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window = std::make_unique<Gtk::Window>();
        window->set_size_request(width, height);
        window->add(root->widget());
        window->show_all();
        scope->get(appRouterProvider).go("/score/v1");
        InteractiveScoreViewer* viewer = nullptr;
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
            viewer = findNamedWidget<InteractiveScoreViewer>(root->widget(), "interactive_score_viewer");
            return viewer && viewer->inputs().score;
        }));
        pumpIdle();
        return viewer;
    }

    // The long text song at 360 x 640, laid out taller than its window;
    // null when it did not get there.
    InteractiveScoreViewer* openLongSong(std::optional<ScoreSettings> settings = std::nullopt) {
        store(TextContent{longSong()}, std::move(settings));
        auto* viewer = open(360, 640);
        if (!viewer || !viewer->chordPro()) return nullptr;
        auto& canvas = viewer->chordPro()->sheet().canvas();
        return pumpMainContextUntil(nullptr, [&] { return canvas.maxOffset() > 0; }) ? viewer : nullptr;
    }

    bool key(guint keyval) {
        now += std::chrono::seconds(1);
        GdkEventKey event{};
        event.type = GDK_KEY_PRESS;
        event.keyval = keyval;
        event.hardware_keycode = static_cast<guint16>(keyval & 0xff);
        const bool taken = scope->get(windowKeysProvider).press(event);
        event.type = GDK_KEY_RELEASE;
        scope->get(windowKeysProvider).release(event);
        return taken;
    }

    void close() {
        window->remove();
        root.reset();
        window.reset();
        scope.reset();
    }
};

void hold(Gtk::Widget& button) {
    // The Menu key on a stage button is the keyboard's hold.
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.keyval = GDK_KEY_Menu;
    event->key.window = static_cast<GdkWindow*>(g_object_ref(button.get_window()->gobj()));
    gtk_widget_event(button.gobj(), event);
    gdk_event_free(event);
}

TEST(InteractiveViewerGuiTest, TextVersionWithIslandAutoscrollTurnsAndTempo) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    ViewerRoute route;
    auto* viewer = route.openLongSong();
    ASSERT_NE(viewer, nullptr);
    auto& canvas = viewer->chordPro()->sheet().canvas();
    auto& island = viewer->island();
    EXPECT_EQ(island.contentKey(), "collapsed");
    EXPECT_TRUE(island.values().visible);
    EXPECT_TRUE(island.values().autoscrollPossible);
    writeViewerPng(*route.window, "text_island_collapsed_360x640_light");

    // Page Down turns to a whole line.
    EXPECT_TRUE(route.key(GDK_KEY_Page_Down));
    pumpIdle();
    const double turned = canvas.offset();
    EXPECT_GT(turned, 0);
    bool onALine = false;
    for (const auto& block : canvas.displayList().pageBlocks()) {
        if (std::abs(block.top - turned) < 0.5) onALine = true;
    }
    EXPECT_TRUE(onALine) << turned;
    route.timers->advance(std::chrono::milliseconds(500));
    // Page Up turns back to where it came from; Page Down again to the same line.
    EXPECT_TRUE(route.key(GDK_KEY_Page_Up));
    pumpIdle();
    EXPECT_DOUBLE_EQ(canvas.offset(), 0);
    route.timers->advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(route.key(GDK_KEY_Page_Down));
    pumpIdle();
    EXPECT_DOUBLE_EQ(canvas.offset(), turned);
    route.timers->advance(std::chrono::milliseconds(500));
    // Reading on hid the controls, the island with them; a tap on the sheet brings them back.
    EXPECT_FALSE(island.values().visible);
    auto* screen = findNamedWidget<ScoreDetailView>(route.root->widget(), "score_detail_view");
    ASSERT_NE(screen, nullptr);
    screen->sheetTapped();
    route.timers->advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(island.values().visible);
    EXPECT_TRUE(screen->topBar().shown());

    // Hold the autoscroll button: its panel; Faster reads 1.2x; 5 s later it closes.
    auto* autoscrollButton = findNamedWidget<Gtk::Button>(island, "live_autoscroll_button");
    ASSERT_NE(autoscrollButton, nullptr);
    hold(*autoscrollButton);
    EXPECT_EQ(island.contentKey(), "expandedAutoscroll");
    interactiveViewerTap(findNamedWidget<Gtk::Button>(island, "live_faster"));
    EXPECT_EQ(findNamedWidget<Gtk::Button>(island, "live_speed")->get_label(), "1.2x");
    writeViewerPng(*route.window, "text_island_autoscroll_360x640_light");
    route.timers->advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(island.contentKey(), "collapsed");

    // A tap starts autoscroll; it stops exactly at the end.
    interactiveViewerTap(autoscrollButton);
    EXPECT_TRUE(viewer->autoscroll().autoscrolling());
    EXPECT_TRUE(island.hintVisible());  // taught once
    // The top bar gets out of the way; the island stays with its pause.
    pumpIdle();
    EXPECT_FALSE(screen->topBar().shown());
    EXPECT_TRUE(island.values().visible);
    EXPECT_TRUE(island.values().autoscrolling);
    for (int i = 0; i < 400 && viewer->autoscroll().autoscrolling(); ++i) {
        route.timers->advance(std::chrono::milliseconds(1000));
    }
    EXPECT_FALSE(viewer->autoscroll().autoscrolling());
    EXPECT_DOUBLE_EQ(canvas.offset(), canvas.maxOffset());
    EXPECT_FALSE(island.hintVisible());

    // The metronome panel; the tempo steps stop at the limits.
    auto* metronomeButton = findNamedWidget<Gtk::Button>(island, "live_metronome_button");
    hold(*metronomeButton);
    EXPECT_EQ(island.contentKey(), "expandedMetronome");
    EXPECT_EQ(findNamedWidget<Gtk::Button>(island, "live_bpm")->get_label(), "96");
    auto& settings = route.scope->get(viewerSettingsProvider);
    settings.setBpm(350);
    interactiveViewerTap(findNamedWidget<Gtk::Button>(island, "live_bpm_up"));
    EXPECT_EQ(findNamedWidget<Gtk::Button>(island, "live_bpm")->get_label(), "350");
    interactiveViewerTap(findNamedWidget<Gtk::Button>(island, "live_panel_metronome"));
    EXPECT_TRUE(viewer->metronome().running());
    writeViewerPng(*route.window, "text_island_metronome_360x640_light");

    // The tempo number opens the tempo sheet; typed and applied, it stays.
    interactiveViewerTap(findNamedWidget<Gtk::Button>(island, "live_bpm"));
    pumpIdle();
    auto& sheets = route.scope->get(sheetHostProvider);
    ASSERT_TRUE(sheets.hasOpenSheet());
    auto* field = findNamedWidget<Gtk::Entry>(*sheets.topSheet(), "bpm_field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_text(), "350");
    field->set_text("90");
    writeViewerPng(*route.window, "tempo_sheet_360x640_light");
    interactiveViewerTap(findNamedWidget<Gtk::Button>(*sheets.topSheet(), "bpm_apply"));
    pumpIdle();
    EXPECT_EQ(settings.value().bpm, 90);
    EXPECT_EQ(findNamedWidget<Gtk::Button>(island, "live_bpm")->get_label(), "90");

    // Leaving the song leaves nothing running.
    route.scope->get(appRouterProvider).go("/");
    pumpIdle();
    route.timers->advance(std::chrono::milliseconds(10));
    EXPECT_EQ(findNamedWidget<InteractiveScoreViewer>(route.root->widget(), "interactive_score_viewer"), nullptr);
    route.close();
}

// The metronome panel and the tempo sheet opened from it, narrow and wide,
// light and dark, in each language.
TEST(InteractiveViewerGuiTest, ASpeedChangeWhileAutoscrollingKeepsItRunning) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    ViewerRoute route;
    auto* viewer = route.openLongSong();  // no speed of its own stored yet
    ASSERT_NE(viewer, nullptr);
    auto& canvas = viewer->chordPro()->sheet().canvas();
    auto& island = viewer->island();
    auto* autoscrollButton = findNamedWidget<Gtk::Button>(island, "live_autoscroll_button");
    ASSERT_NE(autoscrollButton, nullptr);
    interactiveViewerTap(autoscrollButton);
    ASSERT_TRUE(viewer->autoscroll().autoscrolling());
    route.timers->advance(std::chrono::milliseconds(3000));
    const double before = canvas.offset();
    EXPECT_GT(before, 0);

    // Faster, twice, from the held button's panel; each stores the speed with the version.
    for (const char* shown : {"1.2x", "1.4x"}) {
        hold(*autoscrollButton);
        ASSERT_EQ(island.contentKey(), "expandedAutoscroll");
        interactiveViewerTap(findNamedWidget<Gtk::Button>(island, "live_faster"));
        EXPECT_EQ(findNamedWidget<Gtk::Button>(island, "live_speed")->get_label(), shown);
        // The stored settings come back through the song's stream.
        pumpMainContextUntil(nullptr, [] { return false; }, 1);
        pumpIdle();
        EXPECT_TRUE(viewer->autoscroll().autoscrolling()) << "after " << shown;
        EXPECT_GE(canvas.offset(), before) << "after " << shown;
    }
    const double atSpeed = canvas.offset();
    route.timers->advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(viewer->autoscroll().autoscrolling());
    EXPECT_GT(canvas.offset(), atSpeed) << "it goes on scrolling";
    EXPECT_EQ(findNamedWidget<Gtk::Button>(island, "live_speed")->get_label(), "1.4x");
    route.close();
}

TEST(InteractiveViewerGuiTest, EscClosesAnOpenPanelBeforeItLeavesTheSong) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    ViewerRoute route;
    auto* viewer = route.openLongSong();
    ASSERT_NE(viewer, nullptr);
    auto& island = viewer->island();
    auto& router = route.scope->get(appRouterProvider);
    for (const char* panel : {"live_autoscroll_button", "live_metronome_button"}) {
        hold(*findNamedWidget<Gtk::Button>(island, panel));
        ASSERT_NE(island.contentKey(), "collapsed") << panel;
        EXPECT_TRUE(route.key(GDK_KEY_Escape)) << panel;
        EXPECT_EQ(island.contentKey(), "collapsed") << panel;
        EXPECT_EQ(router.location(), "/score/v1") << panel << ": the song stays";
    }
    // With every panel closed, Esc leaves the song as before.
    EXPECT_TRUE(route.key(GDK_KEY_Escape));
    pumpIdle();
    EXPECT_NE(router.location(), "/score/v1");
    route.close();
}

TEST(InteractiveViewerGuiTest, MetronomePanelAndTempoSheetLooks) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    const struct {
        const char* name;
        int width, height;
        AppThemeMode mode;
        const char* locale;
        const char* upTip;
    } shots[] = {{"360x640_dark", 360, 640, AppThemeMode::dark, "en", "Increase BPM"},
                 {"1280x720_light", 1280, 720, AppThemeMode::light, "en", "Increase BPM"},
                 {"1280x720_dark", 1280, 720, AppThemeMode::dark, "es", "Aumentar BPM"},
                 {"1280x720_light_it", 1280, 720, AppThemeMode::light, "it", "Aumenta BPM"}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        ViewerRoute route;
        route.store(TextContent{longSong()});
        auto* viewer = route.open(shot.width, shot.height, shot.mode, shot.locale);
        ASSERT_NE(viewer, nullptr);
        hold(*findNamedWidget<Gtk::Button>(viewer->island(), "live_metronome_button"));
        writeViewerPng(*route.window, std::string("text_island_metronome_") + shot.name);
        auto* bpm = findNamedWidget<Gtk::Button>(viewer->island(), "live_bpm");
        EXPECT_EQ(findNamedWidget<Gtk::Button>(viewer->island(), "live_bpm_up")->get_tooltip_text(), shot.upTip);

        interactiveViewerTap(bpm);
        pumpIdle();
        auto& sheets = route.scope->get(sheetHostProvider);
        ASSERT_TRUE(sheets.hasOpenSheet());
        EXPECT_EQ(findNamedWidget<Gtk::Entry>(*sheets.topSheet(), "bpm_field")->get_text(), "96");
        // Nothing of the sheet runs off the window's right edge.
        for (const char* name : {"bpm_plus", "bpm_apply", "bpm_chip"}) {
            auto* widget = findNamedWidget<Gtk::Widget>(*sheets.topSheet(), name);
            int x = 0, y = 0;
            ASSERT_TRUE(widget->translate_coordinates(*route.window, widget->get_allocated_width(), 0, x, y));
            EXPECT_LE(x, shot.width - 16) << name;
        }
        writeViewerPng(*route.window, std::string("tempo_sheet_") + shot.name);
        route.close();
    }
}

// Makes the windows opened from here on draw at `scale` device pixels per
// pixel, as GDK_SCALE does; back to 1 when it goes.
class WindowScale {
public:
    explicit WindowScale(int scale) {
        GdkDisplay* display = gdk_display_get_default();
        _x11 = GDK_IS_X11_DISPLAY(display);
        if (_x11 && scale != 1) gdk_x11_display_set_window_scale(display, scale);
    }
    ~WindowScale() {
        if (_x11) gdk_x11_display_set_window_scale(gdk_display_get_default(), 1);
    }
    bool applied() const { return _x11; }

private:
    bool _x11 = false;
};

// The autoscroll panel over the text sheet and the continuous PDF pages at
// twice the pixels and in the ink look.
TEST(InteractiveViewerGuiTest, ScaledAndInkLooks) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    enum class Panel { none, autoscroll, metronome };
    const struct {
        const char* name;
        int width, height;
        AppThemeMode mode;
        AppColorPalette palette;
        const char* locale;
        bool pdf;
        Panel panel;
        int scale;
    } shots[] = {
        {"text_island_autoscroll_360x640_light", 360, 640, AppThemeMode::light, AppColorPalette::bramet, "en", false,
         Panel::autoscroll, 2},
        {"pdf_continuous_1280x720_light", 1280, 720, AppThemeMode::light, AppColorPalette::bramet, "en", true,
         Panel::none, 2},
        {"text_island_autoscroll_420x720_ink_it", 420, 720, AppThemeMode::light, AppColorPalette::mono, "it", false,
         Panel::autoscroll, 1},
        {"text_island_metronome_1280x720_ink", 1280, 720, AppThemeMode::light, AppColorPalette::mono, "en", false,
         Panel::metronome, 1},
        {"pdf_continuous_1280x720_ink", 1280, 720, AppThemeMode::light, AppColorPalette::mono, "en", true,
         Panel::none, 1},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        WindowScale scale(shot.scale);
        if (shot.scale != 1 && !scale.applied()) continue;  // not on X11: no way to force the scale
        ViewerRoute route;
        if (shot.pdf) {
            route.store(PdfContent{writeScorePdf(route.file.folder() / "score.pdf", 3).string(), std::nullopt});
        } else {
            route.store(TextContent{longSong()});
        }
        auto* viewer = route.open(shot.width, shot.height, shot.mode, shot.locale, shot.palette);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(route.window->get_scale_factor(), shot.scale);
        if (shot.pdf) {
            route.scope->get(viewerSettingsProvider).setPdfContinuous("v1", true);
            PdfView* view = nullptr;
            // Sharp means rendered at the window's device scale.
            ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
                view = viewer->pdfView();
                return view && view->ready() && !viewer->pagedPdf() && view->pageSharp(0) && view->pageSharp(1);
            }));
            EXPECT_EQ(view->ink(), shot.palette == AppColorPalette::mono);
        }
        if (shot.panel == Panel::metronome) {
            hold(*findNamedWidget<Gtk::Button>(viewer->island(), "live_metronome_button"));
            EXPECT_EQ(viewer->island().contentKey(), "expandedMetronome");
        }
        if (shot.panel == Panel::autoscroll) {
            hold(*findNamedWidget<Gtk::Button>(viewer->island(), "live_autoscroll_button"));
            EXPECT_EQ(viewer->island().contentKey(), "expandedAutoscroll");
        }
        writeViewerPng(*route.window, shot.name);
        route.close();
    }
}

TEST(InteractiveViewerGuiTest, PdfContinuousThenPagedAndADamagedFile) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    ViewerRoute route;
    const auto pdf = writeScorePdf(route.file.folder() / "score.pdf", 3);
    route.store(PdfContent{pdf.string(), std::nullopt});
    auto* viewer = route.open(1280, 720);
    ASSERT_NE(viewer, nullptr);
    PdfView* view = nullptr;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        view = viewer->pdfView();
        return view && view->ready() && view->pageSharp(0);
    }));
    EXPECT_EQ(view->layout().pages.size(), 3u);
    // Paged by default (the app's default paging is off): a page per screen,
    // no autoscroll, a turn puts the next page where the first one stood
    // (in the middle of the room the host's bars leave).
    ASSERT_TRUE(viewer->pagedPdf());
    EXPECT_FALSE(viewer->island().values().autoscrollPossible);
    writeViewerPng(*route.window, "pdf_paged_1280x720_light");
    const double firstOnScreen = view->layout().pages[0].top - view->offset();
    EXPECT_TRUE(route.key(GDK_KEY_Page_Down));
    pumpIdle();
    const auto& second = view->layout().pages[1];
    EXPECT_NEAR(second.top - view->offset(), firstOnScreen, 1);
    route.timers->advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view->pageSharp(1); }));

    // Continuous: the pages stacked, a turn moves by 85 % of the view.
    route.scope->get(viewerSettingsProvider).setPdfContinuous("v1", true);
    pumpIdle();
    ASSERT_FALSE(viewer->pagedPdf());
    EXPECT_TRUE(viewer->island().values().autoscrollPossible);
    view->moveCentreTo(view->viewportHeight() / 2);
    const double before = view->centreY();
    EXPECT_TRUE(route.key(GDK_KEY_Page_Down));
    pumpIdle();
    EXPECT_NEAR(view->centreY() - before, 0.85 * view->viewportHeight(), 1);
    route.timers->advance(std::chrono::milliseconds(500));
    view->moveCentreTo(view->viewportHeight() / 2);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return view->pageSharp(0); }));
    writeViewerPng(*route.window, "pdf_continuous_1280x720_light");
    route.close();

    // Not a PDF: a centred message with the reason; nothing else changes.
    ViewerRoute broken;
    const auto notPdf = broken.file.folder() / "notes.pdf";
    { std::ofstream(notPdf) << "just some text"; }
    broken.store(PdfContent{notPdf.string(), std::nullopt});
    auto* failed = broken.open(360, 640, AppThemeMode::dark);
    ASSERT_NE(failed, nullptr);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return failed->message().has_value(); }));
    EXPECT_EQ(*failed->message(), "This PDF cannot be opened: the file is damaged or is not a PDF.");
    writeViewerPng(*broken.window, "pdf_damaged_360x640_dark");
    broken.close();
}

}  // namespace
}  // namespace bramet::test

namespace bramet::test {
namespace {

// Whether the canvas's top row, as the window shows it, is one plain colour
// (its left 300 pixels, past the margin).
bool topRowIsPlain(Gtk::Window& window, Gtk::Widget& canvas) {
    // The window drawn as it shows now: a turn can leave a layout pending,
    // and a window drawn before it lays itself out shows no real frame.
    settleLayout(window);
    int left = 0, top = 0;
    canvas.translate_coordinates(*window.get_child(), 0, 0, left, top);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(),
                                               window.get_allocated_height());
    gtk_widget_draw(GTK_WIDGET(window.gobj()), Cairo::Context::create(surface)->cobj());
    auto picture = Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, surface->get_width(),
                                                          surface->get_height()));
    const int channels = picture->get_n_channels();
    const guint8* row = picture->get_pixels() + top * picture->get_rowstride();
    const guint8* first = row + (left + 8) * channels;
    // A window that drew nothing is not a plain row.
    if (channels == 4 && first[3] != 255) return false;
    for (int x = left + 8; x < left + 300; ++x) {
        const guint8* p = row + x * channels;
        if (p[0] != first[0] || p[1] != first[1] || p[2] != first[2]) return false;
    }
    return true;
}

// Forward turns with the guitar strip pinned over the top of the view: every
// line of the song is wholly readable on some page, none is turned past
// under the strip.
TEST(InteractiveViewerGuiTest, PageTurnsUnderThePinnedStripSkipNoLine) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    ViewerRoute route;
    auto* viewer =
        route.openLongSong(ScoreSettings{.showChordDiagrams = true, .instrumentMode = InstrumentMode::guitar});
    ASSERT_NE(viewer, nullptr);
    auto& canvas = viewer->chordPro()->sheet().canvas();
    // The strip lays its buttons out again once it has its place: aim at
    // the pin that stays.
    auto* pin = findNamedWidget<Gtk::Button>(*viewer, "chord_strip_pin");
    for (int look = 0; look < 5 && pin && !settles(*pin); ++look) {
        pin = findNamedWidget<Gtk::Button>(*viewer, "chord_strip_pin");
    }
    ASSERT_NE(pin, nullptr);
    interactiveViewerTap(pin);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return canvas.pinnedBand().has_value(); }));
    pumpIdle();
    const double band = canvas.pinnedBand()->height;
    EXPECT_GT(band, 100);
    const auto blocks = canvas.displayList().pageBlocks();
    std::vector<bool> seen(blocks.size(), false);
    // The band stands under the top bar while the bar shows.
    const auto bandBottom = [&] { return canvas.pinnedTop() + band; };
    auto look = [&] {
        const double top = canvas.offset() + (canvas.pinnedBandShift() ? bandBottom() : 0);
        const double bottom =
            canvas.offset() + canvas.viewportHeight() - (viewer->island().values().visible ? 72 : 0);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const double blockTop = canvas.insets().top + blocks[i].top;
            if (blockTop >= top - 0.5 && blockTop + blocks[i].height <= bottom + 0.5) seen[i] = true;
        }
    };
    look();
    int turns = 0;
    double before = -1;
    while (turns < 60 && canvas.offset() > before) {
        before = canvas.offset();
        route.key(GDK_KEY_Page_Down);
        ++turns;
        route.timers->advance(std::chrono::milliseconds(500));
        pumpIdle();
        look();
        if (turns == 2) writeViewerPng(*route.window, "pinned_strip_turned_360x640_light");
        // Whole offset or not, nothing of the lines behind the band shows through its top row.
        if (canvas.pinnedBandShift() && canvas.pinnedTop() == 0) {
            EXPECT_TRUE(topRowIsPlain(*route.window, canvas)) << "turn " << turns << " at " << canvas.offset();
        }
        // The turn's next line starts right under the band: none stands half hidden
        // by it (the song's end may stop a turn short of that).
        if (canvas.offset() < canvas.maxOffset() - 1) {
            for (const auto& block : blocks) {
                const double top = canvas.insets().top + block.top - canvas.offset();
                EXPECT_FALSE(top < bandBottom() - 0.5 && top + block.height > bandBottom() + 0.5)
                    << "turn " << turns << ": a line from " << top << " to " << top + block.height
                    << " under the band to " << bandBottom();
            }
        }
    }
    EXPECT_GT(turns, 3);
    EXPECT_NEAR(canvas.offset(), canvas.maxOffset(), 1);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].lineIndex) EXPECT_TRUE(seen[i]) << "line at " << blocks[i].top << " never read";
    }
    route.close();
}

// A page-turner pedal held down sends auto-repeated Page Downs: the song
// turns one page, and none of the repeats, nor the release, reaches the
// sheet's own keys.
TEST(InteractiveViewerGuiTest, AHeldPedalTurnsOnePage) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    ViewerRoute route;
    route.store(TextContent{longSong()});
    auto* viewer = route.open(1280, 720, AppThemeMode::dark, "it");
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->chordPro(), nullptr);
    auto& canvas = viewer->chordPro()->sheet().canvas();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return canvas.maxOffset() > 0; }));
    WindowKeys& keys = route.scope->get(windowKeysProvider);
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.keyval = GDK_KEY_Page_Down;
    event.hardware_keycode = 117;
    EXPECT_TRUE(keys.press(event));
    pumpIdle();
    const double turned = canvas.offset();
    EXPECT_GT(turned, 0);
    for (int repeat = 0; repeat < 4; ++repeat) {
        // Each repeat a second later: far past the bounce window.
        route.now += std::chrono::seconds(1);
        route.timers->advance(std::chrono::milliseconds(1000));
        EXPECT_TRUE(keys.press(event)) << "repeat " << repeat;
        pumpIdle();
    }
    event.type = GDK_KEY_RELEASE;
    EXPECT_TRUE(keys.release(event));
    pumpIdle();
    EXPECT_DOUBLE_EQ(canvas.offset(), turned);
    writeViewerPng(*route.window, "held_pedal_one_turn_1280x720_dark_it");
    route.close();
}

// The song screen's recording: a drag of the sheet while following shows
// where the recording would jump to, the release takes the bubble away; a
// stalled player with a known length shows the waiting note, in the app's
// language.
TEST(InteractiveViewerGuiTest, FollowModeShowsTheSeekBubbleAndTheStallNote) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    ViewerRoute route;
    auto* viewer = route.openLongSong();
    ASSERT_NE(viewer, nullptr);
    auto* clock = viewer->inputs().playbackClock;
    ASSERT_NE(clock, nullptr);
    auto* column = findNamedWidget<Gtk::Box>(*viewer, "viewer_overlay_column");
    ASSERT_NE(column, nullptr);
    auto* bubble = findNamedWidget<SeekBubble>(*viewer, "seek_bubble");
    ASSERT_NE(bubble, nullptr);
    EXPECT_FALSE(bubble->get_visible());
    EXPECT_EQ(findNamedWidget<StallNote>(*viewer, "stall_note"), nullptr);

    clock->update({.position = std::chrono::seconds(0), .duration = std::chrono::seconds(200), .playing = true});
    ASSERT_TRUE(viewer->autoscroll().following());
    auto& canvas = viewer->chordPro()->sheet().canvas();
    auto& autoscroll = viewer->autoscroll();
    autoscroll.setDragging(true);
    canvas.jumpTo(canvas.maxOffset() / 2);
    autoscroll.dragMoved();
    pumpIdle();
    EXPECT_TRUE(bubble->get_visible());
    EXPECT_EQ(bubble->label().get_text(), "→ 1:40");
    EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return bubble->get_mapped() && bubble->get_allocated_height() > 10; }));
    writeViewerPng(*route.window, "follow_seek_bubble_360x640_light");
    autoscroll.setDragging(false);
    EXPECT_FALSE(bubble->get_visible());

    // The cue of the recording's position lights its line; a recorder's times stand beside their lines.
    const auto lines = canvas.displayList().pageBlocks();
    ASSERT_GT(lines.size(), 5u);
    const int third = *lines[4].lineIndex;
    clock->setCues(std::make_shared<const std::vector<ListenCue>>(
        std::vector<ListenCue>{{std::chrono::seconds(0), *lines[1].lineIndex}, {std::chrono::seconds(1), third}}));
    clock->update({.position = std::chrono::seconds(2)});
    EXPECT_EQ(canvas.cueLine(), third);
    auto recorder = std::make_shared<CueRecorder>();
    viewer->cueRecorder().set(recorder);
    recorder->record(third, 65'000);
    recorder->record(third, 70'000);
    EXPECT_EQ(canvas.cueStamps(), (std::map<int, std::string>{{third, "1:05"}}));
    viewer->cueRecorder().set(nullptr);
    EXPECT_TRUE(canvas.cueStamps().empty());

    clock->setStalled(true);
    pumpIdle();
    auto* note = findNamedWidget<StallNote>(*viewer, "stall_note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->label().get_text(), "YouTube is waiting: an ad or loading");
    route.scope->get(appMessagesProvider).setLocale("it");
    pumpIdle();
    note = findNamedWidget<StallNote>(*viewer, "stall_note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->label().get_text(), "YouTube è in attesa: pubblicità o caricamento");
    writeViewerPng(*route.window, "follow_stall_note_360x640_light_it");
    clock->setStalled(false);
    pumpIdle();
    EXPECT_EQ(findNamedWidget<StallNote>(*viewer, "stall_note"), nullptr);
    route.close();
}

// Two fingers on the sheet resize the text: while they are down the sheet
// is not dragged along; lifting one gives scrolling back.
TEST(InteractiveViewerGuiTest, APinchHoldsTheSheetStill) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    ViewerRoute route;
    auto* viewer = route.openLongSong();
    ASSERT_NE(viewer, nullptr);
    auto& canvas = viewer->chordPro()->sheet().canvas();
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(canvas.get_parent());
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(scroller->get_kinetic_scrolling());
    viewer->pointerDown();
    viewer->pointerDown();
    EXPECT_TRUE(route.scope->get(isPinchingProvider).value());
    EXPECT_FALSE(scroller->get_kinetic_scrolling());
    viewer->pointerUp();
    EXPECT_FALSE(route.scope->get(isPinchingProvider).value());
    EXPECT_TRUE(scroller->get_kinetic_scrolling());
    route.close();
}

}  // namespace
}  // namespace bramet::test
