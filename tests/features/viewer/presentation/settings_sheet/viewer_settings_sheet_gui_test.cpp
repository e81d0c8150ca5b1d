// The viewer settings sheet and the share sheet through the real root: the
// song page's Settings button opens the sheet, its controls are found by
// key, changes reach storage, Share hands the ".cho" bytes to the save-as
// and the lyrics to the clipboard. Pictures go to <build>/screenshots/viewer_sheet/.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/printunixdialog.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/data/database_test_support.hpp"
#include "core/data/services/file_chooser.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/app_dropdown_menu.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "features/song/presentation/share/score_printing.hpp"
#include "features/song/presentation/share/score_share_bottom_sheet.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/viewer/presentation/widgets/sheet_canvas.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_settings_bottom_sheet.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/widgets/add_to_setlist_bottom_sheet.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "l10n/app_messages_provider.hpp"
#include "core/providers/analytics_providers.hpp"
#include "support/fake_timer_source.hpp"
#include "support/offline_cover_art.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

// In C with a C and a G chord, so two steps up must give D and A, and with a "{c: Chorus}" line
// whose text the lyrics export translates.
const char* kSheetSong = "{title: Harbour Lights}\n{key: C}\n{c: Chorus}\nSing [C]along be[G]fore the tide\n";

// Answers each request inside the call itself, so a caller's callback has already run when the
// method returns. The three pick methods answer as a cancelled dialog does.
struct FakeSaveAs : FileChooser {
    std::filesystem::path target;
    std::vector<std::string> proposed;
    void pickFile(const std::vector<std::string>&, std::function<void(std::optional<ChosenFile>)> done) override {
        done(std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    // Records the proposed name and answers with a path under target. It creates no file: whoever
    // asked has to write it, which is what the share test waits for.
    void saveFile(const std::string& name, std::function<void(std::optional<std::string>)> done) override {
        proposed.push_back(name);
        done((target / name).string());
    }
};

// Keeps what would have been printed, so that no dialog opens and a test can read the path and job
// name afterwards.
struct FakePrinting : ScorePrinting {
    std::vector<ScorePrintRequest> views;
    std::vector<std::pair<std::string, std::string>> pdfs;
    void openPrintView(ScorePrintRequest request) override { views.push_back(std::move(request)); }
    // There is no co_await in the body, so once it runs it records the pair and finishes in one
    // go. The paper is ignored.
    Task<> printPdf(std::string path, std::string name, std::optional<PrintPaper>) override {
        pdfs.emplace_back(std::move(path), std::move(name));
        co_return;
    }
};

// Opened as binary so the bytes are compared as they were written. A missing file gives an empty
// string rather than an error.
std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test its own database holding one song, "v1", and a provider scope whose timers,
// save-as, printing and analytics are fakes the test can read. SetUp stops short of a window: a
// test calls showWindow first, then opens a sheet through the song page or directly, and reaches
// its controls with find and click.
class ViewerSheetGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here still runs TearDown, with scope and window never made, which is why TearDown
        // checks both before using them.
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        db = file.openMain();
        // The process id keeps test programs running side by side out of each other's folder.
        saveAs->target = std::filesystem::temp_directory_path() / ("bramet-share-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(saveAs->target);
        // With the fake timer source, a delayed save waits until the test advances the timers, so
        // the moment of storing is under the test's control.
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(), timerSourceProvider.overrideWithValue(timers),
            shareFileChooserProvider.overrideWithValue(saveAs), scorePrintingProvider.overrideWithValue(printing),
            analyticsServiceProvider.overrideWithValue(analytics)});
        auto t = std::chrono::system_clock::time_point{};
        // The spaces around the artist are deliberate input: the share test expects the file name
        // "Harbour Lights - Dock Band.cho" without them.
        Score score({.uuid = "v1", .title = "Harbour Lights", .artist = " Dock Band ", .musicalKey = "C",
                     .content = TextContent{kSheetSong}, .createdAt = t, .updatedAt = t});
        bool saved = false;
        // The answer comes through a callback, so the main loop is pumped until the song is really
        // stored. The song page opened later has to find it.
        scope->get(scoreRepositoryProvider).saveScore(score, [&](auto) { saved = true; });
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return saved; }));
        // The song screen's first-run tutorial was seen: it covers the screen a person presses on.
        scope->get(preferencesStoreProvider).setBool(GestureCoachingOverlay::kScoreKey, true);
        root = std::make_unique<AppRoot>(*scope);
    }
    // Takes things down against the order of dependence: open sheets, the root's widget out of the
    // window, then the root, the window, the scope the root was built on, and the test's hold on
    // the database.
    void TearDown() override {
        // A sheet left open holds the pointer for itself: it goes first, so the
        // next test's window takes the clicks.
        for (int i = 0; scope && i < 5 && sheets().hasOpenSheet(); ++i) {
            // Esc starts the closing and the advanced second lets timers that are due run. Five
            // rounds at most, so a sheet that refuses to close cannot hang the run.
            sheets().handleEscape();
            timers->advance(std::chrono::seconds(1));
            pumpIdle();
        }
        // The widget belongs to the root, so it leaves the window before either of the two is
        // destroyed.
        if (window) window->remove();
        root.reset();
        window.reset();
        scope.reset();
        db.reset();
        std::error_code ignored;
        std::filesystem::remove_all(saveAs->target, ignored);
    }

    // Theme and locale are set before the root's widget is shown, so the first frame already has
    // them. Calling it again is possible once the previous window has given the widget back, as
    // the two-theme test does.
    void showWindow(int width, int height, AppThemeMode mode, AppColorPalette palette, const char* locale) {
        AppearanceInputs look;
        look.mode = mode;
        look.palette = palette;
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window = std::make_unique<Gtk::Window>();
        // The size request is the least the window may have and resize asks for the same as its
        // actual size, so the pictures have the size in their names.
        window->set_size_request(width, height);
        window->resize(width, height);
        window->add(root->widget());
        window->show_all();
        pumpIdle();
    }
    Gtk::Widget& top() { return root->widget(); }
    SheetHost& sheets() { return scope->get(sheetHostProvider); }
    // Searches the topmost sheet alone and gives null when no sheet is open, the name is absent or
    // the widget is of another type. A widget that is hidden but still in the tree is found, so
    // visibility has to be asked with get_mapped.
    template <typename T = Gtk::Button>
    T* find(const std::string& name) {
        Gtk::Widget* sheet = sheets().topSheet();
        return sheet ? findNamedWidget<T>(*sheet, name) : nullptr;
    }
    // Presses a button with real pointer input rather than by emitting its signal, then pumps the
    // loop so the effects are in place on return. A failed ASSERT leaves this helper but not the
    // calling test, which goes on with its next line.
    void click(const std::string& name) {
        auto* button = find(name);
        ASSERT_NE(button, nullptr) << name;
        // The sheet may build a row again while it settles: a person presses
        // the one on the screen.
        for (int look = 0; look < 3 && !settles(*button); ++look) {
            button = find(name);
            ASSERT_NE(button, nullptr) << name << " went away";
        }
        ASSERT_TRUE(clickAt(*button)) << name;
        pumpIdle();
    }
    // A missing label turns into a text naming it, so the comparison fails with a readable message
    // instead of a null dereference.
    std::string text(const std::string& name) {
        auto* label = find<Gtk::Label>(name);
        return label ? std::string(label->get_text()) : "<missing " + name + ">";
    }
    // Goes in the way a person does, by route and then by the button on the song page. Returns
    // with the settings sheet open and laid out, or fails the test.
    void openSongSettings() {
        scope->get(appRouterProvider).go("/score/v1");
        Gtk::Button* settings = nullptr;
        // Three things must hold together: the button exists, the canvas has drawn entries, and
        // the settings holder has switched to "v1". Pressing earlier could open the sheet before
        // the song's key and settings are there.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            settings = findNamedWidget<Gtk::Button>(top(), "score_detail_more");
            // The page has the version (its key) once the sheet is laid out.
            auto* sheet = findNamedWidget<SheetCanvas>(top(), "sheet_canvas");
            return settings && sheet && !sheet->displayList().entries().empty() &&
                   scope->get(viewerSettingsProvider).currentScoreUuid() == "v1";
        }));
        pumpIdle();
        ASSERT_TRUE(clickAt(*settings));
        pumpIdle();
        ASSERT_NE(find<Gtk::Widget>("viewer_settings_sheet"), nullptr);
    }
    // Reads the row back through the repository, so a test sees what was stored and not the value
    // the settings holder keeps in memory.
    std::optional<ScoreSettings> stored(const std::string& key) {
        // The outer optional says whether the answer has arrived, the inner one whether a row
        // exists. Without the outer one, "no row" could not be told from "not answered yet".
        std::optional<std::optional<ScoreSettings>> read;
        scope->get(scoreSettingsRepositoryProvider).getByScoreId(key, [&](auto r) { read = r.value(); });
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return read.has_value(); }));
        return read ? *read : std::nullopt;
    }
    void shot(const std::string& name) { writeWindowPng(*window, "viewer_sheet", name); }

    LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::shared_ptr<FakeSaveAs> saveAs = std::make_shared<FakeSaveAs>();
    std::shared_ptr<FakePrinting> printing = std::make_shared<FakePrinting>();
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<Gtk::Window> window;
};

// Changes one control after another in the settings sheet, checks the text or state each leaves
// behind, then closes the sheet and compares the stored row.
TEST_F(ViewerSheetGuiTest, SettingsFromTheSongPageAreKeptForTheSong) {
    showWindow(360, 720, AppThemeMode::light, AppColorPalette::bramet, "en");
    openSongSettings();
    ASSERT_NE(find("score_detail_share"), nullptr);
    click("viewer_transpose_up");
    click("viewer_transpose_up");
    // Two semitones above the song's C is D.
    EXPECT_EQ(text("viewer_transpose_value"), "+2 (D)");
    // Keyboard: no capo.
    EXPECT_FALSE(find<Gtk::Label>("viewer_capo_value")->get_mapped());
    auto* instrument = find<DropdownMenuField>("viewer_instrument");
    ASSERT_NE(instrument, nullptr);
    instrument->choose(1);  // guitar
    pumpIdle();
    click("viewer_capo_up");
    click("viewer_capo_up");
    // The capo takes its frets off the sounding key: D at capo 2 is played with the shapes of C.
    EXPECT_EQ(text("viewer_capo_value"), "2 (C)");
    // From the default of 16 in steps of 1, five presses give the 21 expected in the stored row.
    for (int i = 0; i < 5; ++i) click("viewer_font_larger");
    click("viewer_fit_to_screen");
    EXPECT_TRUE(find("viewer_fit_to_screen")->get_style_context()->has_class("on"));
    EXPECT_TRUE(find("viewer_font_size_reset")->is_sensitive());
    // The switches pressed next are in the look section, which has to be open for the pointer to
    // reach them.
    click("viewer_look_toggle");
    auto* diagrams = find<Gtk::Switch>("viewer_chord_diagrams");
    ASSERT_NE(diagrams, nullptr);
    ASSERT_TRUE(diagrams->get_active());
    ASSERT_TRUE(clickAt(*diagrams));
    pumpIdle();
    auto* chords = find<Gtk::Switch>("viewer_show_chords");
    ASSERT_NE(chords, nullptr);
    ASSERT_TRUE(chords->get_active());
    ASSERT_TRUE(clickAt(*chords));
    pumpIdle();
    EXPECT_FALSE(diagrams->get_mapped());  // no diagrams switch while chords are hidden
    // The same two pointers are used again here: hiding the chords unmapped the diagrams switch
    // but did not destroy it.
    ASSERT_TRUE(clickAt(*chords));
    pumpIdle();
    EXPECT_TRUE(diagrams->get_mapped());
    // Chords are back on and diagrams are off, so the summary in the tooltip names that one
    // difference.
    EXPECT_EQ(find<Gtk::Button>("viewer_look_toggle")->get_tooltip_text(), "No diagrams");
    shot("settings_360x720_light");
    // Esc closes the sheet and stores the font size and transposition still waiting.
    EXPECT_TRUE(sheets().handleEscape());
    pumpIdle();
    auto row = stored("v1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fontSize, 21.0);
    EXPECT_EQ(row->transposeOffset, 2);
    EXPECT_EQ(row->capo, 2);
    EXPECT_EQ(row->instrumentMode, InstrumentMode::guitar);
    EXPECT_EQ(row->showChordDiagrams, false);
    EXPECT_EQ(row->fitToScreen, true);
}

// What GTK would paint a widget with: its background colour and border widths
// in its current state.
struct PaintedLook {
    // Packed as alpha, red, green, blue from the highest byte down, so 0 is fully transparent.
    color::Argb background = 0;
    Gtk::Border border;
    GtkBorderStyle outline = GTK_BORDER_STYLE_NONE;
};

// Asks the style context for the resolved values instead of comparing pixels, which keeps the
// check free of antialiasing and rounded corners.
PaintedLook paintedLook(Gtk::Widget& widget) {
    GtkStyleContext* context = widget.get_style_context()->gobj();
    // The values are read for the flags the widget has right now, such as checked or focused, so
    // the caller must put it in the wanted state first.
    const GtkStateFlags state = gtk_style_context_get_state(context);
    GdkRGBA* rgba = nullptr;
    GtkBorderStyle outline = GTK_BORDER_STYLE_NONE;
    // This call hands back a newly allocated colour that has to be freed, and its list of
    // properties must end with nullptr.
    gtk_style_context_get(context, state, "background-color", &rgba, "outline-style", &outline, nullptr);
    PaintedLook look;
    // Rounds instead of cutting off: 0.5 becomes 127.5 and then 128. Cutting off could leave a
    // channel one below the theme's value and fail an equal colour.
    auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    look.background = (channel(rgba->alpha) << 24) | (channel(rgba->red) << 16) | (channel(rgba->green) << 8) |
                      channel(rgba->blue);
    gdk_rgba_free(rgba);
    look.border = widget.get_style_context()->get_border(widget.get_style_context()->get_state());
    look.outline = outline;
    return look;
}

bool noBorder(const Gtk::Border& b) { return b.get_left() == 0 && b.get_right() == 0 && b.get_top() == 0 && b.get_bottom() == 0; }

// GTK's own buttons, switches and segmented toggles in the sheet wear the
// theme's colours, flat, in both themes; the focused control has a solid ring.
TEST_F(ViewerSheetGuiTest, StockPiecesWearTheThemeInBothModes) {
    // Both rounds share one scope and one song, so a setting changed in the light round is still
    // in force in the dark one. The diagrams switch below is therefore pressed only while it is
    // on.
    for (const auto mode : {AppThemeMode::light, AppThemeMode::dark}) {
        const bool dark = mode == AppThemeMode::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        showWindow(360, 720, mode, AppColorPalette::bramet, "en");
        openSongSettings();
        const auto theme = scope->get(themeControllerProvider).themeData().get();
        // Confirms that the theme really changed before any colour is compared with its scheme.
        ASSERT_EQ(theme->isDark(), dark);
        const auto& scheme = theme->colorScheme;
        click("viewer_look_toggle");

        auto* step = find("viewer_transpose_up");
        ASSERT_NE(step, nullptr);
        auto look = paintedLook(*step);
        EXPECT_EQ(look.background, scheme[color::ColorRole::surfaceContainerHighest]);
        EXPECT_TRUE(noBorder(look.border)) << "a bevelled stock button";

        auto* on = find<Gtk::Switch>("viewer_show_chords");
        ASSERT_NE(on, nullptr);
        ASSERT_TRUE(on->get_active());
        EXPECT_EQ(paintedLook(*on).background, scheme[color::ColorRole::primary]);
        auto* off = find<Gtk::Switch>("viewer_chord_diagrams");
        ASSERT_NE(off, nullptr);
        // Turned off in the first look; it stays off in the next.
        if (off->get_active()) {
            ASSERT_TRUE(clickAt(*off));
            pumpIdle();
        }
        ASSERT_FALSE(off->get_active());
        EXPECT_EQ(paintedLook(*off).background, scheme[color::ColorRole::surfaceContainerHighest]);

        auto* chosen = find<Gtk::ToggleButton>("viewer_degrees_letters");
        auto* other = find<Gtk::ToggleButton>("viewer_degrees_roman");
        ASSERT_TRUE(chosen && other);
        ASSERT_TRUE(chosen->get_active());
        EXPECT_EQ(paintedLook(*chosen).background, scheme[color::ColorRole::secondaryContainer]);
        // Zero means alpha 0 as well, so nothing is painted over the sheet behind the segment.
        EXPECT_EQ(paintedLook(*other).background, 0u) << "an unchosen segment shows the sheet through";

        // An offscreen window never holds the keyboard: the control is marked focused as the
        // active window would mark it.
        step->grab_focus();
        // The false adds the flag to those already set instead of replacing them.
        step->set_state_flags(Gtk::STATE_FLAG_FOCUSED, false);
        pumpIdle();
        EXPECT_EQ(paintedLook(*step).outline, GTK_BORDER_STYLE_SOLID) << "a dotted focus box";
        shot(std::string("stock_pieces_360x720_") + (dark ? "dark" : "light"));

        EXPECT_TRUE(sheets().handleEscape());
        pumpIdle();
        // Gives the root's widget back before the window goes, since the next round puts the same
        // widget into a new window.
        window->remove();
        window.reset();
    }
}

// Follows a transposition from the settings sheet into the exported file, then opens the share
// sheet a second time for the lyrics, because the first export closed it.
TEST_F(ViewerSheetGuiTest, ShareHandsTheFileAndTheLyricsOut) {
    showWindow(1280, 720, AppThemeMode::dark, AppColorPalette::bramet, "es");
    openSongSettings();
    click("viewer_transpose_up");
    click("viewer_transpose_up");
    shot("settings_1280x720_dark_es");
    click("score_detail_share");
    // Share closes one sheet and opens another, which need not be done when the click returns, so
    // the test waits for a button of the new sheet.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return find("score_share_lyrics") != nullptr; }));
    EXPECT_NE(find("score_share_print"), nullptr);
    EXPECT_TRUE(find("score_share_chordpro")->is_sensitive());
    // The transposition was stored when the settings sheet closed.
    shot("share_1280x720_dark_es");
    click("score_share_chordpro");
    // Built from the title and the trimmed artist, and it has to match the name proposed to the
    // save-as.
    const auto target = saveAs->target / "Harbour Lights - Dock Band.cho";
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return std::filesystem::exists(target); }));
    const std::string bytes = readWholeFile(target);
    // The stored song is still in C. The two steps up are applied to the exported text: key C
    // becomes D, and the chords C and G become D and A.
    EXPECT_NE(bytes.find("{key: D}"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("[D]along be[A]fore"), std::string::npos) << bytes;
    EXPECT_FALSE(sheets().hasOpenSheet());
    EXPECT_EQ(saveAs->proposed, std::vector<std::string>{"Harbour Lights - Dock Band.cho"});
    const std::string exported(wireName(AppFeature::exportChordpro));
    // Searches the recorded events instead of comparing the whole list, so other events on the way
    // do not matter.
    EXPECT_TRUE(std::any_of(analytics->events.begin(), analytics->events.end(), [&](const RecordedEvent& e) {
        return e.event == AnalyticsEvent::featureUsed &&
               std::find(e.properties.begin(), e.properties.end(),
                         std::pair<AnalyticsKey, std::string>{AnalyticsKey::feature, exported}) != e.properties.end();
    }));

    auto t = std::chrono::system_clock::time_point{};
    // This song is made by hand and handed straight to the sheet, without going through the song
    // page.
    ScoreShareBottomSheet::show(*scope, std::make_shared<const Score>(Score({.uuid = "v1",
                                                                            .title = "Harbour Lights",
                                                                            .content = TextContent{kSheetSong},
                                                                            .createdAt = t,
                                                                            .updatedAt = t})));
    pumpIdle();
    click("score_share_lyrics");
    // The chords, title and key are left out, and the "Chorus" line comes out in the app's
    // language, here Spanish. wait_for_text runs the main loop until the clipboard answers.
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Estribillo\nSing along before the tide");
    EXPECT_FALSE(sheets().hasOpenSheet());
    EXPECT_EQ(scope->get(snackBarHostProvider).currentText(), "Letra copiada");
}

TEST_F(ViewerSheetGuiTest, SetlistPutsTheSongAtTheEndOfTheChosenSetlist) {
    std::optional<Outcome<Setlist>> created;
    // The setlist is made before the window opens, so it is there when the sheet lists the
    // setlists. Its uuid later finds both the row and the stored items.
    scope->get(setlistRepositoryProvider).createSetlist("Friday", {}, [&](auto s) { created = s; });
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return created.has_value(); }));
    const Setlist friday = created->value();
    showWindow(360, 720, AppThemeMode::light, AppColorPalette::bramet, "it");
    openSongSettings();
    click("score_detail_add_to_setlist");
    AddToSetlistBottomSheet* sheet = nullptr;
    // The sheet can be there before its rows are, so the wait covers both and looks the sheet up
    // again on each pass.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        sheet = find<AddToSetlistBottomSheet>("add_to_setlist_sheet");
        return sheet && sheet->rowFor(friday.uuid) != nullptr;
    }));
    shot("add_to_setlist_360x720_light_it");
    ASSERT_TRUE(clickAt(*sheet->rowFor(friday.uuid)));
    // The message is the sign that the adding has finished. Reading the database before it appears
    // could find the setlist still empty.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return scope->get(snackBarHostProvider).currentText() == "Aggiunto a Friday";
    }));
    // Reads the items in a database session and blocks for the result, past anything the providers
    // may hold in memory.
    auto items = db->run([&](DatabaseSession& s) { return SqliteSetlistRepository::readItems(s, friday.uuid); }).get();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].scoreUuid, std::optional<std::string>("v1"));
    EXPECT_EQ(find<AddToSetlistBottomSheet>("add_to_setlist_sheet"), nullptr);
}

TEST_F(ViewerSheetGuiTest, PdfVersionShowsTilesOnlyAndPrintsItsFile) {
    showWindow(1280, 720, AppThemeMode::light, AppColorPalette::mono, "it");
    const auto pdfPath = saveAs->target / "score.pdf";
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before anything opens it. A header and an end marker are enough because the fake
    // printing draws no page.
    std::ofstream(pdfPath) << "%PDF-1.4\n%%EOF\n";
    auto t = std::chrono::system_clock::time_point{};
    auto pdf = std::make_shared<const Score>(Score({.uuid = "p1", .title = "Harbour Lights",
                                                    .content = PdfContent{pdfPath.string(), std::nullopt},
                                                    .createdAt = t, .updatedAt = t}));
    // Opened directly with the text controls off. Those controls are then not built at all, unlike
    // the capo label above, which is built and hidden.
    ViewerSettingsBottomSheet::show(*scope, {.scoreUuid = "p1", .score = pdf, .showTextControls = false});
    pumpIdle();
    ASSERT_NE(find("viewer_pdf_continuous"), nullptr);
    // Asks for any widget type: the default type is a button, and a control of another type would
    // then look absent even if it were there.
    EXPECT_EQ(find<Gtk::Widget>("viewer_instrument"), nullptr);
    EXPECT_EQ(find<Gtk::Widget>("viewer_look_section"), nullptr);
    click("viewer_pdf_continuous");
    EXPECT_NE(find("viewer_pdf_continuous"), nullptr);  // a toggle leaves the sheet open
    EXPECT_EQ(scope->get(viewerSettingsProvider).value().pdfContinuous, true);
    shot("pdf_tiles_1280x720_ink_it");
    sheets().handleEscape();
    pumpIdle();

    ScoreShareBottomSheet::show(*scope, pdf);
    pumpIdle();
    // For a PDF the ChordPro row stays but cannot be pressed, while the lyrics row is left out.
    EXPECT_FALSE(find("score_share_chordpro")->is_sensitive());
    EXPECT_EQ(find("score_share_lyrics"), nullptr);
    shot("share_pdf_1280x720_ink_it");
    click("score_share_print");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !printing->pdfs.empty(); }));
    EXPECT_EQ(printing->pdfs[0].first, pdfPath.string());
    // The print job is named by the title alone.
    EXPECT_EQ(printing->pdfs[0].second, "Harbour Lights");

    // A file that cannot be read ends as an error bar.
    auto gone = std::make_shared<const Score>(pdf->copyWith({.content = PdfContent{"/nonexistent/x.pdf", std::nullopt}}));
    ScoreShareBottomSheet::show(*scope, gone);
    pumpIdle();
    click("score_share_print");
    // rfind from position 0 tests for a prefix. What follows it is the text of the error, which
    // the test leaves open.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return scope->get(snackBarHostProvider).currentText().rfind("Errore: ", 0) == 0;
    }));
    // Still the one job from before: the unreadable file did not get as far as the printing.
    EXPECT_EQ(printing->pdfs.size(), 1u);
}

// Opens the sheet for an entry of a setlist and checks that transposition and note go to the
// entry's callback while the song's own settings stay as they were.
TEST_F(ViewerSheetGuiTest, SetlistModeWritesOnlyTheEntry) {
    showWindow(360, 720, AppThemeMode::dark, AppColorPalette::bramet, "en");
    SetlistItem item;
    item.uuid = "i1";
    item.setlistUuid = "s1";
    item.scoreUuid = "v1";
    item.notes = "Count in softly";
    std::vector<SetlistItem> updates;
    // Shared with the sheet, so the test can switch it while the sheet is open and watch the
    // section appear.
    auto lyricsOnly = std::make_shared<Observable<bool>>(true);
    ViewerSettingsBottomSheet::show(*scope, {.scoreUuid = "v1",
                                             .setlistSettingsKey = "sl_s1_v1",
                                             .setlistItem = item,
                                             .onItemUpdated = [&](const SetlistItem& i, auto) { updates.push_back(i); },
                                             .lyricsOnly = lyricsOnly});
    pumpIdle();
    // Lyrics only hides the look section until it goes off.
    auto* look = find<Gtk::Widget>("viewer_look_section");
    ASSERT_NE(look, nullptr);
    EXPECT_FALSE(look->get_mapped());
    lyricsOnly->set(false);
    pumpIdle();
    EXPECT_TRUE(look->get_mapped());
    ASSERT_NE(find("viewer_setlist_badge"), nullptr);
    ASSERT_NE(find<Gtk::Widget>("viewer_stage_note"), nullptr);
    click("viewer_transpose_up");
    click("viewer_setlist_badge");
    shot("setlist_360x720_dark");
    // The transposition waits for a pause in the pressing. Advancing the fake timers by 300 ms
    // ends that wait, and the callback gets one update.
    timers->advance(300ms);
    pumpIdle();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].transposition, 1);
    EXPECT_EQ(updates[0].notes, "Count in softly");
    // The held settings of the song still say 0, and the next line shows that no row was stored
    // for it either.
    EXPECT_EQ(scope->get(viewerSettingsProvider).value().transposeOffset, 0);
    EXPECT_FALSE(stored("v1"));

    // The stage note: its own sheet over this one, Save stores the entry at once.
    // The badge's explanation is still up: the tile takes the press all the same.
    auto* tile = find<Gtk::Widget>("viewer_stage_note");
    // Looks inside the note's own wrapper, not in the whole sheet, for the child that takes the
    // press.
    auto* tap = findNamedWidget<Gtk::Button>(*tile, "tile");
    ASSERT_NE(tap, nullptr);
    ASSERT_TRUE(clickAt(*tap));
    pumpIdle();
    // The note's sheet is now on top, which is where find looks.
    auto* field = find<LabeledTextField>("stage_note_field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Count in softly");
    // The spaces at both ends check that the note is trimmed before it is stored.
    field->setText("  Capo on 2, start soft  ");
    click("stage_note_save");
    // No timer was advanced since Save, so this second update came without the delay. It carries
    // the whole entry, including the earlier transposition of 1.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].notes, "Capo on 2, start soft");
    EXPECT_EQ(updates[1].transposition, 1);
    // Finding this label also shows that the note's sheet has closed and the settings sheet is on
    // top again.
    EXPECT_EQ(text("viewer_stage_note_text"), "Capo on 2, start soft");
    EXPECT_NE(find<Gtk::Widget>("viewer_settings_sheet"), nullptr);
}

// Stands outside the fixture because it needs the real printing provider, which the fixture
// replaces with a fake.
TEST(ScorePrintingTest, APdfOpensTheSystemPrintDialog) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    ProviderScope scope({appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt()});
    AppRoot root(scope);
    Gtk::Window window;
    window.add(root.widget());
    window.show_all();
    // The dialog gets cancelled, so the path need not name a real file. The task is kept in order
    // to ask below how it ended.
    auto printed = scope.get(scorePrintingProvider).printPdf("/tmp/any.pdf", "Harbour Lights", std::nullopt);
    pumpIdle();
    Gtk::PrintUnixDialog* dialog = nullptr;
    // The dialog is a top-level window of its own and not a child of the test's window, so it is
    // looked for among all of them, visible ones only.
    for (auto* top : Gtk::Window::list_toplevels()) {
        if (auto* d = dynamic_cast<Gtk::PrintUnixDialog*>(top); d && d->get_visible()) dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->get_title(), "Harbour Lights");
    EXPECT_EQ(dialog->get_transient_for(), &window);
    dialog->response(Gtk::RESPONSE_CANCEL);
    pumpIdle();
    // Cancelling is an ordinary end: the task completes and carries no error.
    EXPECT_TRUE(printed.done());
    EXPECT_FALSE(printed.failed());
    // The window is destroyed before the root at the end of the test, so the root's widget is
    // taken out first.
    window.remove();
}

}  // namespace
}  // namespace bramet::test
