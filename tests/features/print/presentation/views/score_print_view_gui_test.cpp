// The song print screen driven from the first window: a song, Settings,
// Share, "Print or save as PDF", the preview, its options, Share and Print.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/printunixdialog.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/data/database_test_support.hpp"
#include "core/data/services/file_chooser.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/app_dropdown_menu.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/data/preferences/json_preferences_store.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/print/presentation/providers/print_providers.hpp"
#include "features/print/presentation/views/print_preview_state.hpp"
#include "features/print/presentation/views/score_print_view.hpp"
#include "features/print/presentation/widgets/print_preview_pages.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/song/presentation/share/score_printing.hpp"
#include "features/song/presentation/share/score_share_bottom_sheet.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/viewer/presentation/widgets/sheet_canvas.hpp"
#include "l10n/app_messages_provider.hpp"
#include "core/utils/app_version.hpp"
#include "features/whats_new/domain/whats_new_policy.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/offline_cover_art.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

// Drives the song's print preview with clicks and key presses on a shown GTK window, while the
// database, timers, file chooser, printing and analytics come from overrides in one ProviderScope.
// The fixture saves one song, walks through its settings and share sheets to the print route, and
// then reads the preview's last render: its marks, labels and bytes. Work finishes only while the
// main loop is pumped, so steps wait for a condition before they go on. A view with a failing
// preparation and render covers the error states, and the closing test runs the default printing
// provider against GTK's own print dialog.
const char* kSong =
    "{title: Harbour Lights}\n{key: G}\n{c: Verse}\n[G]Sing along be[C]fore the [D]tide\n"
    "The harbour [Em]lights are [C]shining\n{soc}\n[C]Home, [G]home, the [D]lights are [G]home\n{eoc}\n";

// Answers inside the call itself, so no dialog opens and nothing has to be pumped: the pick
// methods report that nothing was chosen, and saveFile accepts the proposed name. SetUp must fill
// target and create that directory before a test shares anything.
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
    // The answer is target joined with the proposed name, so "Harbour Lights.pdf" becomes a file
    // of that name in the test's directory. Nothing is written here, which means that a file found
    // there later was written by the code under test.
    void saveFile(const std::string& name, std::function<void(std::optional<std::string>)> done) override {
        proposed.push_back(name);
        done((target / name).string());
    }
};

// Takes the stream's buffer as it is, so zero bytes and line ends in a PDF survive. A file that
// cannot be opened gives an empty string and no error, which shows up as a failed comparison with
// the rendered bytes.
std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens the real print route; records what would reach the system print dialog.
struct RoutedPrinting : ScorePrinting {
    // Not owned. The scope's overrides hold this object, so it has to exist before the scope does;
    // SetUp fills the pointer once the scope is built, and openPrintView must not run earlier.
    ProviderScope* scope = nullptr;
    struct Job {
        std::string name;
        std::optional<PrintPaper> paper;
        std::string bytes;
    };
    std::vector<Job> jobs;
    // The uuid is copied out first because the order in which a call's arguments are evaluated is
    // unspecified: read inside the push call, it could come after the request had been moved from.
    void openPrintView(ScorePrintRequest request) override {
        const std::string uuid = request.score->uuid();
        scope->get(appRouterProvider).push(scorePrintLocation(uuid), std::move(request));
    }
    // Reads the PDF's content into the job, so a test can compare it even if the file at path is
    // gone by then. The co_return makes this a coroutine that ends without showing a dialog.
    Task<> printPdf(std::string path, std::string name, std::optional<PrintPaper> paper) override {
        jobs.push_back({name, paper, readWholeFile(path)});
        co_return;
    }
};

// Holds one running app for each test. The fakes are shared with the scope through shared_ptr, so
// a test can advance the timers or read the recorded jobs while the app uses the same objects. The
// order is showWindow, openPrintFromTheSong, waitReady; rendered, texts and diagrams dereference
// the preview and its last render, so they need all three first.
class ScorePrintViewGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, yet TearDown still runs, with window, root and
        // scope empty. That is why TearDown checks window before using it.
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        db = file.openMain();
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process get the same path, so TearDown has to empty it for the next one.
        saveAs->target = std::filesystem::temp_directory_path() / ("bramet-print-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(saveAs->target);
        // The store lives inside the directory that TearDown removes, so print options saved by
        // one test do not become the starting options of another.
        auto preferences = std::make_shared<JsonPreferencesStore>(saveAs->target / "prefs");
        // This version's notes already seen: the What's new sheet would cover the screen.
        preferences->setString("whats_new_seen_v1", minorOf(appVersionText()));
        // The song screen's first-run tutorial was seen: it covers the buttons a person presses.
        preferences->setBool(GestureCoachingOverlay::kScoreKey, true);
        // With the fake timer source, delays in the app stand still until a test calls advance.
        // The render delay can thus be checked to the millisecond without sleeping.
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
            timerSourceProvider.overrideWithValue(timers), shareFileChooserProvider.overrideWithValue(saveAs),
            scorePrintingProvider.overrideWithValue(printing), analyticsServiceProvider.overrideWithValue(analytics),
            preferencesStoreProvider.overrideWithValue(preferences)});
        printing->scope = scope.get();
        auto t = std::chrono::system_clock::time_point{};
        Score score({.uuid = "v1", .title = "Harbour Lights", .artist = "Dock Band", .musicalKey = "G",
                     .content = TextContent{kSong}, .createdAt = t, .updatedAt = t});
        bool saved = false;
        scope->get(scoreRepositoryProvider).saveScore(score, [&](auto) { saved = true; });
        // The song has to be stored before the app is built and sent to its route, and the
        // callback arrives only while the main loop runs.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return saved; }));
        root = std::make_unique<AppRoot>(*scope);
    }
    // Goes from user to used: the root widget leaves the window first, as the window does not own
    // it, then the root goes before the scope it refers to, and the scope before the database. The
    // error code overload keeps a failed clean-up from throwing.
    void TearDown() override {
        if (window) window->remove();
        root.reset();
        window.reset();
        scope.reset();
        db.reset();
        std::error_code ignored;
        std::filesystem::remove_all(saveAs->target, ignored);
    }

    // Theme and locale are applied before the widgets are shown, so the first frame already has
    // them. The size request is a minimum: content that needs more room can still make the window
    // larger.
    void showWindow(int width, int height, AppThemeMode mode, const char* locale) {
        AppearanceInputs look;
        look.mode = mode;
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window = std::make_unique<Gtk::Window>();
        window->set_size_request(width, height);
        window->add(root->widget());
        window->show_all();
        pumpIdle();
    }
    SheetHost& sheets() { return scope->get(sheetHostProvider); }
    // Searches the topmost sheet only and gives null when no sheet is open. A control in a sheet
    // that lies under another one is therefore not found.
    template <typename T = Gtk::Button>
    T* inSheet(const std::string& name) {
        Gtk::Widget* sheet = sheets().topSheet();
        return sheet ? findNamedWidget<T>(*sheet, name) : nullptr;
    }
    template <typename T = Gtk::Button>
    T* onScreen(const std::string& name) {
        return findNamedWidget<T>(root->widget(), name);
    }
    // A failed ASSERT returns from this helper but not from the calling test, which goes on to its
    // next step. The name in the message tells which click went wrong.
    void click(Gtk::Button* button, const std::string& name) {
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(clickAt(*button)) << name;
        pumpIdle();
    }
    // The song page, its reading set to guitar with capo 3, then Share and Print.
    void openPrintFromTheSong(bool capo) {
        scope->get(appRouterProvider).go("/score/v1");
        Gtk::Button* settings = nullptr;
        // Waits for the button, for a canvas that has drawn something, and for viewer settings
        // that belong to v1. Without the last condition, the instrument and capo chosen below
        // could be set before this song's settings are the current ones.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            settings = onScreen("score_detail_more");
            auto* sheet = onScreen<SheetCanvas>("sheet_canvas");
            return settings && sheet && !sheet->displayList().entries().empty() &&
                   scope->get(viewerSettingsProvider).currentScoreUuid() == "v1";
        }));
        pumpIdle();
        click(settings, "score_detail_more");
        if (capo) {
            auto* instrument = inSheet<DropdownMenuField>("viewer_instrument");
            ASSERT_NE(instrument, nullptr);
            instrument->choose(1);  // guitar
            pumpIdle();
            // Three presses take the capo from 0 to 3. The button is looked up again for each
            // press, so a sheet that rebuilds its controls after a change leaves no stale pointer
            // behind.
            for (int i = 0; i < 3; ++i) click(inSheet("viewer_capo_up"), "viewer_capo_up");
        }
        click(inSheet("score_detail_share"), "score_detail_share");
        // inSheet looks at the top sheet, so this turns true only when the share sheet has come up
        // over the settings or in their place.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return inSheet("score_share_print") != nullptr; }));
        click(inSheet("score_share_print"), "score_share_print");
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return preview() != nullptr; }));
    }
    PrintPreviewState* preview() { return onScreen<PrintPreviewState>("print_preview"); }
    // The page count must be above zero because an empty preview would otherwise pass at once,
    // with 0 of 0 pages rasterised. Comparing both counts makes screenshots wait until the last
    // page is drawn.
    void waitReady() {
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            auto* p = preview();
            return p && p->phase() == PrintPreviewState::Phase::ready && p->pages().pageCount() > 0 &&
                   p->pages().rasterisedCount() == p->pages().pageCount();
        }));
        pumpIdle();
    }
    // Call this again after a new render instead of keeping the reference, since the preview then
    // has another last render. The cast to a reference throws if the view rendered something other
    // than a sheet.
    const RenderedSheet& rendered() { return dynamic_cast<const RenderedSheet&>(*preview()->lastRendered()); }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& page : rendered().layout().pages)
            for (const auto& m : page.marks)
                if (auto* t = std::get_if<TextMark>(&m)) out.push_back(t->text);
        return out;
    }
    int diagrams() {
        int n = 0;
        for (const auto& page : rendered().layout().pages)
            for (const auto& m : page.marks) n += std::holds_alternative<DiagramMark>(m);
        return n;
    }
    // Compares whole marks, not parts of them: "G" matches a mark that is exactly "G" and not a
    // lyric containing that letter. The list is kept in a local because both iterators must come
    // from the same vector.
    bool hasText(const std::string& t) {
        auto all = texts();
        return std::find(all.begin(), all.end(), t) != all.end();
    }
    // A missing label gives a marker text with its name, so the comparison fails with a readable
    // message where a null pointer would end the whole run.
    std::string label(const std::string& name) {
        auto* l = onScreen<Gtk::Label>(name);
        return l ? std::string(l->get_text()) : "<missing " + name + ">";
    }
    void shot(const std::string& name) { writeWindowPng(*window, "print", name); }

    LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::shared_ptr<FakeSaveAs> saveAs = std::make_shared<FakeSaveAs>();
    std::shared_ptr<RoutedPrinting> printing = std::make_shared<RoutedPrinting>();
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    // A shown window on the test's X server, so the tests can click through it.
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(ScorePrintViewGuiTest, TheSongPrintsAsReadWithCapoAndDiagrams) {
    showWindow(1280, 800, AppThemeMode::light, "en");
    openPrintFromTheSong(true);
    // Taken before waitReady, as afterwards the preparing state is over.
    shot("preparing_1280x800_light");
    waitReady();
    EXPECT_EQ(scope->get(appRouterProvider).location(), "/print/score/v1");
    // The shapes lie three semitones below the sounding key: from G down through F sharp and F to
    // E. The sheet therefore carries both letters, and the capo's number as a mark of its own.
    EXPECT_TRUE(hasText("CAPO"));
    EXPECT_TRUE(hasText("3"));
    EXPECT_TRUE(hasText("E"));   // G played with capo 3
    EXPECT_TRUE(hasText("G"));   // the sounding key
    EXPECT_GT(diagrams(), 0);
    EXPECT_EQ(rendered().layout().fontSize, 14);
    EXPECT_EQ(label("print_summary"), "1 page · 1 column · 14 pt text");
    // Opening the screen with its stored options must cost a single render. The options test
    // counts on from this 1.
    EXPECT_EQ(preview()->rendersStarted(), 1);
    shot("ready_1280x800_light");
    // Page Down scrolls the preview.
    auto* scroll = findNamedWidget<FadedScrollView>(*preview(), "faded_scroll_view");
    ASSERT_NE(scroll, nullptr);
    // Key presses go to the window that has the input focus, so it is set before each key.
    focusWindowOf(*window);
    pressKey(GDK_KEY_Page_Down);
    pumpIdle();
    EXPECT_GT(scroll->scrolled().get_vadjustment()->get_value(), 0);

    // Share: the PDF reaches the save-as dialog under the song's name.
    click(onScreen("print_share"), "print_share");
    const auto shared = saveAs->target / "Harbour Lights.pdf";
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return std::filesystem::exists(shared); }));
    // Sharing has to hand on the PDF that the preview shows. Comparing the bytes would reveal a
    // second render with other options.
    EXPECT_EQ(readWholeFile(shared), rendered().bytes());
    // Print (and Ctrl+P): the dialog gets the job name, the A4 paper and the bytes.
    click(onScreen("print_print"), "print_print");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return printing->jobs.size() == 1; }));
    EXPECT_EQ(printing->jobs[0].name, "Harbour Lights");
    // A4 in points: 210 mm / 25.4 × 72 = 595.28 and 297 mm / 25.4 × 72 = 841.89.
    EXPECT_EQ(printing->jobs[0].paper, (PrintPaper{595.28, 841.89}));
    EXPECT_EQ(printing->jobs[0].bytes, rendered().bytes());
    focusWindowOf(*window);
    pressKey(GDK_KEY_p, GDK_CONTROL_MASK);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return printing->jobs.size() == 2; }));
    const std::string feature(wireName(AppFeature::printSong));
    EXPECT_TRUE(std::any_of(analytics->events.begin(), analytics->events.end(), [&](const RecordedEvent& e) {
        return std::find(e.properties.begin(), e.properties.end(),
                         std::pair<AnalyticsKey, std::string>{AnalyticsKey::feature, feature}) != e.properties.end();
    }));
}

// Makes five changes in the options sheet while the fake clock stands still, then moves it to both
// sides of the 180 ms limit.
TEST_F(ScorePrintViewGuiTest, OptionsChangeThePreviewAfterOneQuietRender) {
    showWindow(360, 720, AppThemeMode::dark, "es");
    openPrintFromTheSong(false);
    waitReady();
    EXPECT_EQ(label("print_summary"), "1 página · 1 columna · texto 14 pt");
    shot("ready_360x720_dark_es");
    click(onScreen("print_options"), "print_options");
    ASSERT_NE(inSheet<Gtk::Widget>("print_options_sheet"), nullptr);
    click(inSheet<Gtk::ToggleButton>("print_fit_2"), "print_fit_2");
    pumpIdle();
    EXPECT_EQ(inSheet<Gtk::Label>("print_fit_help")->get_text(), "Elige la letra más grande que cabe en 2 páginas");
    // A fixed number of pages lets the layout choose the letter size, so the size row goes and the
    // help text stays. The free setting turns this round.
    EXPECT_FALSE(inSheet<Gtk::Widget>("print_size_row")->get_visible());
    click(inSheet<Gtk::ToggleButton>("print_columns_3"), "print_columns_3");
    pumpIdle();
    // This pointer is used again after the chords are switched off and on, so the sheet must hide
    // the switch and not destroy it.
    auto* diagramsSwitch = inSheet<Gtk::Switch>("print_diagrams");
    ASSERT_TRUE(diagramsSwitch->get_active());
    ASSERT_TRUE(clickAt(*diagramsSwitch));
    pumpIdle();
    ASSERT_TRUE(inSheet<Gtk::Switch>("print_show_chords")->get_active());
    ASSERT_TRUE(clickAt(*inSheet<Gtk::Switch>("print_show_chords")));
    pumpIdle();
    // Mapped, unlike visible, is also false when a parent of the switch is hidden.
    EXPECT_FALSE(diagramsSwitch->get_mapped());
    shot("options_two_pages_360x720_dark_es");
    click(inSheet<Gtk::ToggleButton>("print_fit_free"), "print_fit_free");
    pumpIdle();
    EXPECT_TRUE(inSheet<Gtk::Widget>("print_size_row")->get_visible());
    EXPECT_FALSE(inSheet<Gtk::Widget>("print_fit_help")->get_visible());
    shot("options_free_360x720_dark_es");
    // A burst of changes: nothing before 180 ms of quiet, then one render.
    EXPECT_EQ(preview()->rendersStarted(), 1);
    timers->advance(179ms);
    EXPECT_EQ(preview()->rendersStarted(), 1);
    timers->advance(1ms);
    // One render from opening the screen and one for all five changes together.
    EXPECT_EQ(preview()->rendersStarted(), 2);
    waitReady();
    EXPECT_EQ(rendered().layout().columns, 3);
    EXPECT_FALSE(hasText("Em"));
    EXPECT_EQ(diagrams(), 0);
    // Chords back: the diagrams switch returns with its earlier value.
    ASSERT_FALSE(inSheet<Gtk::Switch>("print_show_chords")->get_active());
    ASSERT_TRUE(clickAt(*inSheet<Gtk::Switch>("print_show_chords")));
    pumpIdle();
    EXPECT_TRUE(diagramsSwitch->get_mapped());
    EXPECT_FALSE(diagramsSwitch->get_active());
    // Esc closes the sheet, then the screen.
    EXPECT_TRUE(sheets().handleEscape());
    pumpIdle();
    EXPECT_FALSE(sheets().hasOpenSheet());
    // Switching the chords on started a new 180 ms wait, and it still runs out after the sheet is
    // closed.
    timers->advance(180ms);
    waitReady();
    EXPECT_TRUE(hasText("Em"));
    EXPECT_EQ(diagrams(), 0);
    // Stored for the next print: columns, size and target, not the switches.
    auto stored = scope->get(printOptionsStoreProvider).load();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return stored.done(); }));
    EXPECT_EQ(stored.result().columns, PrintColumns::three);
    EXPECT_EQ(stored.result().fit, PrintFit::free);
    EXPECT_TRUE(stored.result().showChords);
}

// A print screen whose preparation or render fails says so and offers a way on.
struct FailingView : PrintView {
    bool failPrepare = true;
    Task<PrintOptions> preparePrint(PrintOptions loaded) override {
        if (failPrepare) throw std::runtime_error("shapes not readable");
        co_return loaded;
    }
    // The completer has already failed when its task is returned, so the caller gets a finished
    // task holding the error.
    Task<std::shared_ptr<const RenderedPdf>> renderPdf(const PrintOptions&, const std::shared_ptr<const PrintFonts>&,
                                                       const AppLocalizations&) override {
        Completer<std::shared_ptr<const RenderedPdf>> done;
        done.fail(std::make_exception_ptr(std::runtime_error("layout failed")));
        return done.task();
    }
    std::string summaryOf(const RenderedPdf&, const AppLocalizations&) const override { return "x"; }
    std::string documentName() const override { return "///"; }
    AppFeature feature() const override { return AppFeature::printSong; }
};

TEST_F(ScorePrintViewGuiTest, FailuresAreShownAndPrintOpensNoDialog) {
    showWindow(1280, 720, AppThemeMode::light, "it");
    // The page takes ownership of the view. The raw pointer stays valid for changing failPrepare
    // until the page is destroyed near the end of the test.
    auto* view = new FailingView;
    auto* page = buildPrintPreviewPage(*scope, std::unique_ptr<PrintView>(view));
    window->remove();
    window->add(*page);
    window->show_all();
    auto* state = dynamic_cast<PrintPreviewState*>(page);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return state->phase() == PrintPreviewState::Phase::prepareFailed; }));
    pumpIdle();
    EXPECT_EQ(findNamedWidget<Gtk::Label>(*page, "print_prepare_failure")->get_text(), "Non riesco a creare il PDF");
    EXPECT_FALSE(findNamedWidget<Gtk::Button>(*page, "print_print")->is_sensitive());
    writeWindowPng(*window, "print", "prepare_failed_1280x720_light_it");
    view->failPrepare = false;
    click(findNamedWidget<Gtk::Button>(*page, "print_retry"), "print_retry");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return state->phase() == PrintPreviewState::Phase::error; }));
    pumpIdle();
    EXPECT_EQ(findNamedWidget<Gtk::Label>(*page, "print_preview_failure")->get_text(), "Non riesco a creare il PDF");
    EXPECT_FALSE(findNamedWidget<Gtk::Label>(*page, "print_summary")->get_visible());
    writeWindowPng(*window, "print", "error_1280x720_light_it");
    // Calls print directly, past the button, to check that the method itself refuses when there is
    // no render and reports it in the snack bar.
    state->print();
    pumpIdle();
    EXPECT_TRUE(printing->jobs.empty());
    EXPECT_EQ(scope->get(snackBarHostProvider).currentText(), "Non riesco a creare il PDF");
    window->remove();  // the page is managed: this destroys it
    // Puts the app's widget back, so TearDown finds the window as the other tests leave it. From
    // here on page, state and view point to destroyed objects.
    window->add(root->widget());
}

// Leaves the printing provider as it is, so the GTK dialog opens. The paper is 612 × 792 points,
// or 8.5 × 11 inches at 72 points each.
TEST(ScorePrintingPaperTest, TheDialogGetsTheRendersPaperWithoutMargins) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    ProviderScope scope({appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt()});
    AppRoot root(scope);
    Gtk::Window window;
    window.add(root.widget());
    window.show_all();
    auto printed = scope.get(scorePrintingProvider).printPdf("/tmp/any.pdf", "Harbour Lights", PrintPaper{612, 792});
    pumpIdle();
    Gtk::PrintUnixDialog* dialog = nullptr;
    // printPdf gives no access to its dialog, so it is searched for among the toplevel windows.
    for (auto* top : Gtk::Window::list_toplevels()) {
        if (auto* d = dynamic_cast<Gtk::PrintUnixDialog*>(top); d && d->get_visible()) dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    auto setup = dialog->get_page_setup();
    EXPECT_NEAR(setup->get_paper_width(Gtk::UNIT_POINTS), 612, 0.01);
    EXPECT_NEAR(setup->get_paper_height(Gtk::UNIT_POINTS), 792, 0.01);
    EXPECT_EQ(setup->get_top_margin(Gtk::UNIT_POINTS), 0);
    EXPECT_EQ(setup->get_left_margin(Gtk::UNIT_POINTS), 0);
    // Cancelling must also complete the task; otherwise a caller awaiting it would hang. The file
    // named above is not needed, as nothing is printed.
    dialog->response(Gtk::RESPONSE_CANCEL);
    pumpIdle();
    EXPECT_TRUE(printed.done());
    window.remove();
}

}  // namespace
}  // namespace bramet::test
