// The setlist booklet driven from the first window: the Setlists tab, a
// setlist of two text songs, a PDF score, a break and a stage note, its print
// view, the song chooser, the options, and Share.

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/data/database_test_support.hpp"
#include "core/data/services/file_chooser.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/print/presentation/views/print_preview_state.hpp"
#include "features/print/presentation/views/setlist_print_view.hpp"
#include "features/print/presentation/widgets/print_preview_pages.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/domain/models/score_content.hpp"
#include "features/song/presentation/share/score_share_bottom_sheet.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/views/setlists_view.hpp"
#include "features/setlists/presentation/widgets/setlist_list_item.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/score_pdf.hpp"
#include "support/test_paths.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

using namespace std::chrono_literals;

// Takes setlists from the database to a rendered booklet and checks its contents page, page
// counts, merged score pages and summary text. The fixture stores songs and entries through the
// repositories, shows the app in a window, and opens the print route with a request holding the
// setlist and its entries. Each change in the chooser or the options needs the fake clock to move
// on before a new booklet is rendered, which render() does. Other tests cover entries that cannot
// print, and a table at the end checks the text helpers without a window.
struct FakeSetlistSaveAs : FileChooser {
    std::filesystem::path target;
    void pickFile(const std::vector<std::string>&, std::function<void(std::optional<ChosenFile>)> done) override {
        done(std::nullopt);
    }
    void pickFiles(const std::vector<std::string>&, std::function<void(std::vector<ChosenFile>)> done) override {
        done({});
    }
    void pickFolder(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    // Hands back a path in target at once and writes nothing, so the file a test waits for can
    // only come from the share action.
    void saveFile(const std::string& name, std::function<void(std::optional<std::string>)> done) override {
        done((target / name).string());
    }
};

// The setlist must be stored before openPrintFromTheSetlists looks for its row, and showWindow
// must come in between. The methods that read the booklet dereference the preview and its last
// render, so they are valid only after waitReady.
class SetlistPrintViewGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        db = file.openMain();
        saveAs->target = temp.path();
        // The overrides share their objects with the fixture, so a test reads the analytics events
        // and moves the clock from outside. Printing itself is not overridden here, as these tests
        // share the booklet but do not print it.
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
            timerSourceProvider.overrideWithValue(timers), shareFileChooserProvider.overrideWithValue(saveAs),
            analyticsServiceProvider.overrideWithValue(analytics),
            // This version's notes were read: their sheet would cover the tab bar a person presses.
            preferencesStoreProvider.overrideWithValue(notesSeenPreferences())});
        root = std::make_unique<AppRoot>(*scope);
    }
    // The app's widget is taken out of the window before its owner, the root, is destroyed. The
    // scope outlives the root, which holds a reference to it, and the database goes last. After a
    // skipped SetUp window is null, hence the check.
    void TearDown() override {
        if (window) window->remove();
        root.reset();
        window.reset();
        scope.reset();
        db.reset();
    }

    // Turns a call that answers through a callback into one that returns its value, by pumping the
    // main loop until the answer arrives. T has to be written out by the caller, since it cannot
    // be deduced from a lambda. The callback refers to a local variable, so it must not fire after
    // this returns.
    template <typename T>
    T await(std::function<void(std::function<void(T)>)> call) {
        std::optional<T> value;
        call([&](T v) { value = std::move(v); });
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return value.has_value(); }));
        return *value;
    }
    void save(Score score) {
        bool saved = false;
        scope->get(scoreRepositoryProvider).saveScore(std::move(score), [&](auto) { saved = true; });
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return saved; }));
    }
    // The time stamps are fixed at the clock's epoch, so songs differ only in uuid, title and
    // content and a run does not depend on the current time.
    Score score(const std::string& uuid, const std::string& title, ScoreContent content) {
        auto t = std::chrono::system_clock::time_point{};
        return Score({.uuid = uuid, .title = title, .artist = "Dock Band", .musicalKey = "G",
                      .content = std::move(content), .createdAt = t, .updatedAt = t});
    }
    // Takes a single snapshot from a watch. The subscription is kept in a local so that the watch
    // lasts until the first value; a failed outcome is passed over and the wait goes on. Since got
    // is declared first, it is destroyed after the subscription that writes to it.
    std::vector<SetlistItem> items(const std::string& setlistUuid) {
        std::optional<std::vector<SetlistItem>> got;
        auto subscription = scope->get(setlistRepositoryProvider)
                                .watchSetlistItems(setlistUuid, [&](Outcome<std::vector<SetlistItem>> o) {
                                    if (o.ok()) got = o.value();
                                });
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return got.has_value(); }));
        return *got;
    }
    // Harbour Lights (+2, capo 1), a stage note, a 5-minute break, the scanned
    // waltz (3 pages), Last Orders; the print request adds a song no longer in the library.
    void makeSetlist() {
        // The file must exist before the booklet is prepared, because its three pages are merged
        // in from disk. The song stores only the path.
        writeScorePdf(temp.path() / "waltz.pdf", 3);
        save(score("a", "Harbour Lights", TextContent{"{c: Verse}\n[G]Lights on the [C]harbour [D]tonight\n"}));
        save(score("p", "Scanned Waltz", PdfContent{(temp.path() / "waltz.pdf").string(), std::nullopt}));
        save(score("b", "Last Orders", TextContent{"{c: Chorus}\n[Em]Last orders at the [C]bar\n"}));
        auto& store = scope->get(setlistRepositoryProvider);
        setlist = await<Outcome<Setlist>>([&](auto done) { store.createSetlist("Friday Gig", {}, done); }).value();
        await<Outcome<std::monostate>>([&](auto done) { store.addScoresToSetlist(setlist.uuid, {"a"}, done); });
        await<Outcome<SetlistItem>>([&](auto done) {
            store.addNonSongToSetlist(setlist.uuid, std::nullopt, SetlistItemKind::note, "Tune to drop D", done);
        });
        // The label is blank on purpose: the contents page then shows the locale's own word for a
        // break. 300 seconds are shown as 5 min.
        await<Outcome<SetlistItem>>(
            [&](auto done) { store.addNonSongToSetlist(setlist.uuid, 300, SetlistItemKind::pause, "  ", done); });
        await<Outcome<std::monostate>>([&](auto done) { store.addScoresToSetlist(setlist.uuid, {"p", "b"}, done); });
        // Adding songs returns no entries, so the list is read back to get the first one. Five are
        // expected: Harbour Lights, the note, the break, the waltz and Last Orders.
        auto stored = items(setlist.uuid);
        ASSERT_EQ(stored.size(), 5u);
        const SetlistItem first = stored[0];
        // Transposition and capo are set on the setlist's entry and not on the song, so the
        // booklet has to take its reading from the entry.
        await<Outcome<std::monostate>>([&](auto done) {
            store.updateSetlistItem(first.copyWith({.transposition = 2, .capo = 1}), done);
        });
    }

    void showWindow(int width, int height, AppThemeMode mode, const char* locale) {
        AppearanceInputs look;
        look.mode = mode;
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window = std::make_unique<Gtk::Window>();
        window->set_size_request(width, height);
        window->add(root->widget());
        window->show_all();
        // Waits until the current collection is known, so a test does not press the tab while the
        // app is still loading it.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return scope->get(currentCollectionUuidProvider).value().hasData(); }));
        pumpIdle();
    }
    // The Setlists tab, the setlist's row, then its print route with the entries the setlist shows.
    void openPrintFromTheSetlists() {
        auto* tab = onScreen<Gtk::Button>("nav_setlists");
        press(tab);
        SetlistListItem* row = nullptr;
        // The view can be in the widget tree before its tab is shown, so it must also be mapped
        // before a row is worth clicking. The row is matched by uuid, not by title or place.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            auto* view = onScreen<SetlistsView>("setlists_view");
            if (!view || !view->get_mapped()) return false;
            for (auto* r : view->rows())
                if (r->setlist().uuid == setlist.uuid) row = r;
            return row != nullptr;
        }));
        press(row);
        // "/setlists/…", or "/wide/setlists/…" in a wide window.
        EXPECT_TRUE(scope->get(appRouterProvider).location().ends_with("/setlists/" + setlist.uuid))
            << scope->get(appRouterProvider).location();
        auto shown = items(setlist.uuid);
        // No song is stored under this uuid. The entry goes to the end of the vector although its
        // sortOrder puts it second, and the booklet must drop it without counting it: the summary
        // still says 3 songs.
        SetlistItem gone;
        gone.uuid = "gone-item";
        gone.setlistUuid = setlist.uuid;
        gone.scoreUuid = "gone";
        gone.sortOrder = 1;  // between Harbour Lights and the note; read without its version
        shown.push_back(gone);
        // The route is pushed directly with the request, since the entry added above could not
        // come from the setlist's own screen.
        scope->get(appRouterProvider).push(setlistPrintLocation(setlist.uuid), SetlistPrintRequest{setlist, shown});
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return preview() != nullptr; }));
        waitReady();
    }
    // A real click through the X server at the widget's place.
    void press(Gtk::Widget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(clickAt(*widget)) << widget->get_name();
        pumpIdle();
    }
    template <typename T = Gtk::Button>
    T* onScreen(const std::string& name) {
        return findNamedWidget<T>(root->widget(), name);
    }
    // Returns null when no sheet is open, and looks only into the topmost one.
    template <typename T = Gtk::Button>
    T* inSheet(const std::string& name) {
        Gtk::Widget* sheet = scope->get(sheetHostProvider).topSheet();
        return sheet ? findNamedWidget<T>(*sheet, name) : nullptr;
    }
    PrintPreviewState* preview() { return onScreen<PrintPreviewState>("print_preview"); }
    // The preview owns the view, so the reference lasts no longer than the print screen. The cast
    // throws if the screen shows another kind of print view.
    SetlistPrintView& view() { return dynamic_cast<SetlistPrintView&>(preview()->view()); }
    // Ready alone is not enough: the pages are drawn after the render, and zero pages would count
    // as all drawn. A null preview only keeps the wait going, so this may be called straight after
    // a push.
    void waitReady() {
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            auto* p = preview();
            return p && p->phase() == PrintPreviewState::Phase::ready && p->pages().pageCount() > 0 &&
                   p->pages().rasterisedCount() == p->pages().pageCount();
        }));
        pumpIdle();
    }
    const RenderedBooklet& rendered() { return dynamic_cast<const RenderedBooklet&>(*preview()->lastRendered()); }
    // Reads only the first page, which holds the contents. A text found on a song's own page does
    // not count, and at(0) throws if the booklet has no pages.
    std::vector<std::string> contents() {
        std::vector<std::string> out;
        for (const auto& m : rendered().layout().pages.at(0).marks)
            if (auto* t = std::get_if<TextMark>(&m)) out.push_back(t->text);
        return out;
    }
    // A match needs the whole text of one mark, so "3" is not found in "3 songs".
    bool inContents(const std::string& text) {
        auto all = contents();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    std::string summary() { return onScreen<Gtk::Label>("print_summary")->get_text(); }
    // page counts from 0 and the pages are taken to be equally tall: with a height of 6000 for 6
    // pages, page 2 starts at 2000. The adjustment's upper value is a double, so the division does
    // not cut off, and GTK clamps a value past the end.
    void scrollToPage(int page) {
        auto* scroll = findNamedWidget<FadedScrollView>(*preview(), "faded_scroll_view");
        auto adjustment = scroll->scrolled().get_vadjustment();
        adjustment->set_value(adjustment->get_upper() * page / preview()->pages().pageCount());
        pumpIdle();
    }
    // 180 ms is the quiet time the preview waits after a change. Moving the clock starts the
    // pending render, and waitReady then sees it through to the drawn pages. With no change
    // pending, the old booklet stays.
    void render() {
        timers->advance(180ms);
        waitReady();
    }
    void shot(const std::string& name) { writeWindowPng(*window, "print", name); }

    // Declared first and so destroyed last, after the members that may still use files in it.
    TempDir temp;
    LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::shared_ptr<FakeSetlistSaveAs> saveAs = std::make_shared<FakeSetlistSaveAs>();
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    // A shown window on the test's X server, so the tests can click through it.
    std::unique_ptr<Gtk::Window> window;
    // Filled by makeSetlist or by the test itself. Its uuid is used to find the row and to build
    // the print route.
    Setlist setlist;
};

TEST_F(SetlistPrintViewGuiTest, TheSetlistPrintsAsABookletWithTheScoresOwnPages) {
    makeSetlist();
    showWindow(1280, 800, AppThemeMode::light, "en");
    openPrintFromTheSetlists();
    EXPECT_EQ(scope->get(appRouterProvider).location(), "/print/setlist/" + setlist.uuid);
    // The note is not printed; the break stands before the score; the score's pages are merged at page 3.
    EXPECT_EQ(view().songs().size(), 3u);
    // std::get throws if the first song is not a text song, so this line also checks its kind.
    const auto& harbour = std::get<SetlistPrintView::TextSong>(view().songs()[0]);
    EXPECT_EQ(harbour.reading.transposeOffset, 2);
    EXPECT_EQ(harbour.reading.capo, 1);
    EXPECT_TRUE(inContents("— Break (5 min) —"));
    EXPECT_FALSE(inContents("Tune to drop D"));
    EXPECT_TRUE(inContents("Friday Gig"));
    EXPECT_TRUE(inContents("3 songs"));
    ASSERT_EQ(rendered().layout().inserts.size(), 1u);
    // Two pages stand before the score, the contents and Harbour Lights, so the insert is at index
    // 2, which a reader counts as page 3. The total is 1 + 1 + 3 + 1 = 6 pages.
    EXPECT_EQ(rendered().layout().inserts[0].at, 2);
    EXPECT_EQ(rendered().layout().inserts[0].pageCount, 3);
    EXPECT_EQ(summary(), "3 songs · 6 pages");
    EXPECT_EQ(preview()->pages().pageCount(), 6);
    shot("booklet_contents_1280x800_light");
    scrollToPage(1);
    shot("booklet_song_1280x800_light");
    scrollToPage(2);
    shot("booklet_score_page_1280x800_light");

    // The chooser: leave two songs out, the last one cannot go, then All.
    auto* choose = onScreen("print_choose_songs");
    ASSERT_NE(choose, nullptr);
    ASSERT_TRUE(choose->is_sensitive());
    press(choose);
    ASSERT_NE(inSheet<Gtk::Widget>("print_song_chooser_sheet"), nullptr);
    ASSERT_TRUE(inSheet<Gtk::CheckButton>("print_choose_song_1")->get_active());
    // The boxes are numbered in printing order: 0 is Harbour Lights, 1 the waltz, 2 Last Orders.
    // Clearing 1 takes away the three merged pages, so 6 pages become 3.
    press(inSheet<Gtk::CheckButton>("print_choose_song_1"));
    pumpIdle();
    render();
    // The break before the skipped score moves on to Last Orders.
    EXPECT_EQ(summary(), "2 songs · 3 pages");
    EXPECT_TRUE(inContents("— Break (5 min) —"));
    EXPECT_TRUE(rendered().layout().inserts.empty());
    ASSERT_TRUE(inSheet<Gtk::CheckButton>("print_choose_song_0")->get_active());
    press(inSheet<Gtk::CheckButton>("print_choose_song_0"));
    pumpIdle();
    // Last Orders is the only song left, and its box is locked so that the booklet cannot become
    // empty. The cleared boxes stay usable, or a song could not be brought back.
    EXPECT_FALSE(inSheet<Gtk::CheckButton>("print_choose_song_2")->is_sensitive());
    EXPECT_TRUE(inSheet<Gtk::CheckButton>("print_choose_song_0")->is_sensitive());
    shot("booklet_chooser_1280x800_light");
    render();
    EXPECT_EQ(summary(), "1 song · 2 pages");
    // The break had moved on to Last Orders, but now no printed song stands before it, so it has
    // nothing to separate and is dropped.
    EXPECT_FALSE(inContents("— Break (5 min) —"));
    // The button is offered only while a song is left out, so it must be visible here and hidden
    // again after the press. One pointer serves for both checks, which needs the sheet to keep the
    // button.
    auto* all = inSheet<Gtk::Button>("print_choose_all");
    ASSERT_TRUE(all && all->get_visible());
    press(all);
    EXPECT_FALSE(all->get_visible());
    EXPECT_TRUE(inSheet<Gtk::CheckButton>("print_choose_song_1")->get_active());
    render();
    EXPECT_EQ(summary(), "3 songs · 6 pages");
    EXPECT_TRUE(scope->get(sheetHostProvider).handleEscape());
    pumpIdle();

    // Options reach the booklet: page numbers off leaves the contents without them.
    press(onScreen("print_options"));
    ASSERT_TRUE(inSheet<Gtk::Switch>("print_page_numbers")->get_active());
    press(inSheet<Gtk::Switch>("print_page_numbers"));
    pumpIdle();
    EXPECT_TRUE(scope->get(sheetHostProvider).handleEscape());
    // Closing the sheet does not cancel the change: its render is still waiting for the clock.
    render();
    // The waltz starts on page 3, so with page numbers on, that figure would stand in the contents
    // as a mark of its own.
    EXPECT_FALSE(inContents("3"));

    // Share: the merged booklet reaches the save-as dialog under the setlist's name.
    press(onScreen("print_share"));
    const auto shared = temp.path() / "Friday Gig.pdf";
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return std::filesystem::exists(shared); }));
    // The file must hold the booklet with the score's pages merged in, byte for byte the one in
    // the preview. readFile returns an optional, hence the wrapped right-hand side.
    EXPECT_EQ(readFile(shared), std::optional<std::string>(rendered().bytes()));
    const std::string feature(wireName(AppFeature::printBooklet));
    // Other events are recorded along the way, so one event with the booklet feature among its
    // properties is enough.
    EXPECT_TRUE(std::any_of(analytics->events.begin(), analytics->events.end(), [&](const RecordedEvent& e) {
        return std::find(e.properties.begin(), e.properties.end(),
                         std::pair<AnalyticsKey, std::string>{AnalyticsKey::feature, feature}) != e.properties.end();
    }));
}

// Runs the same setlist in a narrow dark window and in two further languages, where the counts
// must stay at 3 songs and 6 pages.
TEST_F(SetlistPrintViewGuiTest, NarrowDarkSpanishAndItalian) {
    makeSetlist();
    showWindow(360, 720, AppThemeMode::dark, "es");
    openPrintFromTheSetlists();
    EXPECT_EQ(summary(), "3 canciones · 6 páginas");
    EXPECT_TRUE(inContents("— Pausa (5 min) —"));
    EXPECT_TRUE(inContents("3 canciones"));
    shot("booklet_contents_360x720_dark_es");
    press(onScreen("print_choose_songs"));
    shot("booklet_chooser_360x720_dark_es");
    EXPECT_TRUE(scope->get(sheetHostProvider).handleEscape());
    pumpIdle();
    // Back to the setlist, then the print view again in Italian.
    scope->get(appRouterProvider).back();
    pumpIdle();
    // The language changes while no print view is open, so the new one has to build its booklet
    // and summary in Italian from the start.
    scope->get(appMessagesProvider).setLocale("it");
    pumpIdle();
    scope->get(appRouterProvider).push(setlistPrintLocation(setlist.uuid),
                                        SetlistPrintRequest{setlist, items(setlist.uuid)});
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return preview() != nullptr; }));
    waitReady();
    EXPECT_EQ(summary(), "3 brani · 6 pagine");
    EXPECT_TRUE(inContents("3 brani"));
    shot("booklet_contents_360x720_dark_it");
}

TEST_F(SetlistPrintViewGuiTest, ASetlistWithNothingPrintableSaysSo) {
    // A note, a break and a score whose file is damaged: no booklet, and no Retry that cannot help.
    std::ofstream(temp.path() / "damaged.pdf") << "%PDF-1.4 not really";
    save(score("p", "Scanned Waltz", PdfContent{(temp.path() / "damaged.pdf").string(), std::nullopt}));
    auto& store = scope->get(setlistRepositoryProvider);
    setlist = await<Outcome<Setlist>>([&](auto done) { store.createSetlist("Empty Gig", {}, done); }).value();
    await<Outcome<SetlistItem>>([&](auto done) {
        store.addNonSongToSetlist(setlist.uuid, std::nullopt, SetlistItemKind::note, "Tune up", done);
    });
    await<Outcome<std::monostate>>([&](auto done) { store.addScoresToSetlist(setlist.uuid, {"p"}, done); });
    showWindow(480, 800, AppThemeMode::light, "it");
    scope->get(appRouterProvider).push(setlistPrintLocation(setlist.uuid), SetlistPrintRequest{setlist, items(setlist.uuid)});
    // waitReady would not return here, since this screen stops at the failed preparation. The
    // preview is checked for null first because the route may not be built yet.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return preview() && preview()->phase() == PrintPreviewState::Phase::prepareFailed;
    }));
    pumpIdle();
    EXPECT_EQ(onScreen<Gtk::Label>("print_prepare_failure")->get_text(), "Nessun brano da stampare in questa scaletta");
    EXPECT_FALSE(onScreen("print_retry")->get_visible());
    EXPECT_FALSE(onScreen("print_print")->is_sensitive());
    shot("booklet_nothing_to_print_480x800_light_it");
}

// PDF songs that cannot print (a damaged file, a file gone from the disk, a
// score never downloaded to this device) are left out and named in the
// booklet's notice; the rest prints.
TEST_F(SetlistPrintViewGuiTest, PdfSongsThatCannotPrintAreNamedInTheNotice) {
    writeScorePdf(temp.path() / "waltz.pdf", 3);
    std::ofstream(temp.path() / "damaged.pdf") << "%PDF-1.4 not really";
    save(score("a", "Harbour Lights", TextContent{"{c: Verse}\n[G]Lights on the [C]harbour\n"}));
    save(score("p", "Scanned Waltz", PdfContent{(temp.path() / "waltz.pdf").string(), std::nullopt}));
    save(score("d", "Torn Page", PdfContent{(temp.path() / "damaged.pdf").string(), std::nullopt}));
    save(score("g", "Gone Score", PdfContent{(temp.path() / "gone.pdf").string(), std::nullopt}));
    save(score("c", "Cloud Only", PdfContent{std::nullopt, "https://example.com/cloud.pdf"}));
    auto& store = scope->get(setlistRepositoryProvider);
    setlist = await<Outcome<Setlist>>([&](auto done) { store.createSetlist("Saturday Gig", {}, done); }).value();
    await<Outcome<std::monostate>>(
        [&](auto done) { store.addScoresToSetlist(setlist.uuid, {"a", "d", "p", "g", "c"}, done); });
    showWindow(1280, 800, AppThemeMode::light, "en");
    scope->get(appRouterProvider).push(setlistPrintLocation(setlist.uuid), SetlistPrintRequest{setlist, items(setlist.uuid)});
    waitReady();
    // Harbour Lights and the waltz remain out of five entries.
    EXPECT_EQ(view().songs().size(), 2u);
    const std::string text = summary();
    // rfind with position 0 can match only at the start, so this tests a prefix. The page count
    // after it is left open.
    EXPECT_EQ(text.rfind("2 songs · ", 0), 0u) << text;
    // The notice starts on a new line of the summary label. The titles are searched from that
    // position on, so they must stand in the notice itself.
    const auto notice = text.find("\nLeft out: ");
    ASSERT_NE(notice, std::string::npos) << text;
    for (const char* title : {"Torn Page", "Gone Score", "Cloud Only"}) {
        EXPECT_NE(text.find(title, notice), std::string::npos) << title << " in " << text;
    }
    // Searched in the whole text: a score that prints must not be named as left out.
    EXPECT_EQ(text.find("Scanned Waltz"), std::string::npos) << text;
    shot("booklet_left_out_1280x800_light");
}

// Needs no display, since both helpers work on the localised texts alone.
TEST(SetlistPrintTextTest, BreakLinesAndSongCounts) {
    struct Case {
        const char* locale;
        std::optional<std::string> label;
        std::optional<int> seconds;
        const char* line;
    };
    // The cases cover label and duration apart: a blank or absent label falls back to the locale's
    // word, and a given one is trimmed. 300 and 600 seconds are whole minutes, 5 and 10, while 90
    // seconds become 1:30. Without a duration the brackets go too.
    for (const Case& c : {Case{"en", "  ", 300, "— Break (5 min) —"}, Case{"en", std::nullopt, std::nullopt, "— Break —"},
                          Case{"es", std::nullopt, 90, "— Pausa (1:30) —"}, Case{"it", " Cambio chitarra ", 600,
                                                                                   "— Cambio chitarra (10 min) —"}}) {
        auto l10n = lookupAppLocalizations(c.locale);
        SetlistItem pause;
        pause.kind = SetlistItemKind::pause;
        pause.label = c.label;
        pause.durationSec = c.seconds;
        EXPECT_EQ(pauseLine(*l10n, pause), c.line) << c.locale;
    }
    struct Count {
        const char* locale;
        int songs;
        const char* text;
    };
    // Each locale is tried with 1 and with a larger number, because the singular has its own word
    // form.
    for (const Count& c : {Count{"en", 1, "1 song"}, Count{"en", 12, "12 songs"}, Count{"es", 1, "1 canción"},
                           Count{"es", 2, "2 canciones"}, Count{"it", 1, "1 brano"}, Count{"it", 30, "30 brani"}}) {
        EXPECT_EQ(bookletSongCount(*lookupAppLocalizations(c.locale), c.songs), c.text);
    }
}

}  // namespace
}  // namespace bramet::test
