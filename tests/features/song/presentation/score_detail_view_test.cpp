// The song screen end to end through the real root: the router opens
// "/score/<uuid>" from a library row, the screen reads the version and its
// stored settings, and the sheet shows chords over their syllables, bar
// measures, section labels and tab staves. Pictures go to
// <build>/screenshots/song/.

#include "features/song/presentation/score_detail_view.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/window.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "core/data/database_test_support.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/viewer/presentation/widgets/sheet_canvas.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/offline_cover_art.hpp"
#include "support/main_loop_pump.hpp"
#include "support/fake_timer_source.hpp"
#include "core/layout/pane_scope.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/scrub_menu_card.hpp"
#include "core/router/router.hpp"
#include "features/library/presentation/home/example_song.hpp"
#include "features/song/presentation/score_detail_route.hpp"
#include "features/song/presentation/score_detail_top_bar.hpp"
#include "core/providers/steady_clock.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/score_pdf.hpp"
#include "support/list_row_clicks.hpp"
#include "support/x_input.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/editor/presentation/widgets/editor_modes_intro_sheet.hpp"

namespace bramet::test {
namespace {

const char* kSong = R"({title: Harbour Lights}
{c: Verse 1}
Sing [G]along be[D]fore the tide
[*|] [G] [C] [*|]
{sot}
e|--0--2--|
B|--1--3--|
G|--0--2--|
{eot}
)";

const TextPrim* textOf(const DisplayList& list, const std::string& text) {
    for (const auto& e : list.entries()) {
        for (const auto& p : e.items) {
            if (const auto* t = std::get_if<TextPrim>(&p); t && t->text == text) return t;
        }
    }
    return nullptr;
}

void writePng(Gtk::Window& window, const std::string& name) {
    writeWindowPng(window, "song", name);
}

struct Shot {
    const char* name;
    int width, height;
    AppThemeMode mode;
    AppColorPalette palette;
    const char* locale;
};

TEST(ScoreDetailViewTest, RouterOpensTheSongWithItsStoredSettings) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    const Shot shots[] = {
        {"song_360x640_light", 360, 640, AppThemeMode::light, AppColorPalette::bramet, "en"},
        {"song_1280x720_dark", 1280, 720, AppThemeMode::dark, AppColorPalette::bramet, "es"},
        {"song_1280x720_ink", 1280, 720, AppThemeMode::light, AppColorPalette::mono, "it"},
    };
    bool saved = false;
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        auto preferences = notesSeenPreferences();
        preferences->flags[GestureCoachingOverlay::kScoreKey] = true;  // the tutorial was seen
        ProviderScope scope({appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
                             preferencesStoreProvider.overrideWithValue(preferences)});
        auto t = std::chrono::system_clock::time_point{};
        Score score({.uuid = "v1", .title = "Harbour Lights", .content = TextContent{kSong}, .createdAt = t,
                     .updatedAt = t});
        if (!saved) {
            int pending = 2;
            scope.get(scoreRepositoryProvider).saveScore(score, [&](auto) { --pending; });
            pumpMainContextUntil(nullptr, [&] { return pending == 1; });
            scope.get(scoreSettingsRepositoryProvider)
                .save(ScoreSettings{.scoreId = "v1", .fontSize = 20.0, .updatedAt = t}, [&](auto) { --pending; });
            ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return pending == 0; }));
            saved = true;
        }
        AppearanceInputs look;
        look.mode = shot.mode;
        look.palette = shot.palette;
        AppRoot root(scope);
        scope.get(themeControllerProvider).apply(look);
        Gtk::Window window;
        window.set_size_request(shot.width, shot.height);
        window.resize(shot.width, shot.height);
        window.add(root.widget());
        window.show_all();
        // The library tab lists the song; tapping its row opens it.
        VirtualList* songs = nullptr;
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            songs = findNamedWidget<VirtualList>(root.widget(), "library_songs");
            return songs != nullptr && songs->rowCount() >= 1;
        }));
        ASSERT_TRUE(clickListRow(*songs, 0));
        scope.get(appMessagesProvider).setLocale(shot.locale);
        SheetCanvas* sheet = nullptr;
        const auto laidOut = [&] {
            sheet = findNamedWidget<SheetCanvas>(root.widget(), "sheet_canvas");
            return sheet && !sheet->displayList().entries().empty() && textOf(sheet->displayList(), "be");
        };
        ASSERT_TRUE(pumpMainContextUntil(nullptr, laidOut));
        pumpIdle();
        // The language change may build the viewer again: read the sheet that stays.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, laidOut));
        EXPECT_EQ(scope.get(viewerSettingsProvider).value().fontSize, 20.0);
        const auto& list = sheet->displayList();
        // Chords over their syllables.
        auto* along = textOf(list, "along ");
        auto* fore = textOf(list, "fore ");
        ASSERT_TRUE(along && fore);
        bool gOverAlong = false, dOverFore = false;
        for (const auto& h : list.hits()) {
            if (h.chord == "G" && std::abs(h.rect.x - along->x) < 0.01 && h.rect.y < along->y) gOverAlong = true;
            if (h.chord == "D" && std::abs(h.rect.x - fore->x) < 0.01) dOverFore = true;
        }
        EXPECT_TRUE(gOverAlong);
        EXPECT_TRUE(dOverFore);
        EXPECT_TRUE(list.hasTabStaves());
        std::string label = std::string(shot.locale) == "it" ? "STROFA 1" : std::string(shot.locale) == "es" ? "ESTROFA 1" : "VERSE 1";
        EXPECT_NE(textOf(list, label), nullptr);
        writePng(window, shot.name);
        window.remove();
    }
}


// A library of one song in three versions, the real root over it, fake
// timers and a hand-moved clock for the taps.
struct SongScreen {
    explicit SongScreen(int width, int height, const char* locale = "en", AppThemeMode mode = AppThemeMode::light,
                        bool tutorialSeen = true)
        : db(file.openMain()) {
        if (tutorialSeen) preferences->flags[GestureCoachingOverlay::kScoreKey] = true;
        auto clock = std::make_shared<SteadyClock>();
        clock->now = [this] { return now; };
        auto wall = std::make_shared<PlaySessionClock>();
        wall->now = [this] { return wallNow; };
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(), preferencesStoreProvider.overrideWithValue(preferences),
            timerSourceProvider.overrideWithValue(timers), steadyClockProvider.overrideWithValue(clock),
            playSessionClockProvider.overrideWithValue(wall)});
        auto t = std::chrono::system_clock::time_point{};
        Score base({.uuid = "v1", .title = "Harbour Lights", .artist = "Ann", .content = TextContent{kSong},
                    .createdAt = t, .updatedAt = t});
        Score bass = Score::versionOf(base, TextContent{"{title: Harbour Lights}\n[G]Low [D]line\n"},
                                      {.versionLabel = "Bass", .instrument = "bass", .musicalKey = "G"}, t);
        Score pdf = Score::versionOf(base, PdfContent{.localFilePath = "/nonexistent/harbour.pdf"},
                                     {.versionLabel = "PDF"}, t);
        v2 = bass.uuid();
        v3 = pdf.uuid();
        for (const Score* s : {&base, &bass, &pdf}) {
            bool done = false;
            scope->get(scoreRepositoryProvider).saveScore(*s, [&](auto) { done = true; });
            pump([&] { return done; });
        }
        AppearanceInputs look;
        look.mode = mode;
        root = std::make_unique<AppRoot>(*scope);
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window.set_size_request(width, height);
        // Shown at the size asked for, not at the root's natural size.
        window.resize(width, height);
        window.add(root->widget());
        window.show_all();
    }
    ~SongScreen() {
        window.remove();
        root.reset();
    }

    // Pumps the loop, moving the fake timers on by 20 ms a turn (start-up
    // waits such as cover prefetching run on them).
    bool pump(const std::function<bool()>& until) {
        return pumpMainContextUntil(nullptr, [&] {
            timers->advance(std::chrono::milliseconds(20));
            now += std::chrono::milliseconds(20);
            return until();
        });
    }
    void wait(std::chrono::milliseconds by) {
        now += by;
        timers->advance(by);
        pumpIdle();
    }

    ScoreDetailView& openFirstRow() {
        VirtualList* songs = nullptr;
        EXPECT_TRUE(pump([&] {
            songs = findNamedWidget<VirtualList>(root->widget(), "library_songs");
            return songs != nullptr && songs->rowCount() >= 1;
        }));
        EXPECT_TRUE(clickListRow(*songs, 0));
        ScoreDetailView* view = nullptr;
        EXPECT_TRUE(pump([&] {
            view = findNamedWidget<ScoreDetailView>(root->widget(), "score_detail_view");
            return view && view->score() && view->versionMenu();
        }));
        // The time-based page transition ends on the fake clock too.
        wait(std::chrono::milliseconds(400));
        return *view;
    }
    template <typename T = Gtk::Widget>
    T* find(const std::string& name) {
        return findNamedWidget<T>(root->widget(), name);
    }
    Router& router() { return scope->get(appRouterProvider); }
    // A real click through the X server at the widget's place.
    void tap(Gtk::Widget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(clickAt(*widget)) << widget->get_name();
        pumpIdle();
    }

    LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::shared_ptr<MemoryPreferencesStore> preferences = notesSeenPreferences();
    std::chrono::steady_clock::time_point now{};
    // The play session's local time, moved only by the tests that measure sessions.
    std::chrono::system_clock::time_point wallNow = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 50);
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    // A shown window on the test's X server, so the tests can click through it.
    Gtk::Window window;
    std::string v2, v3;
};

TEST(ScoreDetailViewTest, ControlsTapsFocusPeekAndTheVersionMenu) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    SongScreen app(360, 640);
    ScoreDetailView& view = app.openFirstRow();
    // The row opens one of the song's text versions; the test switches to the other one.
    if (view.scoreId() == app.v3) view.switchVersion("v1");
    ASSERT_TRUE(app.pump([&] { return view.score() && view.score()->uuid() != app.v3; }));
    const std::string other = view.scoreId() == "v1" ? app.v2 : std::string("v1");
    for (const char* key : {"score_detail_listen", "score_detail_edit", "score_detail_more", "score_detail_version_pill"}) {
        EXPECT_NE(app.find(key), nullptr) << key;
    }
    auto* pill = app.find<Gtk::Button>("score_detail_version_pill");
    ASSERT_NE(pill, nullptr);
    EXPECT_NE(app.find("pane_aware_back"), nullptr);
    EXPECT_TRUE(view.topBar().shown());
    writeWindowPng(app.window, "song", "narrow_normal_light");

    // One tap hides the controls once the double-tap window has passed.
    view.sheetTapped();
    EXPECT_TRUE(view.topBar().shown());
    app.wait(std::chrono::milliseconds(300));
    EXPECT_FALSE(view.topBar().shown());
    view.sheetTapped();
    app.wait(std::chrono::milliseconds(300));
    EXPECT_TRUE(view.topBar().shown());

    // A double tap enters focus: the window goes full screen.
    view.sheetTapped();
    app.wait(std::chrono::milliseconds(120));
    view.sheetTapped();
    EXPECT_EQ(view.uiState().state(), LiveUiState::focus);
    EXPECT_FALSE(view.topBar().shown());
    EXPECT_TRUE(view.fullscreenAsked());
    app.wait(std::chrono::milliseconds(400));
    writeWindowPng(app.window, "song", "narrow_focus_light");

    // In focus a tap peeks, for five seconds.
    view.sheetTapped();
    EXPECT_EQ(view.uiState().state(), LiveUiState::peek);
    EXPECT_TRUE(view.topBar().shown());
    app.wait(std::chrono::milliseconds(400));
    writeWindowPng(app.window, "song", "narrow_peek_light");
    app.wait(std::chrono::milliseconds(4600));
    EXPECT_EQ(view.uiState().state(), LiveUiState::focus);

    // Esc (the router's back) leaves focus first, and stays on the song.
    const std::string location = app.router().location();
    app.router().back();
    EXPECT_EQ(view.uiState().state(), LiveUiState::normal);
    EXPECT_FALSE(view.fullscreenAsked());
    EXPECT_EQ(app.router().location(), location);
    app.wait(std::chrono::milliseconds(400));

    // The version menu: a row per version, by key, with the key badge.
    ASSERT_NE(view.versionMenu(), nullptr);
    ASSERT_TRUE(app.pump([&] { return view.versions().size() == 3; }));
    view.versionMenu()->open();
    app.wait(std::chrono::milliseconds(50));
    for (const std::string& uuid : {std::string("v1"), app.v2, app.v3}) {
        EXPECT_NE(app.find("version_menu_item_" + uuid), nullptr) << uuid;
    }
    EXPECT_NE(app.find("version_menu_badge_" + app.v2), nullptr);
    writeWindowPng(app.window, "song", "narrow_version_menu_light");
    // A click on a row picks that version.
    {
        Gtk::Widget* row = app.find("version_menu_item_" + other);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(clickAt(*row));
        EXPECT_TRUE(app.pump([&] { return view.scoreId() == other; })) << "a clicked row switches the version";
        EXPECT_FALSE(view.versionMenu()->isOpen());
    }
    view.versionMenu()->close();

    // Choosing the other version shows it, with its own settings.
    view.switchVersion(other);
    ASSERT_TRUE(app.pump([&] {
        return view.score() && view.score()->uuid() == other &&
               app.scope->get(viewerSettingsProvider).currentScoreUuid() == other;
    }));
    EXPECT_EQ(view.scoreId(), other);
    // The same version again changes nothing.
    view.switchVersion(other);
    EXPECT_EQ(view.scoreId(), other);

    // Edit opens the editor of the version on screen.
    const std::string songLocation = app.router().location();
    app.tap(app.find<Gtk::Button>("score_detail_edit"));
    ASSERT_TRUE(app.pump([&] { return app.router().location() == "/score/" + other + "/edit"; }));
    app.router().pop();
    ASSERT_TRUE(app.pump([&] { return app.router().location() == songLocation; }));

    // The PDF version: the controls stay, the page viewer's place shows.
    view.switchVersion(app.v3);
    ASSERT_TRUE(app.pump([&] { return view.score() && view.score()->uuid() == app.v3; }));
    app.wait(std::chrono::milliseconds(400));
    writeWindowPng(app.window, "song", "narrow_pdf_light");
}

// Where the top bar's place ends, in the sheet's view coordinates.
int barBottomOver(ScoreDetailView& view, Gtk::Widget& sheet) {
    int x = 0, y = 0;
    view.topBar().translate_coordinates(sheet, 0, view.topBar().get_allocated_height(), x, y);
    return y;
}

// Nothing of the song is under the floating top bar while it shows at
// rest: the title and the chord strip's title row start below it in the
// normal state, in a peek and with a taller bar (the audio player under
// its row); a pinned strip scrolled past its place stays below the bar.
// The tab staff's string names are sized with the lyrics: a larger text
// size on the song screen makes them larger in the same measure, and they
// stay readable beside the lyrics.
TEST(ScoreDetailViewTest, TheTabsStringNamesGrowWithTheText) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    SongScreen app(360, 640);
    ScoreDetailView& view = app.openFirstRow();
    if (view.scoreId() != "v1") view.switchVersion("v1");
    ASSERT_TRUE(app.pump([&] { return view.score() && view.score()->uuid() == "v1"; }));
    auto& settings = app.scope->get(viewerSettingsProvider);
    struct Sizes {
        double lyric = 0, name = 0;
    };
    auto shownAt = [&](double fontSize) -> std::optional<Sizes> {
        settings.setFontSize(fontSize);
        std::optional<Sizes> shown;
        app.pump([&] {
            auto* sheet = app.find<SheetCanvas>("sheet_canvas");
            if (!sheet) return false;
            const auto* lyric = textOf(sheet->displayList(), "Sing ");
            const auto* name = textOf(sheet->displayList(), "B");
            if (!lyric || !name || lyric->style.size != fontSize) return false;
            shown = Sizes{lyric->style.size, name->style.size};
            return true;
        });
        return shown;
    };
    const auto small = shownAt(16);
    ASSERT_TRUE(small.has_value()) << "no string name at 16";
    writeWindowPng(app.window, "song", "tab_names_16");
    const auto large = shownAt(32);
    ASSERT_TRUE(large.has_value()) << "no string name at 32";
    writeWindowPng(app.window, "song", "tab_names_32");
    EXPECT_DOUBLE_EQ(large->name / large->lyric, small->name / small->lyric);
    EXPECT_DOUBLE_EQ(large->name, 2 * small->name);
    EXPECT_GE(small->name, 0.5 * small->lyric) << "string names too small beside the lyrics";
}

// The texts of shown labels that are cut with an ellipsis.
void collectCutTexts(Gtk::Widget& widget, std::vector<std::string>& out) {
    if (!widget.get_mapped()) return;
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        if (label->get_ellipsize() != Pango::ELLIPSIZE_NONE && pango_layout_is_ellipsized(label->get_layout()->gobj())) {
            out.push_back(label->get_text());
        }
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) collectCutTexts(*child, out);
    }
}

// The longer Spanish and Italian words fit the home, the song screen, its
// settings sheet and the editor, narrow and wide, light and dark: no label
// of theirs is cut. Pictures go to <build>/screenshots/song/looks_*.
TEST(ScoreDetailViewTest, SpanishAndItalianTextsFitEveryScreen) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    const struct {
        const char* locale;
        AppThemeMode mode;
        int width, height;
    } cases[] = {
        {"es", AppThemeMode::light, 360, 640},
        {"it", AppThemeMode::dark, 360, 640},
        {"es", AppThemeMode::dark, 1280, 800},
        {"it", AppThemeMode::light, 1280, 800},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.locale) + (c.mode == AppThemeMode::dark ? "_dark_" : "_light_") +
                                 (c.width < 600 ? "narrow" : "wide");
        SCOPED_TRACE(name);
        SongScreen app(c.width, c.height, c.locale, c.mode);
        app.preferences->flags[EditorModesIntroSheet::kShownKey] = true;
        auto noCutText = [&](const std::string& screen) {
            // The layout first settles (the bar takes its narrow form on an idle after a new
            // width, later on a loaded machine): a label still cut once it has settled fails.
            std::vector<std::string> cut;
            app.pump([&] {
                app.window.check_resize();
                cut.clear();
                collectCutTexts(app.root->widget(), cut);
                return cut.empty();
            });
            writeWindowPng(app.window, "song", "looks_" + screen + "_" + name);
            EXPECT_TRUE(cut.empty()) << screen << ": " << ::testing::PrintToString(cut);
        };
        ASSERT_TRUE(app.pump([&] { return app.find("library_songs") != nullptr; }));
        app.wait(std::chrono::milliseconds(400));
        noCutText("home");

        ScoreDetailView& view = app.openFirstRow();
        if (view.scoreId() != "v1") view.switchVersion("v1");
        ASSERT_TRUE(app.pump([&] { return view.score() && view.score()->uuid() == "v1"; }));
        app.wait(std::chrono::milliseconds(400));
        noCutText("song");

        app.tap(app.find<Gtk::Button>("score_detail_more"));
        ASSERT_TRUE(app.pump([&] { return app.find("viewer_settings_sheet") != nullptr; }));
        app.tap(app.find<Gtk::Button>("viewer_look_toggle"));
        app.wait(std::chrono::milliseconds(400));
        noCutText("settings");
        app.scope->get(sheetHostProvider).handleEscape();
        ASSERT_TRUE(app.pump([&] { return !app.scope->get(sheetHostProvider).hasOpenSheet(); }));
        app.wait(std::chrono::milliseconds(400));

        app.tap(app.find<Gtk::Button>("score_detail_edit"));
        ASSERT_TRUE(app.pump([&] {
            auto* editor = app.find<ScoreEditorView>("score_editor_view");
            return editor && editor->get_mapped() && editor->activeSession();
        }));
        app.wait(std::chrono::milliseconds(400));
        noCutText("editor");
    }
}

TEST(ScoreDetailViewTest, TheTopBarCoversNothingAtRest) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    enum class Bars { normal, peek, taller, pinnedScrolled };
    const struct {
        const char* name;
        Bars bars;
    } cases[] = {
        {"bars_normal", Bars::normal},
        {"bars_peek", Bars::peek},
        {"bars_taller", Bars::taller},
        {"bars_pinned_scrolled", Bars::pinnedScrolled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SongScreen app(360, 480);
        ScoreDetailView& view = app.openFirstRow();
        if (view.scoreId() != "v1") view.switchVersion("v1");
        ASSERT_TRUE(app.pump([&] { return view.score() && view.score()->uuid() == "v1"; }));
        auto region = [&](const char* name) -> std::optional<double> {
            auto* sheet = app.find<SheetCanvas>("sheet_canvas");
            const auto* r = sheet ? sheet->displayList().region(name) : nullptr;
            if (!r) return std::nullopt;
            return r->rect.y - sheet->offset();
        };
        ASSERT_TRUE(app.pump([&] { return region("title") && region("chord_strip"); }));
        Gtk::Box tallPlayer;
        tallPlayer.set_size_request(-1, 120);
        switch (c.bars) {
            case Bars::normal: break;
            case Bars::peek:
                view.uiState().enterFocusMode();
                app.wait(std::chrono::milliseconds(400));
                view.sheetTapped();
                ASSERT_EQ(view.uiState().state(), LiveUiState::peek);
                break;
            case Bars::taller: view.topBar().setAudioPlayer(&tallPlayer); break;
            case Bars::pinnedScrolled: {
                // Large enough text that the song scrolls past the strip's place
                // even where the window cannot be as short as asked.
                app.scope->get(viewerSettingsProvider).setFontSize(36);
                app.scope->get(viewerSettingsProvider).togglePinChordDiagrams();
                app.wait(std::chrono::milliseconds(50));
                auto* sheet = app.find<SheetCanvas>("sheet_canvas");
                ASSERT_TRUE(app.pump([&] { return sheet->pinnedBand().has_value() && sheet->maxOffset() > 0; }));
                sheet->jumpTo(sheet->maxOffset());
                app.wait(std::chrono::milliseconds(400));
                // The scroll down hid the bars; a tap brings them back.
                if (!view.topBar().shown()) {
                    view.sheetTapped();
                    app.wait(std::chrono::milliseconds(300));
                }
                ASSERT_TRUE(view.topBar().shown());
                break;
            }
        }
        app.wait(std::chrono::milliseconds(400));
        auto* sheet = app.find<SheetCanvas>("sheet_canvas");
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(view.topBar().shown());
        const int barBottom = barBottomOver(view, *sheet);
        EXPECT_GT(barBottom, 40);
        if (c.bars == Bars::pinnedScrolled) {
            // Scrolled past its place, the band is painted from the bar's bottom down.
            ASSERT_TRUE(sheet->pinnedBandShift().has_value());
            EXPECT_GE(sheet->pinnedTop(), barBottom);
            // Its buttons come along, inside the band.
            auto* pin = app.find("chord_strip_pin");
            ASSERT_NE(pin, nullptr);
            int x = 0, y = 0;
            // Once the layer has laid the moved button out.
            EXPECT_TRUE(app.pump([&] {
                pin->translate_coordinates(*sheet, 0, 0, x, y);
                return pin->get_visible() && y >= barBottom && y < sheet->pinnedTop() + sheet->pinnedBand()->height;
            })) << "pin button at " << y << ", bar to " << barBottom;
        } else {
            ASSERT_TRUE(app.pump([&] { return region("title") && *region("title") >= barBottom; }))
                << "title at " << region("title").value_or(-1) << ", bar to " << barBottom;
            EXPECT_GE(region("chord_strip").value_or(-1), barBottom);
        }
        writePng(app.window, c.name);
        if (c.bars == Bars::taller) view.topBar().setAudioPlayer(nullptr);
    }
}

// A PDF at rest shows the top of its first page below the top bar, page by
// page (the default) as well as in one strip.
TEST(ScoreDetailViewTest, ThePagesOfAPdfStartBelowTheTopBar) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    const struct {
        const char* name;
        bool continuous;
    } cases[] = {{"bars_pdf_paged", false}, {"bars_pdf_continuous", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tall enough for a page by page view to fit the page's height.
        SongScreen app(420, 560);
        const auto path = writeScorePdf(std::filesystem::path(::testing::TempDir()) / (std::string(c.name) + ".pdf"), 2);
        auto t = std::chrono::system_clock::time_point{};
        Score pdf({.uuid = "p1", .title = "Paper Song", .content = PdfContent{.localFilePath = path.string()},
                   .createdAt = t, .updatedAt = t});
        int pending = 2;
        app.scope->get(scoreRepositoryProvider).saveScore(pdf, [&](auto) { --pending; });
        app.scope->get(scoreSettingsRepositoryProvider)
            .save(ScoreSettings{.scoreId = "p1", .pdfContinuous = c.continuous}, [&](auto) { --pending; });
        ASSERT_TRUE(app.pump([&] { return pending == 0; }));
        ASSERT_TRUE(app.pump([&] { return app.find("library_songs") != nullptr; }));
        app.router().go("/score/p1");
        PdfView* pages = nullptr;
        ASSERT_TRUE(app.pump([&] {
            pages = app.find<PdfView>("pdf_view");
            return pages && pages->ready() && !pages->layout().pages.empty() &&
                   (pages->mode() == PdfLayoutMode::continuous) == c.continuous;
        }));
        app.wait(std::chrono::milliseconds(400));
        auto* view = app.find<ScoreDetailView>("score_detail_view");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->topBar().shown());
        const int barBottom = barBottomOver(*view, *pages);
        EXPECT_GT(barBottom, 40);
        EXPECT_GE(pages->layout().pages[0].top - pages->offset(), barBottom);
        app.pump([&] { return !pages->rendering(); });
        writePng(app.window, c.name);
    }
}

// A click on a chord chip is the chip's: it opens the chord and neither
// hides the controls nor counts towards a double tap; a click on the
// words around it is the page's and hides them.
TEST(ScoreDetailViewTest, AClickOnAChordChipIsNoTapOnThePage) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    SongScreen app(360, 640);
    ScoreDetailView& view = app.openFirstRow();
    if (view.scoreId() != "v1") view.switchVersion("v1");
    SheetCanvas* sheet = nullptr;
    ASSERT_TRUE(app.pump([&] {
        sheet = app.find<SheetCanvas>("sheet_canvas");
        return view.scoreId() == "v1" && sheet && sheet->get_mapped() && textOf(sheet->displayList(), "along ");
    }));
    app.wait(std::chrono::milliseconds(400));
    // A point on the "G" chip and one on the word under the "D".
    std::optional<std::pair<double, double>> onChord, onWords;
    for (double y = 0; y < sheet->get_allocated_height() && !(onChord && onWords); y += 2) {
        for (double x = 0; x < sheet->get_allocated_width(); x += 2) {
            const ChordHit* hit = sheet->chordAtView(x, y);
            if (hit && hit->chord == "G" && !onChord) onChord = {{x, y}};
        }
    }
    // The words: below the chip, past its own area.
    for (double y = onChord ? onChord->second : 0; onChord && y < onChord->second + 80 && !onWords; y += 2) {
        if (!sheet->chordAtView(onChord->first, y)) onWords = {{onChord->first, y + 12}};
    }
    ASSERT_TRUE(onChord && onWords);
    ASSERT_EQ(sheet->chordAtView(onWords->first, onWords->second), nullptr);
    auto click = [&](std::pair<double, double> at) {
        ASSERT_TRUE(clickAt(*sheet, at.first, at.second));
        pumpIdle();
    };

    ASSERT_TRUE(view.topBar().shown());
    click(*onChord);
    ASSERT_TRUE(app.pump([&] { return app.scope->get(sheetHostProvider).hasOpenSheet(); })) << "the chord opens";
    app.wait(std::chrono::milliseconds(400));
    EXPECT_TRUE(view.topBar().shown()) << "the chip's click is no tap on the page";
    writeWindowPng(app.window, "song", "narrow_chord_chip_tapped_light");
    app.scope->get(sheetHostProvider).handleEscape();
    ASSERT_TRUE(app.pump([&] { return !app.scope->get(sheetHostProvider).hasOpenSheet(); }));

    // The page and then a chip within the double-tap time: one tap on the
    // page (the controls go), no double tap into focus.
    click(*onWords);
    app.wait(std::chrono::milliseconds(100));
    click(*onChord);
    app.wait(std::chrono::milliseconds(400));
    EXPECT_EQ(view.uiState().state(), LiveUiState::normal);
    EXPECT_FALSE(view.topBar().shown()) << "the click on the words hid the controls";
    EXPECT_TRUE(app.scope->get(sheetHostProvider).hasOpenSheet()) << "the chord opens";
}

// The song screen's play sessions through the router: one for the version
// opened, closed before the next version's opens, split by the app leaving
// the front, and closed (and stored) when the screen goes.
TEST(ScoreDetailViewTest, PlaySessionsFollowTheVersionTheAppAndTheScreen) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    SongScreen app(360, 640);
    PlaySessionTracker& tracker = app.scope->get(playSessionTrackerProvider);
    AppLifecycle& lifecycle = app.scope->get(appLifecycleProvider);
    lifecycle.focusChanged(true);
    const std::string home = app.router().location();
    ScoreDetailView& view = app.openFirstRow();
    const std::string first = view.scoreId();
    const std::string second = first == "v1" ? app.v2 : std::string("v1");
    ASSERT_TRUE(tracker.open());
    EXPECT_EQ(tracker.open()->versionUuid, first);
    EXPECT_EQ(tracker.open()->source, PlaySource::viewer);

    app.wallNow += std::chrono::minutes(2);
    view.switchVersion(second);
    ASSERT_TRUE(app.pump([&] { return tracker.open() && tracker.open()->versionUuid == second; }));
    EXPECT_EQ(view.scoreId(), second);

    // Another window in front closes the session; coming back opens a new one.
    app.wallNow += std::chrono::minutes(1);
    lifecycle.focusChanged(false);
    EXPECT_FALSE(tracker.open());
    app.wallNow += std::chrono::minutes(10);
    lifecycle.focusChanged(true);
    ASSERT_TRUE(app.pump([&] { return tracker.open().has_value(); }));
    EXPECT_EQ(tracker.open()->versionUuid, second);

    // Too short to keep: ten seconds, then the screen goes.
    app.wallNow += std::chrono::seconds(10);
    app.router().go(home);
    ASSERT_TRUE(app.pump([&] { return !tracker.open() && app.find("score_detail_view") == nullptr; }));
    // Both kept sessions are in the play history, the longer one first.
    std::vector<ResultRow> stored;
    app.pump([&] {
        stored = test::rows(*app.db, "SELECT score_uuid, duration_sec FROM play_sessions ORDER BY duration_sec DESC");
        return stored.size() >= 2;
    });
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].readText("score_uuid"), first);
    EXPECT_EQ(stored[0].readInt("duration_sec"), 120);
    EXPECT_EQ(stored[1].readText("score_uuid"), second);
    EXPECT_EQ(stored[1].readInt("duration_sec"), 60);
}

TEST(ScoreDetailViewTest, WideFormShowsTheSongInTheLibraryPane) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    const struct {
        const char* name;
        const char* locale;
        AppThemeMode mode;
    } shots[] = {{"wide_pane_dark_es", "es", AppThemeMode::dark}, {"wide_pane_light_it", "it", AppThemeMode::light}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        SongScreen app(1280, 720, shot.locale, shot.mode);
        ScoreDetailView& view = app.openFirstRow();
        EXPECT_NE(PaneScope::maybeOf(view), nullptr);
        EXPECT_NE(app.find("library_songs"), nullptr);  // the list stays beside the song
        auto* back = app.find<PaneAwareBackButton>("pane_aware_back");
        ASSERT_NE(back, nullptr);
        EXPECT_NE(back->pane(), nullptr);
        writeWindowPng(app.window, "song", shot.name);
    }
}

TEST(ScoreDetailViewTest, UnknownVersionSaysSoAndDisablesTheActions) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    SongScreen app(360, 640, "it");
    app.pump([&] { return app.find("library_songs") != nullptr; });
    app.router().go("/score/missing");
    Gtk::Label* message = nullptr;
    ASSERT_TRUE(app.pump([&] {
        message = app.find<Gtk::Label>("score_detail_message");
        return message && message->get_visible() && !message->get_text().empty();
    }));
    EXPECT_EQ(message->get_text(), "Spartito non trovato");
    EXPECT_FALSE(app.find("score_detail_listen")->get_sensitive());
    EXPECT_FALSE(app.find("score_detail_more")->get_sensitive());
    EXPECT_EQ(app.find("score_detail_version_pill"), nullptr);
}

TEST(ScoreDetailViewTest, FirstVisitShowsTheGestureTutorialOnce) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    SongScreen app(360, 640, "en", AppThemeMode::dark, /*tutorialSeen=*/false);
    ScoreDetailView& view = app.openFirstRow();
    ASSERT_TRUE(app.pump([&] { return view.coachingShown(); }));
    app.wait(std::chrono::milliseconds(400));
    writeWindowPng(app.window, "song", "narrow_coaching_dark");
    auto* coaching = app.find<GestureCoachingOverlay>("score_detail_coaching");
    ASSERT_NE(coaching, nullptr);
    coaching->dismiss();
    ASSERT_TRUE(app.pump([&] { return app.find("score_detail_coaching") == nullptr; }));
    EXPECT_TRUE(app.pump([&] { return app.preferences->getBool(GestureCoachingOverlay::kScoreKey) == true; }));
}

TEST(ScoreDetailViewTest, ExampleSongHasNoEdit) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    SongScreen app(360, 640);
    app.pump([&] { return app.find("library_songs") != nullptr; });
    ProviderScope example({appDatabaseProvider.overrideWithValue(app.db), test::offlineCoverArt(),
                           isExampleSongProvider.overrideWithValue(std::make_shared<ExampleSongFlag>(ExampleSongFlag{true})),
                           preferencesStoreProvider.overrideWithValue(app.preferences),
                           timerSourceProvider.overrideWithValue(app.timers)});
    Gtk::Widget* page = buildScoreDetailView(example, "v1");
    Gtk::OffscreenWindow window;
    window.add(*page);
    window.show_all();
    auto* view = dynamic_cast<ScoreDetailView*>(page);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(app.pump([&] { return view->score() != nullptr; }));
    EXPECT_EQ(findNamedWidget<Gtk::Widget>(*page, "score_detail_edit"), nullptr);
    EXPECT_NE(findNamedWidget<Gtk::Widget>(*page, "score_detail_more"), nullptr);
    window.remove();
}

}  // namespace
}  // namespace bramet::test
